"""Driving the app on a virtual X display: Xvfb, xdotool, and the app's accessibility tree
over AT-SPI. Shared by the end-to-end test and the start-up benchmark."""

import os
import shutil
import subprocess
import time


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

    def find(self, role, name=None, showing=True, within=None):
        """The first node of the role (and name) in the app, or in the node within."""
        app = within or self.app()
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


def sign_in(tree, env, email, password):
    """Types the e-mail and password into the sign-in screen and presses Return."""
    field = wait_for("the sign-in screen", lambda: tree.find("text", "Email"), 60)
    xdotool(env, "mousemove", *map(str, tree.centre(field)), "click", "1")
    xdotool(env, "key", "ctrl+a")  # over the address of the last sign-in
    xdotool(env, "type", "--delay", "20", email)
    field = tree.find("password text", "Password")
    xdotool(env, "mousemove", *map(str, tree.centre(field)), "click", "1")
    xdotool(env, "type", "--delay", "20", password)
    xdotool(env, "key", "Return")


def x_environment(display):
    """What the app needs to run on the display with its accessibility tree published."""
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("WAYLAND_DISPLAY", None)
    return env
