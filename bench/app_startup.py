#!/usr/bin/python3
"""Start-up time and idle memory of the app, on a virtual X display against the local fake
backend and a sample call history.

bench/app_startup.py BUILD_DIR [RUNS]. Times RUNS launches from process start to the main
window being mapped (the sign-in screen: the session is kept in memory only here). A last
launch, with its accessibility tree published so the benchmark can type into it, signs in,
goes through its first sync cycle and a call upload, idles, and has its resident memory read
from /proc."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))
import localdemo  # noqa: E402
from desktop import (Accessible, sign_in, start_xvfb, wait_for,  # noqa: E402
                     x_environment)


def window_mapped(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ringlore$"],
                           env=env, capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def rss_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_ms(pid):
    """User and system CPU time the process has used so far."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def stop(app):
    app.terminate()
    app.wait(timeout=10)


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    program = os.path.join(build, "src/app/ringlore")
    home = tempfile.mkdtemp(prefix="ringlore-bench-")
    database = localdemo.prepare_home(home)
    xvfb, display = start_xvfb()
    backend = localdemo.Backend(os.path.join(build, "tests/fakes/ringlore_fake_backend"))
    env = dict(x_environment(display), **backend.environment(),
               **localdemo.home_environment(home))
    session = localdemo.PrivateSession(env)
    try:
        backend.seed_demo_data()
        # A desktop session has its keyring running already; start it before timing.
        subprocess.run(["dbus-send", "--session", "--print-reply",
                        "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                        "org.freedesktop.DBus.Peer.Ping"], env=env, capture_output=True)
        quiet = dict(env)
        quiet.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
        times = []
        cpu = []
        for _ in range(runs):
            started = time.monotonic()
            app = subprocess.Popen([program], env=quiet)
            while not window_mapped(quiet):  # each look costs a few milliseconds
                if time.monotonic() - started > 30:
                    raise AssertionError("the main window did not show")
            times.append((time.monotonic() - started) * 1000)
            cpu.append(cpu_ms(app.pid))
            stop(app)

        app = subprocess.Popen([program], env=env)
        tree = Accessible(app.pid)
        sign_in(tree, env, localdemo.DEMO_EMAIL, localdemo.DEMO_PASSWORD)
        wait_for("the first load", lambda: any(t.startswith("Up to date")
                                               for t in tree.labels()), 60)
        call_id = localdemo.append_call(database, "+12025550142", duration=42)
        wait_for("the upload", lambda: "mac_" + call_id in backend.document_ids("interactions"),
                 60)
        time.sleep(10)
        rss = rss_kib(app.pid)
        stop(app)
        print(f"start to main window shown: median {statistics.median(times):.0f} ms, "
              f"min {min(times):.0f} ms, max {max(times):.0f} ms over {runs} launches "
              "(the polling adds a few ms)")
        print(f"CPU time used by then: median {statistics.median(cpu):.0f} ms (unaffected by "
              "other load on the machine)")
        print(f"idle RSS after the first sync and one upload: {rss / 1024:.1f} MiB "
              "(accessibility bridge on)")
        return 0
    finally:
        backend.stop()
        session.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
