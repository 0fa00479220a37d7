#!/usr/bin/python3
"""Starts the real app under Xvfb against the local fake backend and a sample call history,
signs in by typing into the window, creates, locks and unlocks a Private Space, appends a call
and waits for its upload; checks that a second launch exits and leaves the first one running.
Then, twice, adds a private note while the test holds the vault folder's lock and quits: the
main window goes and the saving window says why the note waits. The first time the test lets
go of the lock and the app writes the note and exits by itself; the second time the test
presses Quit Without Saving and the app exits at once. The next launch lists the first note and
not the second.
Then it quits with text typed into a note editor: Cancel keeps the app and the text, Don't
Save exits without it and, in a new launch, Save (Return) exits with the note written. Last,
with a note waiting behind the held lock, SIGTERM arrives and another launch meanwhile waits:
the first exits only once the lock is let go and the note is written, leaving no temporary
file, and the waiting launch then starts and lists the note.

smoke_test.py BUILD_DIR [SCREENSHOT_DIR]. The app runs on a D-Bus session bus of the test's
own, over which its accessibility tree is read (AT-SPI). Exits 77 (skipped) when Xvfb,
dbus-daemon, xdotool or pyatspi is missing."""

import contextlib
import fcntl
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import localdemo  # noqa: E402
from desktop import (Accessible, screenshot, sign_in,  # noqa: E402
                     start_xvfb, wait_for, x_environment, xdotool)

SKIP = 77
UPLOAD_BOUND_S = 90  # hang guard: the engine syncs every 15 s
VAULT_BOUND_S = 60  # hang guard: each passphrase costs a full-strength key derivation
QUIT_BOUND_S = 30  # hang guard: the note is written once the lock is let go
ABANDON_BOUND_S = 10  # hang guard: Quit Without Saving ends the wait for the lock
VAULT_PASSPHRASE = "e2e vault passphrase"
NOTE_TEXT = "Written after the quit"
GIVEN_UP_TEXT = "Given up on quitting"
DROPPED_TEXT = "Dropped on quitting"
SAVED_TEXT = "Saved on quitting"
SIGNALLED_TEXT = "Written after SIGTERM"
SAVING = "Saving the Private Space…"
QUESTION = "Do you want to save what you typed in “New private note”?"
LATER_LAUNCH_WAITS = "Another Ringlore is quitting: this one starts once it has ended"


def click(env, tree, node):
    xdotool(env, "mousemove", *map(str, tree.centre(node)), "click", "1")


def private_space(tree, env, shots):
    """Creates the vault from the Private Space pane, confirms the recovery key, locks the
    vault and unlocks it again with the passphrase."""
    click(env, tree, wait_for("the Private Space entry",
                              lambda: tree.find("list item", "Private Space"), 30))
    for name in ("Passphrase (min 6 characters)", "Confirm passphrase"):
        click(env, tree, wait_for(f"the field {name}", lambda: tree.find("password text", name), 30))
        xdotool(env, "type", "--delay", "20", VAULT_PASSPHRASE)
    click(env, tree, tree.find("push button", "Create Vault"))
    wait_for("the recovery key", lambda: tree.find("label", "Recovery key"), VAULT_BOUND_S)
    screenshot(env, shots, "private-space-key.png")
    click(env, tree, tree.find("push button", "I saved it"))

    lock = wait_for("the Private Space browser",
                    lambda: tree.find("push button", "Lock Private Space"), 30)
    click(env, tree, lock)
    unlock(tree, env, wait_for("the locked screen",
                               lambda: tree.find("password text", "Passphrase"), 30))
    screenshot(env, shots, "private-space.png")


def unlock(tree, env, field):
    click(env, tree, field)
    xdotool(env, "type", "--delay", "20", VAULT_PASSPHRASE)
    xdotool(env, "key", "Return")
    wait_for("the unlocked browser", lambda: tree.find("push button", "Lock Private Space"),
             VAULT_BOUND_S)


def open_private_space(tree, env):
    """Shows the Private Space pane of an existing vault, unlocked."""
    click(env, tree, wait_for("the Private Space entry",
                              lambda: tree.find("list item", "Private Space"), 30))
    shown = wait_for("the Private Space",
                     lambda: (tree.find("push button", "Lock Private Space")
                              or tree.find("password text", "Passphrase")), 30)
    if shown.getRoleName() == "password text":
        unlock(tree, env, shown)


@contextlib.contextmanager
def vault_lock(env):
    """Holds the vault folder's lock, as another copy of the app writing the file does."""
    folder = os.open(os.path.join(env["XDG_DATA_HOME"], "Ringlore/vault"), os.O_RDONLY)
    try:
        fcntl.flock(folder, fcntl.LOCK_EX)
        yield
    finally:
        os.close(folder)  # lets go of the lock


