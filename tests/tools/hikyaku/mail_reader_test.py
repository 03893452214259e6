# SPDX-License-Identifier: MIT
"""The UTF-8 form as a real mail program shows it: the hikyaku program sends to aiosmtpd
on 127.0.0.1, the mail is put into a Maildir, and neomutt (in a tmux pane, read back with
capture-pane) must show the subject and sender in its index, the body in its pager and the
attachment's name in its attachment list, each exactly as given."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_under_test import WINDOWS, command  # noqa: E402
from smtp_peer import SmtpPeer  # noqa: E402

SUBJECT = "定期報告 テスト ①㈱髙﨑ⅰ"
SENDER = "髙﨑 太郎"
BODY_LINE = "本文の一行目：丸数字①と㈱、ﾊﾝｶｸｶﾅ"
ATTACHMENT = "報告書①㈱髙﨑.txt"
CONFIG = """set mbox_type=Maildir
set charset=utf-8
set send_charset=utf-8
set folder={folder}
set spoolfile={folder}
set index_format="%-40.40s | %-20.20n | %c"
set pager_index_lines=0
set markers=no
set sidebar_visible=no
set help=no
set mail_check=60
set timeout=1
set wait_key=no
auto_view text/plain
"""


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET] + list(args), capture_output=True, text=True)


SOCKET = "hikyaku-reader-%d" % os.getpid()


@unittest.skipIf(WINDOWS, "neomutt is a Linux program; the wire bytes are the same")
@unittest.skipUnless(shutil.which("neomutt") and shutil.which("tmux"), "neomutt and tmux needed")
class MailProgramReadsTheUtf8Form(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.addCleanup(tmux, "kill-server")

    def screen(self, wanted, timeout=10.0):
        """The pane's text once it shows `wanted` (or at the timeout)."""
        deadline = time.monotonic() + timeout
        text = ""
        while time.monotonic() < deadline:
            text = tmux("capture-pane", "-p", "-t", "reader").stdout
            if wanted in text:
                return text
            time.sleep(0.1)
        return text

    def test_subject_sender_body_and_attachment_name(self):
        with open(os.path.join(self.dir, ATTACHMENT), "wb") as f:
            f.write(b"data\n")
        with SmtpPeer() as peer:
            result = subprocess.run(command([
                "--server", "127.0.0.1", "--port", str(peer.port), "--from", "taro@example.jp",
                "--from-name", SENDER, "--to", "hanako@example.jp", "--subject", SUBJECT,
                "--body", BODY_LINE + "\n二行目", "--attach", ATTACHMENT, "--charset", "utf-8",
                "--no-gui", "--timeout", "20"]), cwd=self.dir, capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
            [mail] = peer.wait_for(1)
        maildir = os.path.join(self.dir, "Mail")
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(maildir, sub))
        with open(os.path.join(maildir, "new", "1.hikyaku"), "wb") as f:
            f.write(mail.raw)
        config = os.path.join(self.dir, "neomuttrc")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIG.format(folder=maildir))

        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color",
                   HOME=self.dir)
        started = subprocess.run(
            ["tmux", "-L", SOCKET, "-f", "/dev/null", "new-session", "-d", "-s", "reader",
             "-x", "160", "-y", "40", "neomutt", "-n", "-F", config, "-R", "-f", maildir],
            env=env, capture_output=True, text=True)
        self.assertEqual(started.returncode, 0, started.stderr)

        index = self.screen(SUBJECT)
        self.assertIn(SUBJECT, index)
        self.assertIn(SENDER, index)

        tmux("send-keys", "-t", "reader", "Enter")
        pager = self.screen(BODY_LINE)
        self.assertIn(BODY_LINE, pager)
        self.assertIn("二行目", pager)
        self.assertIn(SUBJECT, pager)  # the Subject header as the pager shows it

        tmux("send-keys", "-t", "reader", "v")
        attachments = self.screen(ATTACHMENT)
        self.assertIn(ATTACHMENT, attachments)


if __name__ == "__main__":
    unittest.main()
