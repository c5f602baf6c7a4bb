"""The base of the desktop tests: each test gets a display of its own with a
window manager and a tray, a room (a real Server's keys, PCs enrolled and set
up the café's way), a UDP port of its own, and, when it asks, the peer in
Server's place and the real Client. Everything is ended by process id when
the test ends; a failed wait reports a screenshot, the windows and the
programs' output, and the test's folder is kept for a look.

    class StartMenuTest(ClientDesktopTestCase):
        def test_programs_menu(self):
            self.set_up_pc(locked_at_start=False)
            peer = self.start_peer()
            self.start_client()
            self.wait_heard("我在计费吗?")
            window = self.find_window(DESKTOP_TITLE)
            self.desktop.click(window, 30, -12)      # 30 px from the left, 12 from the bottom
            menu = self.find_menu()
            self.desktop.key("p")                    # "程序(&P)"
"""

import os
import shutil
import stat
import sys
import tempfile
import unittest

import processes
from desktop import SCREEN, Desktop
from processes import TIMEOUT
from room import Programs, ReservedPort, Room, ServerPeer

PC = "PC01"
DESKTOP_TITLE = "网络管理客户端"  # TbutForm
LOCK_SCREEN_TITLE = "TfrmLockedOnMeLea"
INBOX_TITLE = "收件箱"  # TfrmReceive
NOTICE_TITLE = "信息"  # a notice from Server while the PC is open

__all__ = ["ClientDesktopTestCase", "PC", "DESKTOP_TITLE", "LOCK_SCREEN_TITLE", "INBOX_TITLE", "NOTICE_TITLE",
           "SCREEN", "TIMEOUT"]