def type_note(tree, env, text):
    """Opens the note sheet and types text into it."""
    click(env, tree, tree.find("push button", "Add note"))
    field = wait_for("the note sheet", lambda: tree.find("text", "Note text"), 30)
    click(env, tree, field)
    xdotool(env, "type", "--delay", "20", text)
    return field


def add_note_behind_the_lock(tree, env, text):
    """Adds a private note whose write waits for the lock the test holds."""
    type_note(tree, env, text)
    xdotool(env, "key", "ctrl+Return")
    # The list shows a change at once; its write waits for the lock. The sheet stays until
    # the note is written: Escape leaves it, the write goes on.
    wait_for("the new note", lambda: tree.find("push button", text), 30)
    xdotool(env, "key", "Escape")
    wait_for("the sheet to close", lambda: not tree.find("text", "Note text"), 30)


def add_note_and_quit(tree, env, text):
    """Adds a private note, whose write waits for the lock the test holds, and quits: the
    main window goes, and a moment later the saving window says what waits and why."""
    add_note_behind_the_lock(tree, env, text)
    # Without a window manager, nothing gives the main window the focus back.
    click(env, tree, tree.find("label", "Private Space"))
    xdotool(env, "key", "ctrl+q")
    wait_for("the saving window", lambda: tree.find("label", SAVING), 30)
    for said in ("1 change is not written yet.",
                 "Another copy of Ringlore is using the Private Space."):
        assert tree.find("label", said), f"the saving window does not say {said!r}"
    assert not tree.find("list", "Sidebar"), "the main window stayed on screen"
    assert not tree.find("page tab", "Call Reading"), "the Settings window stayed on screen"


def quit_while_a_note_waits(app, tree, env, shots):
    """Quits while a note waits for the lock: the app stays, showing the saving window, until
    the lock is let go; then it writes the note and exits by itself."""
    open_private_space(tree, env)
    with vault_lock(env):
        add_note_and_quit(tree, env, NOTE_TEXT)
        screenshot(env, shots, "saving.png")
        assert app.poll() is None, "the app quit while its note was still to be written"
    status = app.wait(timeout=QUIT_BOUND_S)
    assert status == 0, f"the app exited with {status} after the quit"


def quit_without_saving(app, tree, env):
    """Quits while a note waits for the lock and presses Quit Without Saving: the app exits
    at once, lock still held, without the note."""
    with vault_lock(env):
        add_note_and_quit(tree, env, GIVEN_UP_TEXT)
        click(env, tree, tree.find("push button", "Quit Without Saving"))
        status = app.wait(timeout=ABANDON_BOUND_S)
        assert status == 0, f"the app exited with {status} after Quit Without Saving"


def ask_on_quitting(tree, env):
    """Ctrl+Q where the user types: the editor asks about the text typed into it. Returns the
    question's window."""
    xdotool(env, "key", "ctrl+q")
    question = wait_for("the question", lambda: tree.find("label", QUESTION), 30)
    while question.getRoleName() not in ("dialog", "alert"):
        question = question.parent
    return question


def answer(tree, env, question, button):
    click(env, tree, tree.find("push button", button, within=question))


def quit_with_an_editor_open(app, tree, env, program, shots):
    """Quits with text typed into a note editor. Cancel keeps the app, the editor and its
    text; Don't Save exits without the note. In a new launch, Save, the default button that
    Return presses, exits with the note written."""
    field = type_note(tree, env, DROPPED_TEXT)
    question = ask_on_quitting(tree, env)
    screenshot(env, shots, "quit-question.png")
    answer(tree, env, question, "Cancel")
    wait_for("the question to go", lambda: not tree.find("label", QUESTION), 30)
    assert app.poll() is None, "the app quit on Cancel"
    assert field.queryText().getText(0, -1) == DROPPED_TEXT, "Cancel lost the text"
    click(env, tree, field)
    answer(tree, env, ask_on_quitting(tree, env), "Don't Save")
    status = app.wait(timeout=QUIT_BOUND_S)
    assert status == 0, f"the app exited with {status} after Don't Save"

    app, tree = launch_into_private_space(program, env)
    wait_for("the note written on quitting", lambda: tree.find("push button", NOTE_TEXT), 30)
    assert not tree.find("push button", DROPPED_TEXT), "the note not saved was written"
    type_note(tree, env, SAVED_TEXT)
    question = ask_on_quitting(tree, env)
    click(env, tree, tree.find("label", QUESTION, within=question))  # it takes the keys
    xdotool(env, "key", "Return")
    status = app.wait(timeout=QUIT_BOUND_S)
    assert status == 0, f"the app exited with {status} after Save"


class LaterLaunch:
    """A launch whose log lines the test reads, to know that it waits for a quitting copy."""

    def __init__(self, program, env):
        self.process = subprocess.Popen([program], stderr=subprocess.PIPE, text=True,
                                        env=dict(env, QT_LOGGING_RULES="ringlore.app.info=true"))
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line)

    def waits(self):
        return any(LATER_LAUNCH_WAITS in line for line in self.lines)


