#!/usr/bin/env python3
"""run_with_emulators.py INSTALLER TEST [ARGS...]

Starts Google's Cloud Firestore emulator and the Firebase Auth emulator on free loopback
ports, each in a process group of its own, runs TEST with FIRESTORE_EMULATOR_HOST and
FIREBASE_AUTH_EMULATOR_HOST pointing at them, then stops both groups and exits with TEST's
status. Neither emulator reaches beyond the loopback, and nothing is written outside a
scratch folder.

INSTALLER (tools/install-emulators) tells where the emulators are. When one is not installed
this says so in one line and exits 77 (skipped), except in CI (CI=true), where that fails.
"""
import json
import os
import pathlib
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

RULES = pathlib.Path(__file__).with_name("firestore.rules")
AUTH_PROJECT = "demo-ringlore"  # a demo project: the CLI reaches for no online service
START_TIMEOUT = 120  # seconds; a cold JVM on a busy machine
STOP_TIMEOUT = 15
SKIPPED = 77


def missing_piece(firestore, firebase):
    if not os.access(firestore, os.X_OK):
        return f"Google's Cloud Firestore emulator is not installed ({firestore})"
    if not shutil.which("java"):
        return "java is not installed (the Cloud Firestore emulator needs it)"
    if not shutil.which("node") or not os.access(firebase, os.X_OK):
        return "firebase-tools is not installed (tools/install-deps installs it)"
    return None


def free_ports(count):
    """Distinct ports, free when checked, below the kernel's ephemeral range: other tests'
    listeners on port 0 and outgoing connections take theirs from that range meanwhile."""
    ports = set()
    while len(ports) < count:
        port = random.randint(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        ports.add(port)
    return list(ports)


def answers(port, check):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=2) as reply:
            return reply.status == 200 and check(reply.read())
    except OSError:
        return False


def auth_ready(body):
    try:
        return json.loads(body)["authEmulator"]["ready"] is True
    except (ValueError, KeyError, TypeError):
        return False


class Emulator:
    def __init__(self, name, command, port, check, log, cwd=None, env=None):
        self.name, self.port, self.check, self.log = name, port, check, log
        with open(log, "wb") as out:
            self.proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=subprocess.STDOUT,
                                         start_new_session=True)

    def ready(self):
        return answers(self.port, self.check)

    def exited(self):
        return self.proc.poll() is not None

    def log_tail(self):
        lines = pathlib.Path(self.log).read_text(errors="replace").splitlines()
        return "\n".join(lines[-20:])

    def stop(self):
        """Ends its whole process group: the launcher and the server it started."""
        group = self.proc.pid
        signal_group(group, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT
        while self.group_alive():
            if time.monotonic() > deadline:
                signal_group(group, signal.SIGKILL)
            time.sleep(0.1)

    def group_alive(self):
        self.proc.poll()  # reaps the leader, so that an emptied group reads as gone
        try:
            os.killpg(self.proc.pid, 0)
            return True
        except ProcessLookupError:
            return False


def signal_group(group, number):
    try:
        os.killpg(group, number)
    except ProcessLookupError:
        pass


def start(scratch, firestore_command, firebase):
    fs_port, auth_port, hub_port, logging_port = free_ports(4)
    firestore = Emulator(
        "Cloud Firestore emulator",
        [firestore_command, "start", "--host=127.0.0.1", f"--port={fs_port}", f"--rules={RULES}"],
        fs_port, lambda body: body.strip() == b"Ok", scratch / "firestore.log")

    config = scratch / "firebase.json"
    config.write_text(json.dumps({"emulators": {
        "auth": {"host": "127.0.0.1", "port": auth_port},
        "hub": {"host": "127.0.0.1", "port": hub_port},
        "logging": {"host": "127.0.0.1", "port": logging_port},
        "ui": {"enabled": False},
    }}))
    env = dict(os.environ, CI="true", NO_UPDATE_NOTIFIER="1",
               XDG_CONFIG_HOME=str(scratch / "config"), TMPDIR=str(scratch))
    auth = Emulator(
        "Firebase Auth emulator",
        [firebase, "emulators:start", "--only", "auth", "--project", AUTH_PROJECT,
         "--config", str(config)],
        auth_port, auth_ready, scratch / "auth.log", cwd=scratch, env=env)
    return [firestore, auth]


def wait_until_ready(emulators):
    """True when every one answers; False when one ended first (its port may have been taken
    meanwhile). Raises on the deadline."""
    deadline = time.monotonic() + START_TIMEOUT
    waiting = list(emulators)
    while waiting:
        for emulator in list(waiting):
            if emulator.exited():
                return False
            if emulator.ready():
                waiting.remove(emulator)
        if time.monotonic() > deadline:
            raise RuntimeError(f"{waiting[0].name} did not answer within {START_TIMEOUT} s:\n"
                               + waiting[0].log_tail())
        if waiting:
            time.sleep(0.1)
    return True


def main():
    installer, test = sys.argv[1], sys.argv[2:]
    firestore, firebase = subprocess.run([installer, "--paths"], check=True, capture_output=True,
                                         text=True).stdout.split("\n")[:2]
    missing = missing_piece(firestore, firebase)
    if missing:
        if os.environ.get("CI") == "true":
            print(f"emulator tests cannot run in CI: {missing}")
            return 1
        print(f"emulator tests skipped: {missing}")
        return SKIPPED

    # A termination request (ctest's timeout, Ctrl+C) still stops the emulators.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))

    emulators = []
    with tempfile.TemporaryDirectory(prefix="ringlore-emulators-") as scratch:
        try:
            for attempt in range(3):
                emulators = start(pathlib.Path(scratch), firestore, firebase)
                if wait_until_ready(emulators):
                    break
                failed = next(e for e in emulators if e.exited())
                for emulator in emulators:
                    emulator.stop()
                emulators = []
                if attempt == 2:
                    print(f"{failed.name} ended at start:\n{failed.log_tail()}")
                    return 1
            env = dict(os.environ,
                       FIRESTORE_EMULATOR_HOST=f"127.0.0.1:{emulators[0].port}",
                       FIREBASE_AUTH_EMULATOR_HOST=f"127.0.0.1:{emulators[1].port}")
            return subprocess.run(test, env=env).returncode
        finally:
            for emulator in emulators:
                emulator.stop()


if __name__ == "__main__":
    sys.exit(main())
