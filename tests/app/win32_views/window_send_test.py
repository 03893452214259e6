# SPDX-License-Identifier: MIT
"""Tansaku.exe's main window under Wine, used as its user would: window_send_driver.exe
(another process) types the five mail boxes, clicks "送信(&S)", answers any message box
and closes the window. The send goes through Hikyaku.dll registered with regsvr32 (the
class the window creates with CoCreateInstance) to a real SMTP server, aiosmtpd on
127.0.0.1; the mail that arrives is read back as a mail client would.

Environment (set by ctest): TANSAKU_WINE_RUN, TANSAKU_WINEPREFIX, TANSAKU_PROGRAM,
TANSAKU_HIKYAKU_DLL, TANSAKU_DRIVER."""

import os
import subprocess
import tempfile
import unittest

# The terminal face's tests (tests/app/win32): the report's lines that move between runs.
from program_win32_test import steady, win_path

WINE_RUN = os.environ.get("TANSAKU_WINE_RUN", "")
PREFIX = os.environ.get("TANSAKU_WINEPREFIX", "")
PROGRAM = os.environ.get("TANSAKU_PROGRAM", "")
DLL = os.environ.get("TANSAKU_HIKYAKU_DLL", "")
DRIVER = os.environ.get("TANSAKU_DRIVER", "")

SENT = "PC情報のメール送信を完了しました。"
NOT_SENT = "PC情報のメール送信に失敗しました。"


def wine(*args, cwd=None, timeout=240):
    done = subprocess.run([WINE_RUN, PREFIX, *args], capture_output=True, cwd=cwd,
                          timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


@unittest.skipUnless(PROGRAM and WINE_RUN and DLL and DRIVER, "Tansaku.exe is not built")
class WindowSend(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        status, out, err = wine("regsvr32", "/s", win_path(DLL))
        self.assertEqual(status, 0, "regsvr32 /s failed: " + err)
        self.addCleanup(wine, "regsvr32", "/u", "/s", win_path(DLL))
        # Settings that would go nowhere: what the user types into the boxes must be sent.
        self.ini = os.path.join(self.tmp.name, "Tansaku.ini")
        with open(self.ini, "wb") as f:
            f.write("[Tansaku]\r\nSmtpServer=mail.invalid\r\nSmtpPort=1\r\n"
                    "From=old@example.jp\r\nTo=old@example.jp\r\nSubject=古い件名\r\n"
                    .encode("cp932"))

    def use_window(self, server, port, to, sender, subject):
        """The driver's lines, as {"box": [...], "status": ..., "exit": ...}."""
        status, out, err = wine(DRIVER, win_path(PROGRAM), win_path(self.ini), server,
                                str(port), to, sender, subject, cwd=self.tmp.name)
        lines = out.decode("utf-8").splitlines()
        self.assertEqual(status, 0, "\n".join(lines) + "\n" + err)
        seen = {"box": []}
        for line in lines:
            key, _, value = line.partition(": ")
            if key == "box":
                seen["box"].append(value)
            else:
                seen[key] = value
        return seen

    def report(self):
        out = os.path.join(self.tmp.name, "report.txt")
        status, _, err = wine("cmd", "/c", win_path(PROGRAM) + " --report > " + win_path(out))
        self.assertEqual(status, 0, err)
        with open(out, "rb") as f:
            return f.read().decode("utf-8")

    def test_the_typed_boxes_send_the_shown_report(self):
        from smtp_peer import SmtpPeer
        with SmtpPeer() as peer:
            # Blanks around the typed texts, as a paste leaves them: the window trims them.
            seen = self.use_window(" 127.0.0.1 ", peer.port, "hanako@example.jp; jiro@example.jp",
                                   "taro@example.jp ", "PC情報 ３月分")
            [mail] = peer.wait_for(1)
        # The mail component's own box says it went (the window asks for it), then the
        # window's status bar.
        self.assertEqual(seen["box"], ["メール送信: メッセージが送信されました！"])
        self.assertEqual(seen["status"], SENT)
        self.assertEqual(seen["exit"], "0")
        self.assertEqual(mail.mail_from, "taro@example.jp")
        self.assertEqual(mail.rcpt_tos, ["hanako@example.jp", "jiro@example.jp"])
        self.assertEqual(mail.from_address, "taro@example.jp")
        self.assertEqual([a.username + "@" + a.domain for a in mail.message["To"].addresses],
                         ["hanako@example.jp", "jiro@example.jp"])
        # Each run of Japanese is its own encoded word with blanks about it, which a reader
        # shows as they fall: the characters are what counts here.
        self.assertEqual(mail.subject.replace(" ", ""), "PC情報３月分")
        # The mail is Japanese as mail clients expect it: ISO-2022-JP, 7-bit.
        self.assertEqual(mail.message.get_content_charset(), "iso-2022-jp")
        self.assertRegex(mail.raw.split(b"\r\n\r\n", 1)[0].decode("ascii"),
                         r"(?im)^Subject:.*=\?ISO-2022-JP\?B\?")
        self.assertTrue(all(byte < 0x80 for byte in mail.raw))
        body = mail.body
        self.assertTrue(body.startswith("[システム情報]\r\nコンピュータ名："), body[:60])
        # The window's text is the program's report of this machine.
        self.assertEqual(steady(body.rstrip("\r\n")), steady(self.report().rstrip("\r\n")))

    def test_a_server_that_does_not_answer_says_so_and_sends_nothing(self):
        from smtp_peer import SmtpPeer, free_port
        with SmtpPeer() as peer:
            closed = free_port()
            seen = self.use_window("127.0.0.1", closed, "hanako@example.jp", "taro@example.jp",
                                   "PC情報")
            self.assertEqual(peer.messages, [])
        self.assertEqual(seen["status"], NOT_SENT)
        self.assertEqual(seen["exit"], "0")
        # The mail component's box says why; the window's status bar that nothing went.
        self.assertEqual(seen["box"], ["メール送信: 接続できませんでした！"])


if __name__ == "__main__":
    unittest.main()
