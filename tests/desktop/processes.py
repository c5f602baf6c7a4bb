"""Programs started for the desktop tests, and waiting for them: their output
lines collected as they come, ends by process id only, and the kernel told
to end them should the harness die first.
"""

import os
import re
import shutil
import signal
import subprocess
import threading
import time

# Generous: the test machines are shared and slow at times.
TIMEOUT = float(os.environ.get("BRENVIK_DESKTOP_TIMEOUT", "30"))
POLL = 0.05


def wait_until(condition, timeout=TIMEOUT, what="condition"):
    """Polls until condition() gives a true value, and returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("waited %.0f s for %s" % (timeout, what))
        time.sleep(POLL)


def pid_alive(pid):
    """True while the process runs (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    # The state follows the command name in parentheses.
    return stat[stat.rfind(")") + 2] not in "ZX"


def wait_for_pid_file(path, timeout=TIMEOUT):
    """The process id written into a file by a started program, once the
    file holds one."""

    def read():
        try:
            with open(path) as f:
                text = f.read().strip()
        except OSError:
            return None
        return int(text) if text.isdigit() else None

    return wait_until(read, timeout, "a process id in " + path)


def end_pid(pid, timeout=10):
    """Ends a process that a program under test started (its id written to
    a file): SIGTERM, then SIGKILL. Only by its id."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        try:
            wait_until(lambda: not pid_alive(pid), timeout, "process %d to end" % pid)
            return
        except TimeoutError:
            continue


class Lines:
    """The output lines of a program, collected as they come."""

    def __init__(self):
        self._lines = []
        self._cond = threading.Condition()

    def append(self, line):
        with self._cond:
            self._lines.append(line)
            self._cond.notify_all()

    def snapshot(self):
        with self._cond:
            return list(self._lines)

    def mark(self):
        """A position: wait_for(…, since=mark) looks only at later lines."""
        with self._cond:
            return len(self._lines)

    def find(self, match, since=0):
        """The first line from since on that matches: equal to a text, found
        by a compiled regular expression, or accepted by a function."""
        for line in self.snapshot()[since:]:
            if matches(match, line):
                return line
        return None

    def wait_for(self, match, since=0, timeout=TIMEOUT, alive=None):
        """Waits for a matching line from since on and returns it; raises
        TimeoutError, or ChildProcessError when alive() turns false first."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for line in self._lines[since:]:
                    if matches(match, line):
                        return line
                if alive is not None and not alive():
                    raise ChildProcessError("ended before a line %r came" % (describe(match),))
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("waited %.0f s for a line %r" % (timeout, describe(match)))
                self._cond.wait(min(remaining, 0.5))


def matches(match, line):
    if isinstance(match, str):
        return line == match
    if isinstance(match, re.Pattern):
        return match.search(line) is not None
    return bool(match(line))


def describe(match):
    """A match for messages: the text, the pattern, or a function's
    "description" attribute (its name otherwise)."""
    if isinstance(match, re.Pattern):
        return match.pattern
    if callable(match):
        return getattr(match, "description", getattr(match, "__name__", repr(match)))
    return match


def guarded(argv):
    """The command line with the kernel told to end the program (SIGTERM)
    should this harness die without its clean-up (killed by ctest's
    timeout): setpriv sets that and becomes the program, same process id.
    The kernel ties this to the thread that starts the program: start
    programs from the test's own thread."""
    setpriv = shutil.which("setpriv")
    return [setpriv, "--pdeathsig", "TERM", "--"] + list(argv) if setpriv else list(argv)


class Process:
    """A started program whose standard output is collected line by line
    (and copied with its standard error to a log file)."""

    def __init__(self, name, argv, env, log_dir, stdin=False):
        self.name = name
        self.lines = Lines()
        self.log_path = os.path.join(log_dir, name + ".log")
        self._log = open(self.log_path, "w", encoding="utf-8")
        self.popen = subprocess.Popen(
            guarded(argv),
            env=env,
            stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=self._log,
            cwd=log_dir,
            start_new_session=True,
        )
        self.pid = self.popen.pid
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            line = raw.decode("utf-8", errors="replace").rstrip("\r\n")
            self._log.write("> " + line + "\n")
            self._log.flush()
            self.lines.append(line)

    def alive(self):
        return self.popen.poll() is None

    def mark(self):
        return self.lines.mark()

    def wait_for(self, match, since=0, timeout=TIMEOUT):
        """Waits for an output line (see Lines.wait_for); gives up early
        once the program has ended and all it wrote has been read."""
        return self.lines.wait_for(match, since, timeout, self._reader.is_alive)

    def write_line(self, text):
        self.popen.stdin.write((text + "\n").encode("utf-8"))
        self.popen.stdin.flush()

    def stop(self, timeout=10):
        """Asks it to end (SIGTERM), then kills it; by its process id only.
        Returns the exit code."""
        if self.popen.poll() is None:
            try:
                self.popen.send_signal(signal.SIGTERM)
                self.popen.wait(timeout)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self._reader.join(timeout=5)
        if self.popen.stdin:
            self.popen.stdin.close()
        self.popen.stdout.close()
        self._log.close()
        return self.popen.returncode

    def output(self, last=60):
        """The end of its log: standard error, and its output lines marked
        with "> "."""
        self._log.flush()
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return "".join(f.readlines()[-last:])
        except OSError:
            return ""