class ClientDesktopTestCase(unittest.TestCase):
    """Helpers (the desktop itself is self.desktop, see desktop.Desktop):

    set_up_pc(name, locked_at_start, settings)   enrol and set up a PC
    start_peer() / start_client(name)            the peer as Server, the Client
    wait_client(line, since)                     a line of the Client's output
    wait_heard(text, name, since)                a request the peer heard
    wait_reply(name, since)                      a reply or message to Server
    find_window(title) / find_menu()             the Client's windows, menus
    wait_window_gone(window)
    pid_program(name)                            a program that writes its pid
    wait_started(pid_file)                       its pid once it runs (ended
                                                 with the test)

    Positions: mark = self.client.mark() (or self.peer.mark()) before an
    action, then wait_…(…, since=mark) looks only at what came after it.
    """

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="brenvik-desktop-")
        self.client = None
        self.peer = None
        self.pc_dirs = {}
        # Programs that the Client started (found by their pid files).
        self.started_pids = []
        self.port = ReservedPort()
        self.desktop = Desktop(self.folder)
        self.addCleanup(self._clean_up)
        self.room = Room(self.folder, self.port.port)
        self.desktop.start()

    def _clean_up(self):
        # Each step on its own, so that one failing leaves nothing running.
        steps = [lambda pid=pid: processes.end_pid(pid) for pid in self.started_pids]
        steps += [lambda: self.client and self.client.stop(), lambda: self.peer and self.peer.stop(),
                  self.desktop.stop, self.port.close]
        for step in steps:
            try:
                step()
            except Exception as error:  # the next steps must run
                sys.stderr.write("clean-up: %r\n" % (error,))
        if self._passed():
            shutil.rmtree(self.folder, ignore_errors=True)
        else:
            sys.stderr.write("\nkept for a look: %s\n" % self.folder)

    def _passed(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return True
        return not any(test is self for test, _ in result.errors + result.failures)

    # The room and the programs

    def set_up_pc(self, name=PC, locked_at_start=True, settings=None):
        """Enrols the PC with the real Server program and sets it up with
        Setwell, then sets the test's port, "开机就锁定" and the given
        settings ({value name: int or text} under the client key); returns
        its data folder (put Programs.lst, language files … there)."""
        self.pc_dirs[name] = self.room.set_up_pc(name, locked_at_start=locked_at_start, settings=settings)
        return self.pc_dirs[name]

    def start_peer(self):
        """The peer in Server's place, with the keys of the Server that
        enrolled the PCs (set up a PC first)."""
        self.peer = ServerPeer(self.room.server_dir, self.port.port, self.folder)
        return self.peer

    def start_client(self, name=PC, path_first=None):
        """Starts the Client of a PC set up before (one with the default
        settings otherwise) on the desktop; returns once it said "ready".
        path_first: a folder searched before the PATH for the programs it
        calls (fakes of systemctl and the like)."""
        pc_dir = self.pc_dirs.get(name) or self.set_up_pc(name)
        env = None
        if path_first:
            env = self.desktop.env()
            env["PATH"] = path_first + os.pathsep + env.get("PATH", "")
        self.client = self.desktop.start_program("client-" + name,
                                                 [Programs.client, "--data-dir", pc_dir, "--name", name], env)
        self.wait_client("ready " + name)
        return self.client

    def pid_program(self, name):
        """A program for Programs.lst and the like: it writes its process id
        into a file and waits. Returns (its path, the pid file's path)."""
        path = os.path.join(self.folder, name)
        pid_file = path + ".pid"
        with open(path, "w") as f:
            f.write("#!/bin/sh\necho $$ > '%s'\nexec sleep 600\n" % pid_file)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        return path, pid_file

    def wait_started(self, pid_file, timeout=TIMEOUT):
        """The process id in a pid file once the program runs; the program
        is ended with the test."""
        pid = self._waiting(lambda: processes.wait_for_pid_file(pid_file, timeout))
        self.started_pids.append(pid)
        self.assertTrue(processes.pid_alive(pid), "process %d from %s is not running" % (pid, pid_file))
        return pid

    # Waiting, with a screenshot and the programs' output when it fails

    def wait_client(self, match, since=0, timeout=TIMEOUT):
        """A line of the Client's output ("locked", "unlocked", "mode net",
        "stopped"): equal text, compiled regular expression or function."""
        return self._waiting(lambda: self.client.wait_for(match, since, timeout))

    def wait_heard(self, text, name=PC, since=0, timeout=TIMEOUT):
        """A request or announcement the peer heard from the PC ("StartNow",
        "我在计费吗?", "down", "cton", "??", a compiled regular expression)."""
        return self._waiting(lambda: self.peer.wait_heard(name, text, since, timeout))

    def wait_reply(self, name=PC, since=0, timeout=TIMEOUT):
        """The lines after "VarNet" of the PC's next reply or message to
        Server (["命令：新消息!!", "text"], ["执行：返回状态!!", "锁定"])."""
        return self._waiting(lambda: self.peer.wait_reply(name, since, timeout))

    def find_window(self, title, timeout=TIMEOUT):
        """A visible window of the Client by its exact title (or a compiled
        regular expression)."""
        return self._waiting(lambda: self.desktop.find_window(title, self.client.pid, timeout))

    def find_menu(self, timeout=TIMEOUT):
        """A visible popup menu of the Client (the last one opened)."""
        return self._waiting(lambda: self.desktop.find_menu(self.client.pid, timeout))

    def wait_window_gone(self, window, timeout=TIMEOUT):
        return self._waiting(lambda: self.desktop.wait_window_gone(window, timeout))

    def _waiting(self, wait):
        try:
            return wait()
        except (TimeoutError, ChildProcessError) as error:
            failure = str(error)
        self.fail(self._report(failure))

    def _report(self, what):
        lines = [what]
        artifacts = Programs.artifacts or self.folder
        os.makedirs(artifacts, exist_ok=True)
        shot = self.desktop.screenshot(os.path.join(artifacts, self.id().split(".")[-1] + ".xwd"))
        if shot:
            lines.append("screen: " + shot)
        lines.append("windows: %r" % ([window for window in self.desktop.windows() if window[1]],))
        for process in (self.client, self.peer):
            if process is not None:
                lines.append("--- %s (%s)\n%s" % (process.name, process.log_path, process.output()))
        return "\n".join(lines)
