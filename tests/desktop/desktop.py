"""A virtual X display (Xvfb) with a window manager (openbox) and a system
tray (trayer), and its windows found by title and driven with xdotool, as a
customer's mouse and keyboard would.
"""

import os
import select
import subprocess
import sys
import time

from processes import TIMEOUT, Process, describe, guarded, matches, wait_until

SCREEN = (1024, 768)

# Asks libX11 whether a selection has an owner (no X library for Python is
# needed): prints "owned" or "free".
OWNER_PROBE = """
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
owner = x11.XGetSelectionOwner(display, x11.XInternAtom(display, sys.argv[1].encode(), 0))
x11.XCloseDisplay(display)
print("owned" if owner else "free")
"""


class Desktop:
    """A virtual X display with a window manager and a system tray."""

    def __init__(self, folder):
        self.folder = folder
        self.display = None
        self.auth = os.path.join(folder, "Xauthority")
        self._xvfb = None
        self._xvfb_log = None
        self._processes = []

    def env(self):
        """The environment of a program on this display, with a home and
        configuration of its own (autostart entries, caches) and no session
        bus, so that the tray is the XEmbed one."""
        env = dict(os.environ)
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            env.pop(variable, None)
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        for path in (home, runtime):
            os.makedirs(path, mode=0o700, exist_ok=True)
        env.update(
            DISPLAY=self.display,
            XAUTHORITY=self.auth,
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_RUNTIME_DIR=runtime,
            QT_QPA_PLATFORM="xcb",
            BRENVIK_BROADCAST="127.255.255.255",
            LANG="C.UTF-8",
        )
        return env

    def start(self):
        cookie = os.urandom(16).hex()
        # The server takes every cookie of its file, whatever display the
        # entry names; the programs look one up for the display's number.
        self._xauth("add", ":0", ".", cookie)
        self._xvfb_log = open(os.path.join(self.folder, "Xvfb.log"), "w")
        read_end, write_end = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                guarded(["Xvfb", "-displayfd", str(write_end), "-auth", self.auth,
                         "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"]),
                pass_fds=(write_end,),
                stdout=subprocess.DEVNULL,
                stderr=self._xvfb_log,
                start_new_session=True,
            )
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + TIMEOUT
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise TimeoutError("Xvfb did not say its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended: see Xvfb.log")
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()
        self._xauth("add", self.display, ".", cookie)
        env = self.env()
        wait_until(lambda: self._run("xdotool", "getdisplaygeometry", check=False) is not None, what="the display")

        self.start_program("openbox", ["openbox", "--sm-disable"], env)
        wait_until(lambda: self._wm_running(), what="openbox")
        self.start_program(
            "trayer",
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
             "--SetDockType", "true", "--transparent", "false", "--expand", "true"],
            env,
        )
        wait_until(lambda: self.selection_owned("_NET_SYSTEM_TRAY_S0"), what="the tray")
        return self

    def selection_owned(self, selection):
        """True when some window owns the X selection (the tray's
        "_NET_SYSTEM_TRAY_S0": then a tray icon has a host)."""
        return self._run(sys.executable, "-c", OWNER_PROBE, selection, check=False) == "owned\n"

    def _xauth(self, *args):
        subprocess.run(["xauth", "-q", "-f", self.auth] + list(args), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _wm_running(self):
        out = self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return out is not None and "window id" in out

    def _run(self, *argv, check=True):
        """Runs an X tool on this display; its output, or None when it fails
        (or raises with check)."""
        done = subprocess.run(list(argv), env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=TIMEOUT)
        if done.returncode != 0:
            if check:
                raise RuntimeError("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace")))
            return None
        return done.stdout.decode("utf-8", errors="replace")

    def start_program(self, name, argv, env=None, stdin=False):
        """A program on this display, ended with the desktop."""
        process = Process(name, argv, env or self.env(), self.folder, stdin)
        self._processes.append(process)
        return process

    def stop(self):
        """Ends what it started, last first, by process id."""
        for process in reversed(self._processes):
            process.stop()
        self._processes.clear()
        if self._xvfb is not None and self._xvfb.poll() is None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        self._xvfb = None
        if self._xvfb_log is not None:
            self._xvfb_log.close()
            self._xvfb_log = None

    # Windows

    def search(self, *criteria):
        """Window ids that xdotool search finds (empty when none)."""
        out = self._run("xdotool", "search", *criteria, check=False)
        return [int(word) for word in out.split()] if out else []

    def title(self, window):
        return (self._run("xdotool", "getwindowname", str(window), check=False) or "").rstrip("\n")

    def windows(self, pid=None, visible=True):
        """(id, title) of the windows, of one process when pid is given."""
        # xdotool joins its conditions with "or" unless told "--all".
        criteria = ["--all"]
        criteria += ["--onlyvisible"] if visible else []
        criteria += ["--pid", str(pid)] if pid else []
        return [(w, self.title(w)) for w in self.search(*criteria, "--name", "")]

    def windows_titled(self, title, pid=None):
        """The visible windows whose title is exactly title (or matches a
        compiled regular expression), of one process when pid is given."""
        return [window for window, text in self.windows(pid) if matches(title, text)]

    def find_window(self, title, pid=None, timeout=TIMEOUT):
        """The id of a visible window found by its title (as
        windows_titled); waits for it."""
        found = wait_until(lambda: self.windows_titled(title, pid), timeout, "a window %r" % (describe(title),))
        return found[0]

    def window_types(self, window):
        """The window's types as it declares them, without the prefix:
        ["DIALOG", "NORMAL"], ["POPUP_MENU"] (a menu), ["TOOLTIP"], …"""
        out = self._run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False) or ""
        if "=" not in out:
            return []
        return [atom.strip().replace("_NET_WM_WINDOW_TYPE_", "") for atom in out.split("=", 1)[1].split(",")]

    def is_menu(self, window):
        """A menu says so in its type, or (Qt's menus on X11) is an
        override-redirect window of type NORMAL: only tool tips are too,
        and they say so."""
        types = set(self.window_types(window))
        if {"POPUP_MENU", "DROPDOWN_MENU"} & types:
            return True
        if "TOOLTIP" in types:
            return False
        info = self._run("xwininfo", "-id", str(window), check=False) or ""
        return "Override Redirect State: yes" in info

    def find_menu(self, pid=None, timeout=TIMEOUT):
        """A visible popup menu (of one process when pid is given): the
        start menu, a submenu, a tray or context menu. Waits for one."""

        def menus():
            return [w for w, _ in self.windows(pid) if self.is_menu(w)]

        return wait_until(menus, timeout, "a popup menu")[-1]

    def wait_window_gone(self, window, timeout=TIMEOUT):
        wait_until(lambda: window not in self.search("--onlyvisible", "--name", ""), timeout,
                   "window %d to close" % window)

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        # xwininfo gives the window's own area; xdotool's position can be
        # the window manager's frame around it.
        out = self._run("xwininfo", "-id", str(window))
        values = {}
        for line in out.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                values[key.strip()] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))

    def click(self, window, x, y, button=1, double=False):
        """Clicks at (x, y) inside a window: pixels from its left and top
        edge, negative ones from its right and bottom edge."""
        left, top, width, height = self.geometry(window)
        px = left + (x if x >= 0 else width + x)
        py = top + (y if y >= 0 else height + y)
        self.click_at(px, py, button, double)

    def click_tray_icon(self, pid, button=1):
        """Clicks a program's icon in the tray (its small window inside the
        tray's panel), whatever covers the panel: the click is sent to the
        icon's window itself."""
        def icons():
            return [w for w, _ in self.windows(pid) if self.geometry(w)[2] <= 32 and self.geometry(w)[3] <= 32]

        icon = wait_until(icons, TIMEOUT, "a tray icon")[0]
        x, y, width, height = self.geometry(icon)
        # Clicks sent to a window carry no time: two at one place would be
        # taken for a double click, so each goes to the other corner.
        self._tray_clicks = getattr(self, "_tray_clicks", 0) + 1
        inset = 3 if self._tray_clicks % 2 else max(width, height) - 4
        self._run("xdotool", "mousemove", str(x + inset), str(y + inset))
        self._run("xdotool", "click", "--window", str(icon), str(button))

    def click_at(self, x, y, button=1, double=False):
        """Clicks at a point of the screen."""
        args = ["mousemove", "--sync", str(x), str(y), "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self._run("xdotool", *args, str(button))

    def key(self, *keys, window=None):
        """Presses keys (xdotool names: "Return", "Escape", "alt+p",
        "ctrl+Escape") as a keyboard would, after activating the window when
        one is given (else where the focus is)."""
        if window:
            self.activate(window)
        self._run("xdotool", "key", "--clearmodifiers", *keys)

    def type_text(self, text, window=None):
        """Types a text as a keyboard would (into the window when given)."""
        if window:
            self.activate(window)
        self._run("xdotool", "type", "--clearmodifiers", "--delay", "30", text)

    def activate(self, window):
        """Raises the window and gives it the focus, through the window
        manager (directly when that fails)."""
        if self._run("xdotool", "windowactivate", "--sync", str(window), check=False) is None:
            self._run("xdotool", "windowfocus", "--sync", str(window), check=False)

    def screenshot(self, path):
        """The whole screen as an X window dump (view it with "display" or
        convert it with "convert file.xwd file.png"); nothing on failure."""
        try:
            with open(path, "wb") as out:
                subprocess.run(["xwd", "-root", "-silent"], env=self.env(), stdout=out, stderr=subprocess.DEVNULL,
                               timeout=TIMEOUT, check=True)
            return path
        except (OSError, subprocess.SubprocessError):
            return None
