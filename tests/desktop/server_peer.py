#!/usr/bin/env python3
"""Server's part for the Clients under test, on loopback.

It speaks the sealed datagrams of version 2 ("BRV2") with the keys of a real
Server's data folder (room.key and computers.key, as brenvik-server writes
them when it enrols a PC), so a Client enrolled the café's way talks to it
as to its Server. It answers the time question, records what the Clients
send, sends commands when asked, and answers a few requests as Server does.

Driven by lines: commands on standard input, one a line, and what it sees on
standard output, one event a line (flushed at once).

Commands (NAME is an enrolled computer; JSON is an array of text lines):
    start NAME MODE        a session in mode game|net|nolim ("命令：上机了")
    end NAME               the session ends ("命令：立刻下机")
    notice NAME TEXT       a notice for the user ("error", the text)
    message NAME TEXT      a message from the operator ("命令：新消息!!")
    lock NAME / unlock NAME
    poll                   the status poll, to every Client
    command NAME JSON      any command: the lines after the tag "VarNet"
    private NAME JSON      the same, sealed with the PC's own key (secrets)
    ignore REQUEST         the next REQUEST heard gets no answer (a lost answer)
    broadcast TEXT         a broadcast body
    quit
Each command is answered by "ok <the command>" once it is sent, or by
"error <why>".

Events:
    ready SERVERNAME PORT
    time NAME              it answered NAME's time question
    heard NAME TEXT        a request or announcement: "StartNow",
                           "我在计费吗?", "cton", "??", "down", "cpas…",
                           "上机记录…" (control characters as blanks)
    reply NAME JSON        an addressed reply or message to Server, the
                           lines after the tag (["命令：新消息!!", "text"])
    overheard NAME TARGET JSON   a message from one PC to another
    sent NAME JSON         a command it sent (asked for or automatic)
    dropped REASON         a datagram it could not accept

Automatic answers, as Server gives them: "我在计费吗?" starts the session
again when one runs for that PC; "down" ends a running session; "cpas…"
gets the notice of a changed password; "??" and "cton" get Server's notices.

It sends only to a loopback broadcast address.
"""

import argparse
import base64
import ipaddress
import json
import os
import socket
import struct
import sys
import threading
import time

import nacl.bindings
import nacl.exceptions
import nacl.signing

MAGIC = b"BRV2"
HEADER_SIZE = 42
TAG_SIZE = 16
SIGNATURE_SIZE = 64
FLAG_SIGNED = 0x01
ROOM_KEY_ID = 0
COMPUTER_KEY_ID = 1
MAX_ENVELOPE = 8192
ENCODING = "gb18030"
TAG = "VarNet"

MODES = ("game", "net", "nolim")
START_SESSION = "命令：上机了"
END_SESSION = "命令：立刻下机"
NOTICE = "error"
NEW_MESSAGE = "命令：新消息!!"
LOCK = "命令：将计算机锁定!!"
UNLOCK = "命令：将计算机解除锁定!!"
STATUS_POLL = "命令：返回状态"
SESSION_QUESTION = "我在计费吗?"
PASSWORD_CHANGED = "密码修改成功，您下次登录时就要是用新改的这个密码了。"
NOT_IN_SESSION = "您使用的计算机没有在上机状态."
CHANGED_TO_INTERNET = "您已经从普通上机改为上网，上机费率也改变了."
# Server waits this long before it answers a starting Client's question.
SESSION_ANSWER_DELAY_S = 0.5


def read_pairs(path):
    """The "name value…" lines of a key file."""
    pairs = []
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8").splitlines():
            parts = raw.split()
            if parts:
                pairs.append(parts)
    return pairs


