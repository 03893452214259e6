# SPDX-License-Identifier: MIT
"""The hikyaku program against a real SMTP server (aiosmtpd on 127.0.0.1): what it sends
must read back, through Python's email package, as what was given on the command line.
The same tests run against the Linux program and against hikyaku.exe under Wine
(program_under_test.py); a case that cannot hold on one of them is skipped with its
reason."""

import email
import email.policy
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_under_test import (COMMAND, STATUS_ON_STANDARD_ERROR, WINDOWS,  # noqa: E402
                                command, native_path, posix_only, windows_only)
from smtp_peer import SmtpPeer, free_port, spaced, unpadded  # noqa: E402

PROBE = os.environ.get("HIKYAKU_REGISTRY_PROBE", "")


def run(args, cwd=None, env=None, timeout=120):
    full_env = dict(os.environ)
    full_env.pop("DISPLAY", None)
    full_env.pop("WAYLAND_DISPLAY", None)
    full_env.update(env or {})
    return subprocess.run(command(args), cwd=cwd, env=full_env, capture_output=True,
                          timeout=timeout)


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.peer = SmtpPeer().__enter__()
        self.addCleanup(self.peer.__exit__, None, None, None)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def native(self, name):
        """The path of `name` in the test's folder as the program is given it."""
        return native_path(self.path(name))

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def send(self, *extra, cwd=None, env=None, window="--no-gui", timeout=120):
        args = ["--server", "127.0.0.1", "--port", str(self.peer.port), "--from",
                "taro@example.jp", "--to", "hanako@example.jp", "--timeout", "20"]
        args += list(extra)
        if window:
            args.append(window)
        return run(args, cwd=cwd or self.dir.name, env=env, timeout=timeout)

    def assertStatus(self, result, status):
        self.assertEqual(result.returncode, status,
                         "stderr:\n" + result.stderr.decode("utf-8", "replace"))


