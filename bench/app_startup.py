#!/usr/bin/python3
"""Start-up time and idle memory of the app, on a virtual X display against the local fake
backend and a sample call history.

bench/app_startup.py BUILD_DIR [RUNS]. The app keeps its session in a keyring of the
benchmark's own: the first launch signs in through the window; the later ones start signed in and are timed from process start to the main window being mapped. The last
one then idles through its first sync cycle and a call upload, and its resident memory is
read from /proc."""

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
from desktop import (Accessible, PrivateSession, sign_in, start_xvfb, wait_for,  # noqa: E402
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
    session = PrivateSession(env)
    try:
        backend.seed_demo_data()
        app = subprocess.Popen([program], env=env)
        tree = Accessible(app.pid)
        sign_in(tree, env, localdemo.DEMO_EMAIL, localdemo.DEMO_PASSWORD)
        wait_for("the first load", lambda: any(t.startswith("Up to date")
                                               for t in tree.labels()), 60)
        stop(app)

        quiet = dict(env)
        quiet.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
        times = []
        for run in range(runs):
            started = time.monotonic()
            app = subprocess.Popen([program], env=quiet)
            wait_for("the main window", lambda: window_mapped(quiet), 30)
            times.append((time.monotonic() - started) * 1000)
            if run < runs - 1:
                stop(app)

        time.sleep(20)  # the first timer tick (15 s) runs the first sync cycle
        call_id = localdemo.append_call(database, "+12025550142", duration=42)
        wait_for("the upload", lambda: "mac_" + call_id in backend.document_ids("interactions"),
                 60)
        time.sleep(5)
        rss = rss_kib(app.pid)
        stop(app)
        print(f"start to main window shown: median {statistics.median(times):.0f} ms, "
              f"min {min(times):.0f} ms, max {max(times):.0f} ms over {runs} launches "
              "(includes xdotool polling, about 10 ms)")
        print(f"idle RSS after the first sync and one upload: {rss / 1024:.1f} MiB")
        return 0
    finally:
        backend.stop()
        session.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