class Keys:
    """Server's keys and the enrolled PCs' keys, from its data folder."""

    def __init__(self, server_dir):
        self.computers_file = os.path.join(server_dir, "computers.key")
        values = {}
        for parts in read_pairs(os.path.join(server_dir, "room.key")):
            if len(parts) == 2:
                values[parts[0]] = base64.b64decode(parts[1])
        self.room = values["room"]
        secret = values["sign"]
        # libsodium's 64-byte secret key is the seed and the public key.
        self.signer = nacl.signing.SigningKey(secret[:32])
        self.public = values["public"]
        if bytes(self.signer.verify_key) != self.public:
            raise ValueError("room.key: sign and public do not match")
        self.by_number = {}
        self.by_name = {}
        self.reload()

    def reload(self):
        """Reads the enrolled PCs again (a PC enrolled since)."""
        self.by_number.clear()
        self.by_name.clear()
        if os.path.exists(self.computers_file):
            for parts in read_pairs(self.computers_file):
                if parts[0] == "computer" and len(parts) == 4:
                    entry = (int(parts[1]), parts[2], base64.b64decode(parts[3]))
                    self.by_number[entry[0]] = entry
                    self.by_name[entry[1].lower()] = entry

    def find_number(self, number):
        if number not in self.by_number:
            self.reload()
        return self.by_number.get(number)

    def find_name(self, name):
        if name.lower() not in self.by_name:
            self.reload()
        return self.by_name.get(name.lower())


def split_lines(text):
    """Lines as the envelope has them: CR LF, CR or LF end a line."""
    lines = []
    start = 0
    i = 0
    while i < len(text):
        c = text[i]
        if c in "\r\n":
            lines.append(text[start:i])
            if c == "\r" and i + 1 < len(text) and text[i + 1] == "\n":
                i += 1
            start = i + 1
        i += 1
    if start < len(text):
        lines.append(text[start:])
    return lines


def join_lines(lines):
    return "".join(line + "\r\n" for line in lines)


def one_line(text):
    return "".join(" " if ord(c) < 32 or ord(c) == 127 else c for c in text)


def seal(key, key_id, number, envelope, signer):
    """A datagram around the envelope's bytes."""
    if len(envelope) > MAX_ENVELOPE:
        raise ValueError("envelope longer than 8 KiB")
    header = MAGIC + bytes([FLAG_SIGNED if signer else 0, key_id])
    header += struct.pack(">IQ", number if key_id == COMPUTER_KEY_ID else 0, int(time.time() * 1000))
    nonce = os.urandom(24)
    header += nonce
    cipher = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(envelope, header, nonce, key)
    datagram = header + cipher
    if signer:
        datagram += signer.sign(datagram).signature
    return datagram