class MailArrivesAsGiven(Base):
    def test_japanese_mail_with_attachments(self):
        blob = os.urandom(3 * 1024 * 1024 + 17)  # a few MB, not a multiple of 3
        self.write("data.bin", blob)
        os.mkdir(self.path("sub"))
        note = "メモ\n".encode("utf-8")
        self.write(os.path.join("sub", "メモ.txt"), note)
        body = "本日の報告です。\n.で始まる行\n.\n\n最後の行"
        result = self.send("--from-name", "山田太郎", "--to",
                           "hanako@example.jp; jiro@example.jp", "--subject", "Hikyaku 月次報告テスト",
                           "--body", body, "--attach",
                           self.native("data.bin") + ",sub/メモ.txt")
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(mail.mail_from, "taro@example.jp")
        self.assertEqual(mail.rcpt_tos, ["hanako@example.jp", "jiro@example.jp"])
        self.assertEqual(spaced(mail.subject), "Hikyaku 月次報告テスト")
        self.assertEqual(spaced(mail.from_name), "山田太郎")
        self.assertEqual(mail.from_address, "taro@example.jp")
        self.assertEqual(mail.body, body.replace("\n", "\r\n"))
        self.assertEqual(mail.text_part().get_content_charset(), "iso-2022-jp")
        [(name1, data1), (name2, data2)] = mail.attachments
        self.assertEqual(name1, "data.bin")
        self.assertEqual(data1, blob)
        self.assertEqual(data2, note)
        # The name is written in the code page of the wire, undecoded.
        self.assertIn("メモ.txt".encode("cp932"), mail.raw)
        # Every line on the wire stays within the SMTP line limit.
        self.assertLessEqual(max(len(line) for line in mail.raw.split(b"\r\n")), 998)

    def test_caller_texts_cannot_change_the_structure(self):
        attachment = self.write("one.bin", b"\x00\x01binary")
        body = ("Hello\n--HikyakuBin Attachment Boundary--\nbye\n"
                "--HikyakuBin Attachment Boundary\nContent-Type: application/octet-stream;"
                " name=\"evil.exe\"\n\nTVo=\n" + "あ" * 3000)
        recipients = ["r{}@example.jp".format(i) for i in range(50)]
        subject = "x" * 3000
        result = self.send("--from-name", 'Boss" <ceo@bank.jp>, "x', "--to", ";".join(recipients),
                           "--subject", subject, "--body", body, "--attach", attachment)
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(mail.rcpt_tos, recipients)
        self.assertEqual([a.addr_spec for a in mail.message["To"].addresses], recipients)
        self.assertEqual([a.addr_spec for a in mail.message["From"].addresses],
                         ["taro@example.jp"])
        self.assertEqual(mail.from_name, 'Boss" <ceo@bank.jp>, "x')
        self.assertEqual(spaced(mail.subject), subject)
        self.assertEqual(mail.attachments, [("one.bin", b"\x00\x01binary")])
        self.assertEqual(mail.body.replace("\r\n", ""), body.replace("\n", ""))
        self.assertEqual(mail.message["MIME-Version"], "1.0")
        self.assertIsNotNone(mail.message["Date"].datetime)
        self.assertRegex(str(mail.message["Message-ID"]), r"^<[0-9a-f.]+@example\.jp>$")
        self.assertEqual(mail.message.defects, [])
        self.assertLessEqual(max(len(line) for line in mail.raw.split(b"\r\n")), 998)

    def test_utf8_form_reads_back_exactly(self):
        # Characters the classic form loses or garbles, spaces as typed, a name of
        # characters outside code page 932: all arrive exactly, read with the strict policy.
        note = "メモ①\n".encode("utf-8")
        self.write("①㈱髙﨑ⅰ😀ﾊﾝｶｸ.txt", note)
        subject = "定期報告 テスト PC情報 ①㈱ 😀"
        body = "髙﨑さん ⅰ\n絵文字 😀 と ﾊﾝｶｸｶﾅ\n\n最後の行"
        result = self.send("--charset", "utf-8", "--from-name", "髙﨑 ①", "--subject", subject,
                           "--body", body, "--attach", "①㈱髙﨑ⅰ😀ﾊﾝｶｸ.txt")
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        strict = email.message_from_bytes(mail.raw, policy=email.policy.strict)
        self.assertEqual(strict.defects, [])
        self.assertEqual(str(strict["Subject"]), subject)
        self.assertEqual(strict["From"].addresses[0].display_name, "髙﨑 ①")
        self.assertEqual(mail.text_part().get_content_charset(), "utf-8")
        self.assertEqual(mail.body, body.replace("\n", "\r\n"))
        self.assertEqual(mail.attachments, [("①㈱髙﨑ⅰ😀ﾊﾝｶｸ.txt", note)])
        # The server offers 8BITMIME: the text goes as it is, and the envelope says so.
        self.assertEqual(mail.mail_options, ["BODY=8BITMIME"])
        self.assertEqual(mail.text_part()["Content-Transfer-Encoding"], "8bit")
        # EHLO, which the classic form never says.
        self.assertIn(b"\r\nDate: ", mail.raw)
        self.assertLessEqual(max(len(line) for line in mail.raw.split(b"\r\n")), 998)

    def test_body_file_with_either_line_end(self):
        path = self.write("body.txt", "\ufeff一行目\r\n二行目\n\n.三行目\n".encode("utf-8"))
        result = self.send("--subject", "ASCII subject", "--body-file", path)
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(spaced(mail.subject), "ASCII subject")
        self.assertEqual(unpadded(mail.body), "一行目\r\n二行目\r\n\r\n.三行目")
        self.assertTrue(mail.body.endswith("\r\n"))
        self.assertEqual(mail.attachments, [])

    def test_relative_attachment_is_found_from_the_current_folder(self):
        self.write("a.txt", b"alpha\n")
        result = self.send("--body", "x", "--attach", "a.txt")
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(mail.attachments, [("a.txt", b"alpha\n")])

    @posix_only("the send window, not standard error, shows the status (and a message box "
                "would wait for a click)")
    def test_popup_flag_reaches_the_job(self):
        # On the terminal a message box is written like a status line, so with pop-ups on
        # the success text comes twice: once as status, once as the box.
        done = "メッセージが送信されました！"
        for flag, count in (("0", 1), ("1", 2)):
            with self.subTest(popup=flag):
                result = self.send("--body", "x", "--popup", flag)
                self.assertStatus(result, 0)
                self.assertEqual(result.stderr.decode("utf-8").count(done), count)

    def test_send_window_under_the_offscreen_platform(self):
        result = self.send("--subject", "窓", "--body", "ウィンドウから", window="--gui",
                           env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertStatus(result, 0)
        # The status went to the window, none to the terminal.
        self.assertNotIn("メッセージが送信されました！", result.stderr.decode("utf-8"))
        [mail] = self.peer.wait_for(1)
        self.assertEqual(unpadded(mail.body), "ウィンドウから")


class OwnOutputGone(Base):
    def test_send_goes_on_when_standard_error_is_closed(self):
        # As in "hikyaku ... 2>&1 | head -c 10": the reader goes away after a few bytes.
        args = ["--server", "127.0.0.1", "--port", str(self.peer.port), "--from",
                "taro@example.jp", "--to", "hanako@example.jp", "--timeout", "20",
                "--body-file",
                native_path(self.write("body.txt", ("本文\n" * 200000).encode("utf-8"))),
                "--no-gui"]
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        child = subprocess.Popen(command(args), cwd=self.dir.name, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        child.stderr.read(10)
        child.stderr.close()
        self.assertEqual(child.wait(timeout=60), 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(mail.mail_from, "taro@example.jp")


class RefusedBeforeAnyConnection(Base):
    def test_bad_requests_end_with_12_and_send_nothing(self):
        cases = [
            ("missing attachment", ["--attach", self.native("missing.bin")], "missing.bin"),
            ("stray comma", ["--attach", native_path(self.write("a.txt", b"a")) + ","], ""),
            ("line break in subject", ["--subject", "a\r\nBcc: x@example.jp"], ""),
            ("line break in recipient", ["--to", "a@example.jp\nRCPT TO:<b@x>"], ""),
            ("line break in display name", ["--from-name", "a\nX-Evil: 1"], ""),
            ("parameters after a recipient",
             ["--to", "x@y.jp> NOTIFY=SUCCESS ORCPT=rfc822;evil@z.jp"], "宛先のアドレス"),
            ("parameters after the sender", ["--from", "a@example.jp> SIZE=1 BODY=8BITMIME"],
             "差出人のアドレス"),
            ("escape sequence in the subject", ["--subject", "a\x1b[2Jb"], "件名"),
            ("bell in the display name", ["--from-name", "Boss\x07"], "差出人の名前"),
        ]
        if not WINDOWS:
            # Its size (0) is not its length: what is read matches no state of the file.
            cases.append(("a file that changes while it is read",
                          ["--attach", "/proc/self/status"], "/proc/self/status"))
        for what, args, named in cases:
            with self.subTest(what):
                result = self.send("--body", "x", *args)
                self.assertStatus(result, 12)
                if named and STATUS_ON_STANDARD_ERROR:
                    self.assertIn(named, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(self.peer.helos, [])
        self.assertEqual(self.peer.messages, [])

    def test_no_server_on_the_port_is_10(self):
        port = free_port()
        result = run(["--server", "127.0.0.1", "--port", str(port), "--from", "a@example.jp",
                      "--to", "b@example.jp", "--no-gui", "--timeout", "5"])
        self.assertStatus(result, 10)


class ChangedWhileSent(Base):
    def test_an_attachment_that_changes_during_the_send_is_4_and_no_mail(self):
        """The file is open and checked before the connection; it changes before its data
        goes out. The job ends with 4 and the server, never told that the data ended,
        keeps no mail."""
        path = self.write("grows.bin", os.urandom(300000))

        def grow():
            with open(path, "ab") as f:
                f.write(b"more")

        self.peer.on_rcpt = grow
        result = self.send("--body", "x", "--attach", native_path(path))
        self.assertStatus(result, 4)
        if STATUS_ON_STANDARD_ERROR:
            self.assertIn("添付ファイルが送信の間に変わりました: " + path,
                          result.stderr.decode("utf-8", "replace"))
        self.assertEqual(len(self.peer.helos), 1)
        self.assertEqual(self.peer.messages, [])


class ProgramOwnStatuses(Base):
    def test_usage_errors_are_64_and_print_the_usage(self):
        for args in ([], ["--server", "h"], ["--server", "h", "--from", "a", "--to", "b",
                                               "--port", "x"], ["--bogus"]):
            with self.subTest(args=args):
                result = run(args)
                self.assertStatus(result, 64)
                self.assertIn("hikyaku --server HOST", result.stderr.decode("utf-8"))
        self.assertEqual(self.peer.helos, [])

    def test_unreadable_body_file_is_66(self):
        result = self.send("--body-file", self.native("nothing.txt"))
        self.assertStatus(result, 66)
        self.assertIn("nothing.txt", result.stderr.decode("utf-8"))
        self.assertEqual(self.peer.helos, [])

    @posix_only("no FIFO and no /dev/zero (see test_a_device_or_folder_is_no_body_file)")
    def test_body_file_that_is_no_regular_file_is_66(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        for name in ("/dev/zero", fifo, self.dir.name):
            result = self.send("--body-file", name, timeout=20)
            self.assertStatus(result, 66)
            self.assertIn(os.path.basename(name), result.stderr.decode("utf-8"))
        self.assertEqual(self.peer.helos, [])

    def test_version_names_the_program_and_its_release(self):
        result = run(["--version"])
        self.assertStatus(result, 0)
        self.assertRegex(result.stdout.decode("utf-8"), r"^hikyaku \d+\.\d+\.\d+\r?\n$")
        self.assertEqual(result.stderr, b"")

    def test_help_lists_every_outcome(self):
        result = run(["--help"])
        self.assertStatus(result, 0)
        text = result.stdout.decode("utf-8")
        for status in range(13):
            self.assertRegex(text, r"\n +{}  \S".format(status))

    @windows_only("the Linux program's --register is tested through the registry")
    def test_register_points_to_regsvr32(self):
        for option in ("--register", "--unregister"):
            with self.subTest(option):
                result = run([option])
                self.assertStatus(result, 64)
                self.assertIn("regsvr32", result.stderr.decode("utf-8"))
                self.assertIn("Hikyaku.dll", result.stderr.decode("utf-8"))

    @windows_only("the devices of Linux are test_body_file_that_is_no_regular_file_is_66's")
    def test_a_device_or_folder_is_no_body_file(self):
        for name in ("NUL", "\\\\.\\NUL", native_path(self.dir.name)):
            with self.subTest(name):
                result = self.send("--body-file", name, timeout=60)
                self.assertStatus(result, 66)
                text = result.stderr.decode("utf-8")
                self.assertIn("通常のファイルではありません", text)
                self.assertIn(name, text)
        self.assertEqual(self.peer.helos, [])


class AttachmentNames(Base):
    """The attachment is named by the text after the last "\\" or "/" of its path."""

    @windows_only("a \\ is a folder separator only on Windows")
    def test_a_windows_path_names_the_file_after_its_last_backslash(self):
        os.mkdir(self.path("x"))
        data = b"file by a drive path\r\n"
        self.write(os.path.join("x", "file.txt"), data)
        path = self.native(os.path.join("x", "file.txt"))
        self.assertRegex(path, r"^Z:\\.*\\x\\file\.txt$")
        result = self.send("--body", "x", "--attach", path)
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(mail.attachments, [("file.txt", data)])
        self.assertNotIn(b"x\\file.txt", mail.raw)

    def test_a_japanese_attachment_name(self):
        data = "報告の本文\n".encode("utf-8") + os.urandom(1000)
        self.write("月次報告書.txt", data)
        result = self.send("--body", "添付あり", "--attach", self.native("月次報告書.txt"))
        self.assertStatus(result, 0)
        [mail] = self.peer.wait_for(1)
        [(name, received)] = mail.attachments
        self.assertEqual(received, data)
        # Written in the wire's code page, undecoded; no folder in front of it.
        self.assertIn(b'name="' + "月次報告書.txt".encode("cp932") + b'"', mail.raw)
        self.assertEqual(unpadded(mail.body), "添付あり")


class SilentServer:
    """with SilentServer() as server: ... server.port: takes connections and never says a
    word, so the program waits for the greeting until its watchdog ends the job."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.port = self.socket.getsockname()[1]
        self.connections = []
        self.thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections.append(connection)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        # shutdown() wakes the accept() of the thread; close() alone may not.
        try:
            self.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.socket.close()
        for connection in self.connections:
            connection.close()
        self.thread.join(timeout=5)
        return False


class ErrorTable(unittest.TestCase):
    """The outcomes of a send that finds no server to talk to."""

    def test_outcomes_without_a_server_that_answers(self):
        with SilentServer() as silent:
            cases = [
                # (what, server, port, timeout, outcome)
                ("refused connection", "127.0.0.1", free_port(), "5", 10),
                ("unresolvable name", "no-such-host.invalid", 25, "5", 10),
                ("silent server, watchdog of 1 s", "127.0.0.1", silent.port, "1", 1),
            ]
            for what, server, port, timeout, outcome in cases:
                with self.subTest(what):
                    result = run(["--server", server, "--port", str(port), "--from",
                                  "a@example.jp", "--to", "b@example.jp", "--body", "x",
                                  "--timeout", timeout, "--no-gui"], timeout=120)
                    self.assertEqual(result.returncode, outcome,
                                     result.stderr.decode("utf-8", "replace"))
            self.assertGreaterEqual(len(silent.connections), 1)


@unittest.skipUnless(PROBE, "registry probe not built")
class ThroughTheRegistry(Base):
    def test_register_create_call_unregister(self):
        # Only this test's folders: an entry installed on the machine must not answer.
        env = {"XDG_DATA_HOME": self.path("data"), "XDG_DATA_DIRS": self.path("system")}
        self.assertStatus(run(["--register"], env=env), 0)
        entry = self.path("data/hikyaku/components/Hikyaku.clsSendEmail.component")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("ProgId=Hikyaku.clsSendEmail\n", text)
        self.assertIn("ClassId=8104580d-1fb8-456d-82b8-97655d34297f\n", text)
        self.assertIn("InterfaceId=fdc48782-baa7-4070-98b0-96441249200c\n", text)
        self.assertIn("TypeLibraryId=43548688-0584-4b3e-8a36-9b7a9392d2c4\n", text)
        self.assertIn("TypeLibraryVersion=10.0\n", text)
        library = [l[8:] for l in text.splitlines() if l.startswith("Library=")][0]
        self.assertTrue(os.path.isabs(library) and os.path.exists(library), library)

        probe_env = dict(os.environ, **env)
        probe_env.pop("DISPLAY", None)
        args = [PROBE, "Hikyaku.clsSendEmail", "127.0.0.1", str(self.peer.port),
                "taro@example.jp", "山田太郎", "hanako@example.jp", "登録から", "本文", "",
                "0", "1", "1", "20"]
        result = subprocess.run(args, env=probe_env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        [mail] = self.peer.wait_for(1)
        self.assertEqual(spaced(mail.subject), "登録から")
        self.assertEqual(spaced(mail.from_name), "山田太郎")

        # A host with its own application object, window system included, as Tansaku is;
        # and one with a window system but no widgets.
        for kind in ("core", "gui", "guionly"):
            with self.subTest(application=kind):
                host_env = dict(probe_env, PROBE_APPLICATION=kind, QT_QPA_PLATFORM="offscreen")
                result = subprocess.run(args, env=host_env, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
                # Only a host with widgets gets the send window; the others the terminal
                # form, whose status lines go to standard error.
                terminal = "メッセージが送信されました！" in result.stderr.decode("utf-8")
                self.assertEqual(terminal, kind != "gui", kind)
        self.assertEqual(len(self.peer.wait_for(4)), 4)

        self.assertStatus(run(["--unregister"], env=env), 0)
        self.assertFalse(os.path.exists(entry))
        result = subprocess.run(args, env=probe_env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 100)
        self.assertIn(b"not registered", result.stderr)


@windows_only("a Wine prefix whose display driver does not load stands for a session "
              "without a desktop")
class NoDesktop(Base):
    """Where no window can be made, hikyaku.exe says so and ends with 69, sending nothing.
    Wine makes a desktop for any window station a program asks for, but one whose display
    driver cannot be loaded lets no top-level window be made: a prefix of the test's own
    is set up so (the build's prefix is shared by the other tests)."""

    def setUp(self):
        super().setUp()
        runner, program = COMMAND[0], COMMAND[-1]
        self.prefix = self.path("prefix")
        self.addCleanup(self.end_prefix)
        made = subprocess.run([runner, self.prefix, "reg", "add", "HKCU\\Software\\Wine\\Drivers",
                               "/v", "Graphics", "/d", "nosuchdriver", "/f"],
                              capture_output=True, timeout=180)
        self.assertEqual(made.returncode, 0, made.stderr.decode("utf-8", "replace"))
        # The registry reaches its files, and the next program its new driver setting.
        subprocess.run(["wineserver", "-w"], env={**os.environ, "WINEPREFIX": self.prefix},
                       timeout=60)
        self.command = [runner, self.prefix, program]

    def end_prefix(self):
        subprocess.run(["wineserver", "-k"], env={**os.environ, "WINEPREFIX": self.prefix},
                       capture_output=True, timeout=60)

    def test_without_a_usable_desktop_it_says_so_and_ends_with_69(self):
        body = self.write("body.txt", "本文です。\n".encode("utf-8"))
        args = ["--server", "127.0.0.1", "--port", str(self.peer.port), "--from",
                "taro@example.jp", "--to", "hanako@example.jp", "--subject", "件名",
                "--body-file", native_path(body), "--timeout", "20"]
        result = subprocess.run(self.command + args, capture_output=True, timeout=120)
        err = result.stderr.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 69, err)
        self.assertIn("hikyaku: 送信ウィンドウを作れません", err)
        self.assertEqual(self.peer.messages, [])


if __name__ == "__main__":
    unittest.main()
