"""The customer's desktop on a real X display, with the peer in Server's
place: programs started from the start menu as the session mode allows
(and seen running in /proc), a refused one, the internet rate asked for
during ordinary use ("cton", asked again when Server's answer is lost), the
bill so far ("??"), the history lines for Server ("上机记录"), the language
chosen in the tray, the card password ("cpas"), a message to the operator,
and paying and switching off ("down" before the power-off).
"""

import os
import stat
import time

from desktop_case import DESKTOP_TITLE, NOTICE_TITLE, PC, ClientDesktopTestCase

APP_TITLE = "网络管理客户端"
PASSWORD_TITLE = "修改会员卡密码"
SEND_TITLE = "发送消息"
SHUT_DOWN_TITLE = "关闭 Windows"


class StartMenuTest(ClientDesktopTestCase):
    def write_programs(self, pc_dir, records):
        """Programs.lst (GB18030) with no groups: (path, caption, type) at
        the top of the programs menu."""
        text = "OkOkOkOkThisEnd\r\n"
        for path, caption, kind in records:
            text += "程序\r\n%s\r\n%s\r\n%s\r\n" % (path, caption, kind)
        with open(os.path.join(pc_dir, "Programs.lst"), "wb") as f:
            f.write(text.encode("gb18030"))

    def open_start_menu(self):
        desktop = self.find_window(DESKTOP_TITLE)
        self.desktop.click(desktop, 30, -12)  # btnStart, at the left of the bottom panel
        return self.find_menu()

    def choose(self, *keys):
        """Opens the start menu and presses the entries' accelerator keys."""
        self.open_start_menu()
        for key in keys:
            self.desktop.key(key)

    def box_with_title(self, title):
        """The newest window with the title that is not the desktop itself."""
        desktop = self.find_window(DESKTOP_TITLE)

        def box():
            found = [w for w in self.desktop.windows_titled(title, self.client.pid) if w != desktop]
            return found[-1] if found else None

        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            window = box()
            if window:
                return window
            time.sleep(0.1)
        self._report("a box titled " + title)
        self.fail("no box titled " + title)

    def test_programs_run_as_the_session_mode_allows_and_the_internet_rate_is_asked_for(self):
        pc_dir = self.set_up_pc(locked_at_start=True, settings={"保存到服务器": 1})
        game, game_pid = self.pid_program("game")
        web, web_pid = self.pid_program("web")
        self.write_programs(pc_dir, [(game, "Game(&G)", "游戏"), (web, "Web(&W)", "网络")])
        peer = self.start_peer()
        peer.start_session(PC, "game")
        client = self.start_client()
        self.wait_client("mode game")

        # Ordinary use: the game runs, and Server hears of it.
        mark = peer.mark()
        self.choose("p", "g")
        self.wait_started(game_pid)
        self.wait_heard('上机记录使用"Game(&G)"', since=mark)

        # The internet entry asks first; Yes runs it and asks Server for the
        # internet rate, once more when Server's answer does not come.
        peer.ignore_next("cton")
        mark = peer.mark()
        self.choose("p", "w")
        question = self.box_with_title(APP_TITLE)
        self.desktop.key("Return", window=question)
        self.wait_started(web_pid)
        self.wait_client("mode nolim")
        self.wait_heard("cton", since=mark)
        first = peer.lines.snapshot()[mark:].index("heard %s cton" % PC)
        self.wait_heard("cton", since=mark + first + 1)
        notice = self.find_window(NOTICE_TITLE)
        self.desktop.key("Return", window=notice)
        self.wait_window_gone(notice)

        # Internet use: a game is refused and does not start.
        mark = client.mark()
        peer.start_session(PC, "net")
        self.wait_client("mode net", since=mark)
        os.remove(game_pid)
        self.choose("p", "g")
        refusal = self.box_with_title(APP_TITLE)
        self.desktop.key("Return", window=refusal)
        self.wait_window_gone(refusal)
        self.assertFalse(os.path.exists(game_pid))

        # The bill so far.
        mark = peer.mark()
        self.choose("m")
        self.wait_heard("??", since=mark)
        self.find_window(NOTICE_TITLE)

    def test_the_tray_switches_the_language_and_changes_the_card_password(self):
        pc_dir = self.set_up_pc(locked_at_start=False)
        with open(os.path.join(pc_dir, "English.ini"), "wb") as f:
            f.write("[NC]\r\nCyberCard=Cafe Client\r\nstartbtn=Start\r\n".encode("gb18030"))
        peer = self.start_peer()
        self.start_client()
        self.wait_heard("我在计费吗?")
        self.find_window(DESKTOP_TITLE)

        # The tray's last entry is the last language.
        self.desktop.click_tray_icon(self.client.pid)
        self.find_menu()
        self.desktop.key("Up", "Return")
        self.find_window("Cafe Client")
        with open(os.path.join(pc_dir, "registry.ini"), encoding="utf-8") as f:
            self.assertIn("English.ini", f.read())

        # The card password, from the tray: "cpas" old "~" new, and Server's notice.
        self.desktop.click_tray_icon(self.client.pid)
        self.find_menu()
        self.desktop.key("p")
        dialog = self.find_window(PASSWORD_TITLE)
        mark = peer.mark()
        self.desktop.type_text("old1", window=dialog)
        self.desktop.key("Tab")
        self.desktop.type_text("new2")
        self.desktop.key("Tab")
        self.desktop.type_text("new2")
        self.desktop.key("Return")
        self.wait_heard("cpasold1~new2", since=mark)
        self.find_window(NOTICE_TITLE)

    def test_a_message_reaches_the_operator(self):
        self.set_up_pc(locked_at_start=False)
        peer = self.start_peer()
        self.start_client()
        self.wait_heard("我在计费吗?")
        self.find_window(DESKTOP_TITLE)
        self.desktop.click_tray_icon(self.client.pid)
        self.find_menu()
        self.desktop.key("s")
        dialog = self.find_window(SEND_TITLE)
        # (xdotool types Latin letters reliably, Chinese ones not.)
        self.desktop.type_text("Water please", window=dialog)
        # The operator is the only recipient: tick its box, then "发送"
        # (back from the list, first in the tab order, to the next to last).
        self.desktop.click(dialog, 22, 45)
        mark = peer.mark()
        self.desktop.key("shift+Tab", "shift+Tab", "space")
        self.assertEqual(self.wait_reply(since=mark), ["命令：新消息!!", "Water please"])

    def test_paying_and_switching_off_sends_down_before_the_power_goes(self):
        pc_dir = self.set_up_pc(locked_at_start=True)
        # The system's power commands, faked: they write what they were asked.
        fakes = os.path.join(self.folder, "fake-bin")
        os.makedirs(fakes)
        calls = os.path.join(self.folder, "power-calls")
        for tool in ("systemctl", "loginctl"):
            path = os.path.join(fakes, tool)
            with open(path, "w") as f:
                f.write("#!/bin/sh\necho %s \"$@\" >> '%s'\n" % (tool, calls))
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        peer = self.start_peer()
        peer.start_session(PC, "game")
        client = self.start_client(path_first=fakes)
        self.wait_client("mode game")

        mark = peer.mark()
        self.choose("u")
        dialog = self.find_window(SHUT_DOWN_TITLE)
        # During a session the pay choice is taken; "是(&Y)" carries it out.
        self.desktop.key("alt+y", window=dialog)
        self.wait_heard("down", since=mark)
        self.wait_client("mode 没开始")
        deadline = time.monotonic() + 30
        while not os.path.exists(calls) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(calls) as f:
            self.assertEqual(f.read().split("\n")[0], "systemctl poweroff -i")
