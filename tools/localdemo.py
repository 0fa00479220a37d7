"""A local stand-in for the cloud and a sample home, so the app runs end to end without an
account: the fake backend as a local server with a demo account and a few people, a scratch
home holding a sample call history database, and the environment that points the app at both.
Used by tools/run-local, tools/add-call and the end-to-end test."""

import json
import os
import random
import sqlite3
import subprocess
import time
import urllib.request
import uuid

DEMO_EMAIL = "demo@ringlore.test"
DEMO_PASSWORD = "demo-password"
TELEPHONY = "com.apple.Telephony"
REFERENCE_EPOCH = 978307200  # 2001-01-01 00:00:00 UTC in Unix seconds

CALL_HISTORY = "Library/Application Support/CallHistoryDB/CallHistory.storedata"

PEOPLE = [
    ("p-ada", {"firstName": "Ada", "lastName": "Lovelace", "company": "Analytical Engines",
               "phones": [{"label": "mobile", "value": "+44 20 7946 0001"}], "isFavorite": True}),
    ("p-grace", {"firstName": "Grace", "lastName": "Hopper", "jobTitle": "Rear Admiral",
                 "phones": [{"label": "work", "value": "+1 (202) 555-0142"}]}),
    ("p-alan", {"firstName": "Alan", "lastName": "Turing",
                "phones": [{"label": "home", "value": "+44 161 496 0733"}],
                "emails": [{"label": "work", "value": "alan@example.org"}]}),
]

SAMPLE_CALLS = [  # (address, originated, answered, duration, minutes ago)
    ("+442079460001", 0, 1, 312, 50),
    ("+12025550142", 1, 1, 95, 180),
    ("+15555550100", 0, 0, 0, 60 * 20),
    ("+441614960733", 0, 0, 0, 60 * 26),
    ("+12025550142", 0, 1, 47, 60 * 50),
]


def typed(value):
    """A plain value as a Firestore typed value."""
    if isinstance(value, bool):
        return {"booleanValue": value}
    if isinstance(value, int):
        return {"integerValue": str(value)}
    if isinstance(value, str):
        return {"stringValue": value}
    if isinstance(value, list):
        return {"arrayValue": {"values": [typed(v) for v in value]}}
    if isinstance(value, dict):
        return {"mapValue": {"fields": {k: typed(v) for k, v in value.items()}}}
    raise TypeError(type(value))


def _request(method, url, body=None, token=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url, data=data, method=method)
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read() or b"{}")


class Backend:
    """The fake backend, running as its own process on a free loopback port."""

    def __init__(self, program):
        self.process = subprocess.Popen(
            [program, "--port", "0", "--account", f"{DEMO_EMAIL}:{DEMO_PASSWORD}"],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("listening on "):
            self.stop()
            raise RuntimeError("the fake backend did not start")
        self.host = line.split()[-1]
        self.base = "http://" + self.host
        self.session = _request(
            "POST", self.base + "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"
            "?key=local", {"email": DEMO_EMAIL, "password": DEMO_PASSWORD,
                           "returnSecureToken": True})
        self.user = self.session["localId"]

    def documents_url(self, collection):
        return (f"{self.base}/v1/projects/ringlore/databases/(default)/documents/users/"
                f"{self.user}/{collection}")

    def put(self, collection, doc_id, fields):
        _request("PATCH", f"{self.documents_url(collection)}/{doc_id}",
                 {"fields": {k: typed(v) for k, v in fields.items()}}, self.session["idToken"])

    def document_ids(self, collection):
        listing = _request("GET", self.documents_url(collection) + "?pageSize=300",
                           token=self.session["idToken"])
        return [d["name"].rsplit("/", 1)[-1] for d in listing.get("documents", [])]

    def seed_demo_data(self):
        now = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
        for doc_id, fields in PEOPLE:
            self.put("people", doc_id, dict(fields, createdAt=now, updatedAt=now))
        self.put("interactions", "note-1", {
            "personId": "p-ada", "summary": "Talked about the engine's next program",
            "sourceNote": "Send her the notes on Bernoulli numbers.", "channel": "inPerson",
            "occurredAt": now, "createdAt": now, "updatedAt": now})
        self.put("commitments", "follow-1", {
            "personId": "p-grace", "title": "Send the compiler draft", "status": "open",
            "direction": "mine", "createdAt": now, "updatedAt": now})

    def environment(self):
        return {"FIREBASE_AUTH_EMULATOR_HOST": self.host, "FIRESTORE_EMULATOR_HOST": self.host}

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def create_call_history(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE IF NOT EXISTS ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, "
                   "ZUNIQUE_ID VARCHAR, ZDATE TIMESTAMP, ZORIGINATED INTEGER, ZANSWERED INTEGER, "
                   "ZDURATION FLOAT, ZADDRESS VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
                   "ZSERVICE_PROVIDER VARCHAR)")


def append_call(path, address, originated=0, answered=1, duration=0.0, minutes_ago=0,
                country="us"):
    """Adds one cellular call to the call history database and returns its unique id."""
    unique_id = str(uuid.uuid4()).upper()
    apple_date = time.time() - REFERENCE_EPOCH - minutes_ago * 60 + random.random()
    with sqlite3.connect(path) as db:
        db.execute("INSERT INTO ZCALLRECORD (ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, "
                   "ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   (unique_id, apple_date, originated, answered, duration, address, country,
                    TELEPHONY))
    return unique_id


def prepare_home(home):
    """A scratch home: sample call history, a contacts file, and the app's settings."""
    for sub in (".config/Ringlore", ".local/share", "runtime"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    database = os.path.join(home, CALL_HISTORY)
    if not os.path.exists(database):
        create_call_history(database)
        for address, originated, answered, duration, ago in SAMPLE_CALLS:
            append_call(database, address, originated, answered, duration, ago)
    contacts = os.path.join(home, "Contacts.vcf")
    with open(contacts, "w", encoding="utf-8") as vcf:
        vcf.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Margaret Hamilton\r\n"
                  "TEL;TYPE=CELL:+1 555 555 0100\r\nEND:VCARD\r\n")
    settings = os.path.join(home, ".config/Ringlore/Ringlore.conf")
    if not os.path.exists(settings):
        with open(settings, "w", encoding="utf-8") as conf:
            conf.write(f"[General]\ncontactsSource={contacts}\n")
    return database


def home_environment(home):
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime")}


class PrivateSession:
    """A D-Bus session bus of our own. The services it starts on demand (the accessibility
    bus, a keyring) get the scratch home and no display: they keep their files out of the
    user's home, and a keyring that would ask for a new password fails at once instead of
    waiting on the screen (the app then keeps its session in memory only)."""

    def __init__(self, env):
        services_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork",
                                     f"--print-address={write_end}"], env=services_env,
                                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.address = pipe.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address  # for AT-SPI in this process

    def stop(self):
        if self.bus.poll() is None:
            self.bus.terminate()
            self.bus.wait(timeout=10)
