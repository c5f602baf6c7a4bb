"""The café around the Client under test: a Server's data folder that enrols
PCs with the real brenvik-server, the PCs set up with the real setwell, a UDP
port of the test's own, and server_peer.py in Server's place with that
Server's keys. Nothing is sent anywhere but to loopback.
"""

import json
import os
import re
import socket
import subprocess
import sys

from processes import TIMEOUT, Process, describe, matches

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT_KEY = r"\SOFTWARE\Velmora\Brenvik网管软件"


class Programs:
    """The paths of the programs under test (set from the command line)."""

    client = None
    server = None
    setwell = None
    artifacts = None  # where screenshots of failures go


class ReservedPort:
    """A free UDP port held for one test by a socket that shares it (as the
    programs' sockets do), so that tests running at once never hear each
    other."""

    def __init__(self):
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self._sock.bind(("", 0))
        self.port = self._sock.getsockname()[1]

    def close(self):
        self._sock.close()


class ServerPeer(Process):
    """server_peer.py in Server's place: commands as methods, what it hears
    as lines ("heard PC01 cton", "reply PC01 [...]", "sent PC01 [...]")."""

    def __init__(self, server_dir, port, log_dir, name="COUNTER"):
        argv = [sys.executable, os.path.join(HERE, "server_peer.py"), "--server-dir", server_dir,
                "--port", str(port), "--name", name]
        env = dict(os.environ)
        env["PYTHONUNBUFFERED"] = "1"
        super().__init__("server_peer", argv, env, log_dir, stdin=True)
        self.server_name = name
        self.wait_for(re.compile(r"^ready "))

    def send(self, command):
        """Sends a command line and waits until the peer has sent it."""
        mark = self.mark()
        self.write_line(command)
        line = self.wait_for(lambda l: l == "ok " + command or l.startswith("error "), since=mark)
        if line.startswith("error "):
            raise ValueError("server_peer: " + line)

    def start_session(self, computer, mode):
        self.send("start %s %s" % (computer, mode))

    def ignore_next(self, request):
        """The next time the request is heard it gets no answer (as when
        Server's answer is lost)."""
        self.send("ignore " + request)

    def end_session(self, computer):
        self.send("end " + computer)

    def notice(self, computer, text):
        self.send("notice %s %s" % (computer, text))

    def message(self, computer, text):
        self.send("message %s %s" % (computer, text))

    def command(self, computer, lines, private=False):
        """Any command: the lines after "VarNet"; private seals it with the
        PC's own key (as Server sends secrets)."""
        self.send("%s %s %s" % ("private" if private else "command", computer, json.dumps(lines, ensure_ascii=False)))

    def wait_heard(self, computer, text, since=0, timeout=TIMEOUT):
        """Waits for a request or announcement: exact text, or a compiled
        regular expression searched in the text."""
        prefix = "heard %s " % computer

        def heard(line):
            return line.startswith(prefix) and matches(text, line[len(prefix):])

        heard.description = prefix + str(describe(text))
        return self.wait_for(heard, since, timeout)[len(prefix):]

    def wait_reply(self, computer, since=0, timeout=TIMEOUT):
        """The lines of the next reply or message to Server."""
        prefix = "reply %s " % computer

        def reply(line):
            return line.startswith(prefix)

        reply.description = prefix + "…"
        return json.loads(self.wait_for(reply, since, timeout)[len(prefix):])


class Room:
    """A Server's data folder that enrols PCs, and the PCs' data folders set
    up with Setwell as on a café PC."""

    def __init__(self, folder, port):
        self.folder = folder
        self.port = port
        self.server_dir = os.path.join(folder, "server")
        os.makedirs(self.server_dir, exist_ok=True)

    def _run(self, argv):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", BRENVIK_BROADCAST="127.255.255.255",
                   HOME=os.path.join(self.folder, "home"), XDG_CONFIG_HOME=os.path.join(self.folder, "home", ".config"))
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("%s ended with %d: %s%s" % (
                argv[0], done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")))

    def set_up_pc(self, name, locked_at_start=True, unlock_password="admin", settings=None):
        """Enrols the PC with the real Server program, installs its
        enrolment and default settings with Setwell, and then sets the
        test's port and the given client settings ({value name: int or str},
        under the client key). Returns the PC's data folder."""
        enrolment = os.path.join(self.folder, name + ".enrol")
        self._run([Programs.server, "--data-dir", self.server_dir, "--export-enrolment", enrolment,
                   "--computer", name])
        pc_dir = os.path.join(self.folder, name)
        password_file = os.path.join(self.folder, name + ".password")
        with open(password_file, "w") as f:
            f.write(unlock_password + "\n")
        self._run([Programs.setwell, "--data-dir", pc_dir, "--import", enrolment,
                   "--unlock-password-file", password_file])
        values = {"LPort": self.port, "RPort": self.port, "开机就锁定": 1 if locked_at_start else 0}
        values.update(settings or {})
        set_client_values(os.path.join(pc_dir, "registry.ini"), values)
        return pc_dir


def ini_name(name):
    """A key or value name as QSettings writes it into an INI file."""
    out = []
    for ch in name:
        code = ord(ch)
        if ch == "/":
            out.append("\\")
        elif (ch.isascii() and ch.isalnum()) or ch in "_-.":
            out.append(ch)
        elif code <= 0xFF:
            out.append("%%%02X" % code)
        else:
            out.append("%%U%04X" % code)
    return "".join(out)


def ini_value(value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    return '"' + str(value).replace("\\", "\\\\").replace('"', '\\"') + '"'


def set_client_values(registry_file, values):
    """Writes values (int or text) under the client key of a registry.ini
    as the programs keep it (QSettings' INI form: section [SOFTWARE], the
    rest of the path in the key). Names match without regard to case."""
    with open(registry_file, encoding="utf-8") as f:
        lines = f.read().splitlines()
    section = CLIENT_KEY.strip("\\").split("\\")
    prefix = "\\".join(ini_name(part) for part in section[1:]) + "\\"
    header = "[%s]" % ini_name(section[0])
    if header not in lines:
        lines += ["", header]
    start = lines.index(header) + 1
    end = start
    while end < len(lines) and not lines[end].startswith("["):
        end += 1
    for name, value in values.items():
        key = prefix + ini_name(name)
        entry = key + "=" + ini_value(value)
        for i in range(start, end):
            if lines[i].split("=", 1)[0].lower() == key.lower():
                lines[i] = entry
                break
        else:
            lines.insert(end, entry)
            end += 1
    with open(registry_file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