def sigterm_while_a_note_waits(program, env):
    """SIGTERM, as at logout, while a note waits behind the held lock: the app stays until the
    lock is let go, writes the note and exits, leaving no temporary file. A launch meanwhile
    waits for it, then starts, and lists the note."""
    app, tree = launch_into_private_space(program, env)
    wait_for("the note saved on quitting", lambda: tree.find("push button", SAVED_TEXT), 30)
    folder = os.path.join(env["XDG_DATA_HOME"], "Ringlore/vault")
    with vault_lock(env):
        add_note_behind_the_lock(tree, env, SIGNALLED_TEXT)
        app.send_signal(signal.SIGTERM)
        later = LaterLaunch(program, env)
        wait_for("the later launch to wait", later.waits, 30)
        assert app.poll() is None, "SIGTERM ended the app while its note waited"
        assert later.process.poll() is None, "the later launch gave up"
    status = app.wait(timeout=QUIT_BOUND_S)
    assert status == 0, f"the app exited with {status} after SIGTERM"
    leftovers = [name for name in os.listdir(folder) if ".ringlore-" in name]
    assert not leftovers, f"temporary files left: {leftovers}"

    tree = Accessible(later.process.pid)
    sign_in(tree, env, localdemo.DEMO_EMAIL, localdemo.DEMO_PASSWORD)
    wait_for("the signed-in window", lambda: tree.find("list", "Sidebar"), 60)
    open_private_space(tree, env)
    wait_for("the note written on SIGTERM", lambda: tree.find("push button", SIGNALLED_TEXT), 30)
    return later.process


def launch_into_private_space(program, env):
    """Starts the app, signs in and opens the Private Space, unlocked."""
    app = subprocess.Popen([program], env=env)
    tree = Accessible(app.pid)
    sign_in(tree, env, localdemo.DEMO_EMAIL, localdemo.DEMO_PASSWORD)
    wait_for("the signed-in window", lambda: tree.find("list", "Sidebar"), 60)
    open_private_space(tree, env)
    return app, tree


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    for tool in ("Xvfb", "dbus-daemon", "xdotool"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    if importlib.util.find_spec("pyatspi") is None:
        print("skipped: python3-pyatspi is not installed")
        return SKIP

    home = tempfile.mkdtemp(prefix="ringlore-e2e-")
    database = localdemo.prepare_home(home)
    xvfb, display = start_xvfb()
    backend = localdemo.Backend(os.path.join(build, "tests/fakes/ringlore_fake_backend"))
    env = dict(x_environment(display), **backend.environment(),
               **localdemo.home_environment(home))
    session = localdemo.PrivateSession(env)
    app = None
    try:
        backend.seed_demo_data()
        program = os.path.join(build, "src/app/ringlore")
        app = subprocess.Popen([program], env=env)
        tree = Accessible(app.pid)

        wait_for("the sign-in screen", lambda: tree.find("text", "Email"), 60)
        screenshot(env, shots, "signed-out.png")
        sign_in(tree, env, localdemo.DEMO_EMAIL, localdemo.DEMO_PASSWORD)

        wait_for("the signed-in window", lambda: tree.find("list", "Sidebar"), 60)
        # The first cycle after sign-in only sets the cursor; the store's first load ends it.
        wait_for("the first load", lambda: any(t.startswith("Up to date")
                                               for t in tree.labels()), 60)
        screenshot(env, shots, "signed-in.png")
        private_space(tree, env, shots)
        xdotool(env, "key", "ctrl+comma")
        wait_for("the Settings window", lambda: tree.find("page tab", "Call Reading"), 30)
        screenshot(env, shots, "settings.png")

        call_id = localdemo.append_call(database, "+12025550142", duration=65)
        wait_for("the upload of the new call",
                 lambda: "mac_" + call_id in backend.document_ids("interactions"),
                 UPLOAD_BOUND_S)

        second = subprocess.run([program], env=env, timeout=30)
        assert second.returncode == 0, f"second launch exited with {second.returncode}"
        time.sleep(1)
        assert app.poll() is None, "the first instance ended after the second launch"

        quit_while_a_note_waits(app, tree, env, shots)
        app, tree = launch_into_private_space(program, env)
        wait_for("the note written on quitting", lambda: tree.find("push button", NOTE_TEXT), 30)
        quit_without_saving(app, tree, env)
        app, tree = launch_into_private_space(program, env)
        wait_for("the note written on quitting", lambda: tree.find("push button", NOTE_TEXT), 30)
        assert not tree.find("push button", GIVEN_UP_TEXT), "the note given up was written"
        quit_with_an_editor_open(app, tree, env, program, shots)
        app = sigterm_while_a_note_waits(program, env)
        return 0
    finally:
        if app is not None and app.poll() is None:
            app.terminate()
            app.wait(timeout=10)
        backend.stop()
        session.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