class Peer:
    def __init__(self, keys, name, port, broadcast):
        self.keys = keys
        self.name = name
        self.port = port
        self.broadcast = broadcast
        self.lock = threading.RLock()
        self.sessions = {}  # computer name → mode
        self.started = {}  # computer name → time.time() at the start
        self.peers = set()
        self.ignored = set()  # requests heard but, the next time, not answered
        self.running = True
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        # Broadcasts to the loopback network reach only sockets bound to
        # any address; the sends below go to the loopback broadcast alone.
        self.sock.bind(("", port))
        self.sock.settimeout(0.2)

    # Output

    def emit(self, *words):
        with self.lock:
            sys.stdout.write(" ".join(words) + "\n")
            sys.stdout.flush()

    # Sending

    def send_datagram(self, datagram):
        self.sock.sendto(datagram, (self.broadcast, self.port))

    def send_envelope(self, text, private_for=None):
        envelope = text.encode(ENCODING)
        if private_for is None:
            datagram = seal(self.keys.room, ROOM_KEY_ID, 0, envelope, self.keys.signer)
        else:
            number, _, key = self.computer(private_for)
            datagram = seal(key, COMPUTER_KEY_ID, number, envelope, self.keys.signer)
        self.send_datagram(datagram)

    def broadcast_body(self, body):
        self.send_envelope(self.name + "\r\nB\r\n" + body)

    def send_addressed(self, target, body, private=False):
        self.send_envelope(self.name + "\r\nM\r\n" + target + "\r\n" + body, target if private else None)

    def send_command(self, target, lines, private=False):
        with self.lock:
            self.send_addressed(target, join_lines([TAG] + lines), private)
            self.emit("sent", target, json.dumps(lines, ensure_ascii=False))

    def computer(self, name):
        entry = self.keys.find_name(name)
        if entry is None:
            raise KeyError("not enrolled: " + name)
        return entry

    def announce(self):
        self.broadcast_body("StartNow")

    # Receiving

    def receive_loop(self):
        while self.running:
            try:
                datagram, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                break
            try:
                with self.lock:
                    self.receive(datagram)
            except Exception as error:  # a bad datagram never stops the peer
                self.emit("dropped", "error:" + one_line(str(error)))

    def open(self, datagram):
        """(key id, envelope text) or None, having reported the drop."""
        if len(datagram) < HEADER_SIZE + TAG_SIZE or datagram[:4] != MAGIC:
            self.emit("dropped", "format")
            return None
        flags, key_id = datagram[4], datagram[5]
        number, _stamp = struct.unpack(">IQ", datagram[6:18])
        if flags & FLAG_SIGNED:
            return None  # Server's own datagrams (a Client never signs)
        if key_id == COMPUTER_KEY_ID:
            entry = self.keys.find_number(number)
            if entry is None:
                self.emit("dropped", "unknown-computer")
                return None
            key = entry[2]
        elif key_id == ROOM_KEY_ID and number == 0:
            key = self.keys.room
        else:
            self.emit("dropped", "key-id")
            return None
        try:
            plain = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
                datagram[HEADER_SIZE:], datagram[:HEADER_SIZE], datagram[18:HEADER_SIZE], key
            )
        except nacl.exceptions.CryptoError:
            self.emit("dropped", "decryption")
            return None
        text = plain.decode(ENCODING, errors="replace")
        if key_id == COMPUTER_KEY_ID:
            lines = split_lines(text)
            if not lines or lines[0].lower() != entry[1].lower():
                self.emit("dropped", "wrong-sender")
                return None
        return key_id, text

    def receive(self, datagram):
        opened = self.open(datagram)
        if opened is None:
            return
        key_id, text = opened
        lines = split_lines(text)
        if len(lines) < 3 or lines[0] == self.name:
            return
        sender, kind = lines[0], lines[1]
        if kind == "B" and len(lines) == 3 and lines[2] in ("StartNow", "EndNow"):
            self.emit("heard", sender, lines[2])
            if lines[2] == "StartNow" and sender not in self.peers:
                self.peers.add(sender)
                self.announce()
            elif lines[2] == "EndNow":
                self.peers.discard(sender)
            return
        if key_id == ROOM_KEY_ID:
            # Under the room key only announcements and messages between PCs.
            if kind == "M" and len(lines) >= 4 and lines[2] != self.name:
                self.emit("overheard", sender, lines[2], json.dumps(lines[4:], ensure_ascii=False))
            else:
                self.emit("dropped", "room-key-request")
            return
        if kind == "B":
            body = "\r\n".join(lines[2:])
            if body.startswith("TIME?"):
                challenge = body[5:]
                self.send_addressed(sender, "TIME!" + challenge + ":" + str(int(time.time() * 1000)) + "\r\n")
                self.emit("time", sender)
                return
            request = body.strip(" \t\r\n\x00\x0b\x0c")
            self.emit("heard", sender, one_line(request))
            self.answer(sender, request)
        elif kind == "M" and lines[2] == self.name:
            self.emit("reply", sender, json.dumps(lines[4:], ensure_ascii=False))

    def answer(self, sender, request):
        if request in self.ignored:
            self.ignored.discard(request)
            return
        mode = self.sessions.get(sender)
        if request == SESSION_QUESTION:
            if mode is not None:
                timer = threading.Timer(SESSION_ANSWER_DELAY_S, self.answer_session_question, (sender,))
                timer.daemon = True
                timer.start()
        elif request == "down":
            if mode is not None:
                del self.sessions[sender]
                self.send_command(sender, [END_SESSION])
        elif request.startswith("cpas"):
            self.send_command(sender, [NOTICE, PASSWORD_CHANGED])
        elif request == "cton":
            if mode is None:
                self.send_command(sender, [NOTICE, NOT_IN_SESSION])
            else:
                self.sessions[sender] = "nolim"
                self.started[sender] = time.time()
                self.send_command(sender, [NOTICE, CHANGED_TO_INTERNET])
        elif request == "??":
            if mode is None:
                self.send_command(sender, [NOTICE, NOT_IN_SESSION])
            else:
                self.send_command(sender, [NOTICE, self.bill(sender), ""])

    def bill(self, sender):
        """Server's answer to "??" for a cash session without charges."""
        start = self.started[sender]
        minutes = int(time.time() - start) // 60
        return "您从%s开始上机, 到目前为止已经上了%d小时%d分钟. 附加费:0元，共需要0元" % (
            time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(start)),
            minutes // 60,
            minutes % 60,
        )

    def answer_session_question(self, sender):
        with self.lock:
            mode = self.sessions.get(sender)
            if mode is not None:
                self.send_command(sender, [START_SESSION, mode])

    # Commands from the test

    def command(self, line):
        words = line.split(" ", 2)
        verb = words[0]
        rest = words[1:]
        if verb == "start" and len(rest) == 2 and rest[1] in MODES:
            self.computer(rest[0])
            self.sessions[rest[0]] = rest[1]
            self.started[rest[0]] = time.time()
            self.send_command(rest[0], [START_SESSION, rest[1]])
        elif verb == "end" and len(rest) == 1:
            self.computer(rest[0])
            self.sessions.pop(rest[0], None)
            self.send_command(rest[0], [END_SESSION])
        elif verb in ("notice", "message") and len(rest) == 2:
            self.computer(rest[0])
            self.send_command(rest[0], [NOTICE if verb == "notice" else NEW_MESSAGE, rest[1]])
        elif verb in ("lock", "unlock") and len(rest) == 1:
            self.computer(rest[0])
            self.send_command(rest[0], [LOCK if verb == "lock" else UNLOCK])
        elif verb == "poll" and not rest:
            self.broadcast_body(STATUS_POLL)
        elif verb in ("command", "private") and len(rest) == 2:
            self.computer(rest[0])
            lines = json.loads(rest[1])
            if not isinstance(lines, list) or not all(isinstance(item, str) for item in lines):
                raise ValueError("JSON must be an array of texts")
            self.send_command(rest[0], lines, private=verb == "private")
        elif verb == "ignore" and rest:
            self.ignored.add(line.split(" ", 1)[1])
        elif verb == "broadcast" and rest:
            self.broadcast_body(line.split(" ", 1)[1])
        else:
            raise ValueError("unknown command")

    def command_loop(self):
        for raw in sys.stdin:
            line = raw.rstrip("\r\n")
            if not line.strip():
                continue
            if line.strip() == "quit":
                break
            try:
                with self.lock:
                    self.command(line)
                self.emit("ok", line)
            except (KeyError, ValueError) as error:
                self.emit("error", one_line(str(error)), "in:", line)
        self.running = False


def loopback_broadcast(text):
    address = ipaddress.IPv4Address(text)
    if address not in ipaddress.IPv4Network("127.0.0.0/8"):
        raise argparse.ArgumentTypeError("only a loopback address (127.x.x.x)")
    return text


def main():
    parser = argparse.ArgumentParser(description="Server's part for Clients under test, on loopback.")
    parser.add_argument("--server-dir", required=True, help="a Server's data folder (room.key, computers.key)")
    parser.add_argument("--port", type=int, required=True, help="the UDP port (the Clients' LPort and RPort)")
    parser.add_argument("--name", default="COUNTER", help="Server's computer name")
    parser.add_argument("--broadcast", type=loopback_broadcast, default="127.255.255.255")
    args = parser.parse_args()

    peer = Peer(Keys(args.server_dir), args.name, args.port, args.broadcast)
    receiver = threading.Thread(target=peer.receive_loop, daemon=True)
    receiver.start()
    with peer.lock:
        peer.announce()
    peer.emit("ready", args.name, str(args.port))
    peer.command_loop()
    receiver.join(timeout=2)
    peer.sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
