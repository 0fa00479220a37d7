#!/usr/bin/env python3
"""Starts the real app under Xvfb against the local fake backend and a sample call history,
signs in by typing into the window, appends a call and waits for its upload; then checks that
a second launch exits and leaves the first one running.

smoke_test.py BUILD_DIR [SCREENSHOT_DIR]. Run it inside its own D-Bus session
(dbus-run-session): the app's accessibility tree is read over AT-SPI. Exits 77 (skipped) when
Xvfb, xdotool or pyatspi is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import localdemo  # noqa: E402

SKIP = 77
UPLOAD_BOUND_S = 90  # hang guard: the engine syncs every 15 s


def wait_for(what, predicate, bound_s):
    deadline = time.monotonic() + bound_s
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + display


class Accessible:
    """The app's accessibility tree over AT-SPI."""

    def __init__(self, pid):
        import pyatspi
        self.pyatspi = pyatspi
        self.pid = pid

    def app(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:  # an application that went away meanwhile
                continue
        return None

    def find(self, role, name=None, showing=True):
        app = self.app()
        if app is None:
            return None

        def match(node):
            try:
                if node.getRoleName() != role or (name is not None and node.name != name):
                    return False
                return not showing or node.getState().contains(self.pyatspi.STATE_SHOWING)
            except Exception:
                return False
        return self.pyatspi.findDescendant(app, match)

    def labels(self):
        app = self.app()
        if app is None:
            return []
        return [n.name for n in
                self.pyatspi.findAllDescendants(app, lambda n: n.getRoleName() == "label")]

    @staticmethod
    def centre(node):
        extents = node.queryComponent().getExtents(0)  # screen coordinates
        return extents.x + extents.width // 2, extents.y + extents.height // 2


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True)


def screenshot(env, directory, name):
    if directory and shutil.which("import"):
        os.makedirs(directory, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(directory, name)], env=env,
                       check=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("skipped: python3-pyatspi is not installed")
        return SKIP

    home = tempfile.mkdtemp(prefix="ringlore-e2e-")
    database = localdemo.prepare_home(home)
    xvfb, display = start_xvfb()
    backend = localdemo.Backend(os.path.join(build, "tests/fakes/ringlore_fake_backend"))
    app = None
    try:
        backend.seed_demo_data()
        env = dict(os.environ, **backend.environment(), **localdemo.home_environment(home),
                   DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("WAYLAND_DISPLAY", None)
        program = os.path.join(build, "src/app/ringlore")
        app = subprocess.Popen([program], env=env)
        tree = Accessible(app.pid)

        email = wait_for("the sign-in screen", lambda: tree.find("text", "Email"), 60)
        screenshot(env, shots, "signed-out.png")
        xdotool(env, "mousemove", *map(str, tree.centre(email)), "click", "1")
        xdotool(env, "type", "--delay", "20", localdemo.DEMO_EMAIL)
        password = tree.find("text", "Password")
        xdotool(env, "mousemove", *map(str, tree.centre(password)), "click", "1")
        xdotool(env, "type", "--delay", "20", localdemo.DEMO_PASSWORD)
        xdotool(env, "key", "Return")

        wait_for("the signed-in window", lambda: tree.find("list", "Sidebar"), 60)
        # The first cycle after sign-in only sets the cursor; the store's first load ends it.
        wait_for("the first load", lambda: any(t.startswith("Up to date")
                                               for t in tree.labels()), 60)
        screenshot(env, shots, "signed-in.png")

        call_id = localdemo.append_call(database, "+12025550142", duration=65)
        wait_for("the upload of the new call",
                 lambda: "mac_" + call_id in backend.document_ids("interactions"),
                 UPLOAD_BOUND_S)

        second = subprocess.run([program], env=env, timeout=30)
        assert second.returncode == 0, f"second launch exited with {second.returncode}"
        time.sleep(1)
        assert app.poll() is None, "the first instance ended after the second launch"
        return 0
    finally:
        if app is not None and app.poll() is None:
            app.terminate()
            app.wait(timeout=10)
        backend.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
