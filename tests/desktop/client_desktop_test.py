"""brenvik-client on a real X desktop, with the peer in Server's place: how it
starts (locked or not, as set), announces itself and asks for its session,
opens and closes for Server's sessions, takes a member's log-on from the
keyboard on its lock screen, and shows Server's notices and messages.
"""

import re

from desktop_case import (DESKTOP_TITLE, INBOX_TITLE, LOCK_SCREEN_TITLE, NOTICE_TITLE, PC, SCREEN,
                          ClientDesktopTestCase)


class ClientDesktopTest(ClientDesktopTestCase):
    def test_starts_locked_announces_itself_and_follows_sessions(self):
        self.set_up_pc(locked_at_start=True)
        peer = self.start_peer()
        client = self.start_client()
        self.wait_client("locked")
        lock_screen = self.find_window(LOCK_SCREEN_TITLE)
        # Its lock screen covers the whole screen.
        self.assertEqual(self.desktop.geometry(lock_screen)[2:], SCREEN)

        # It asked the time first, then announced itself and asked for its session.
        self.wait_heard("StartNow")
        self.wait_heard("我在计费吗?")
        heard = [line for line in peer.lines.snapshot() if line.startswith(("time ", "heard "))]
        self.assertEqual(heard[0], "time " + PC)

        mark = client.mark()
        peer.start_session(PC, "net")
        self.wait_client("unlocked", since=mark)
        self.wait_client("mode net", since=mark)
        self.wait_window_gone(lock_screen)
        self.find_window(DESKTOP_TITLE)

        mark = client.mark()
        peer.end_session(PC)
        self.wait_client("locked", since=mark)
        self.wait_client("mode 没开始", since=mark)
        self.find_window(LOCK_SCREEN_TITLE)

    def test_starts_unlocked_when_so_set_and_shows_a_notice_in_a_box(self):
        self.set_up_pc(locked_at_start=False)
        self.start_peer()
        self.start_client()
        self.wait_heard("我在计费吗?")
        self.assertIsNone(self.client.lines.find("locked"))
        self.find_window(DESKTOP_TITLE)
        self.assertEqual(self.desktop.windows_titled(LOCK_SCREEN_TITLE, self.client.pid), [])

        self.peer.notice(PC, "请到服务台来一下")
        box = self.find_window(NOTICE_TITLE)
        self.assertIn("DIALOG", self.desktop.window_types(box))
        self.desktop.key("Return", window=box)
        self.wait_window_gone(box)

        # A message from the operator opens the inbox.
        self.peer.message(PC, "您的饮料到了")
        self.find_window(INBOX_TITLE)

    def test_a_member_logs_on_at_the_lock_screen_with_the_keyboard(self):
        self.set_up_pc(locked_at_start=True)
        peer = self.start_peer()
        self.start_client()
        self.wait_client("locked")
        self.wait_heard("我在计费吗?")
        lock_screen = self.find_window(LOCK_SCREEN_TITLE)
        # The card number field has the focus; the password field is next.
        mark = peer.mark()
        self.desktop.type_text("C001", window=lock_screen)
        self.desktop.key("Tab")
        self.desktop.type_text("secret")
        self.desktop.key("Return")
        self.wait_heard(re.compile(r"^up[123]C001~secret$"), since=mark)

    def test_a_session_running_at_start_is_taken_up_again(self):
        self.set_up_pc(locked_at_start=True)
        peer = self.start_peer()
        # Server's session is running when the PC starts: its answer to
        # "我在计费吗?" opens the PC.
        peer.start_session(PC, "game")
        client = self.start_client()
        # It locked at its start, as set, and opened on Server's answer.
        self.wait_client("unlocked")
        self.wait_client("mode game")
        lines = client.lines.snapshot()
        self.assertIn("locked", lines)
        self.assertLess(lines.index("locked"), lines.index("unlocked"))
        self.find_window(DESKTOP_TITLE)

    def test_a_program_server_runs_is_started_on_the_pc(self):
        self.set_up_pc(locked_at_start=False)
        peer = self.start_peer()
        self.start_client()
        self.wait_heard("我在计费吗?")
        program, pid_file = self.pid_program("game")
        peer.command(PC, ["cmd", program])
        self.wait_started(pid_file)
