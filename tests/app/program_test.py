# SPDX-License-Identifier: MIT
"""The built tansaku program from a terminal: --report, --json, --send to a real SMTP
server (aiosmtpd on 127.0.0.1), the program without a display, a bad option, and a send
when the mail component cannot be found."""

import json
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                                "hikyaku"))
from smtp_peer import SmtpPeer  # noqa: E402
from tls_peer import PASSWORD, USER, TlsPeer, make_authority, make_server_certificate  # noqa

PROGRAM = os.environ["TANSAKU_PROGRAM"]
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "tansaku-report.schema.json")

# Lines whose values move between two runs (uptime, memory in use, free space).
MOVING = ("稼動時間：", "使用中のメモリ：", "物理メモリ：", "ページファイル：", "仮想メモリ：",
          "  Free Space:", "  Total Space:")


def steady(text):
    return [line for line in text.split("\r\n") if not line.startswith(MOVING)]


class ProgramRun(unittest.TestCase):
    """Runs the program in a folder of the test's own, with no display and no user's
    registration or settings."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        # No registration of this user or this machine takes part.
        self.env["XDG_DATA_HOME"] = self.path("data")
        self.env["XDG_DATA_DIRS"] = self.path("shared")
        self.env["XDG_CONFIG_HOME"] = self.path("config")
        self.env["LC_ALL"] = "C.UTF-8"

    def path(self, *names):
        return os.path.join(self.dir.name, *names)

    def run_program(self, *args, program=PROGRAM, cwd=None):
        return subprocess.run([program, *args], cwd=cwd or self.dir.name, env=self.env,
                              capture_output=True, timeout=120)

    def assertStatus(self, result, status):
        self.assertEqual(result.returncode, status,
                         "stderr:\n" + result.stderr.decode("utf-8", "replace"))



class Program(ProgramRun):
    def report(self):
        result = self.run_program("--report")
        self.assertStatus(result, 0)
        return result.stdout.decode("utf-8")

    def test_report_is_the_mailed_text(self):
        result = self.run_program("--report")
        self.assertStatus(result, 0)
        self.assertEqual(result.stderr, b"")
        text = result.stdout.decode("utf-8")
        self.assertTrue(text.startswith("[システム情報]\r\nコンピュータ名："), text[:80])
        self.assertNotIn("\x00", text)
        self.assertEqual(text.count("\n"), text.count("\r\n"))  # CR LF line ends only
        self.assertTrue(text.endswith("\r\n"))
        for head in ("\r\n\r\n[ネットワーク情報]\r\n", "\r\n\r\n[起動情報]\r\n",
                     "\r\n\r\n[ドライブ情報]\r\n"):
            self.assertIn(head, text)
        drives = text.split("[ドライブ情報]\r\n", 1)[1]
        self.assertTrue(drives.startswith("Disk /"), drives[:40])
        self.assertEqual(len(text.split("[ドライブ情報]")[0].split("\r\n")), 42)

    def run_in_chroot(self, args, with_proc):
        """The program in a root of its own, as after `chroot` into a bare system: /usr
        and the program's tree bound in, nothing mounted at "/" in sight, /proc mounted
        or not. None when this machine lets nobody make a mount namespace."""
        tree = os.path.dirname(os.path.dirname(os.path.abspath(PROGRAM)))
        root = self.path("root")
        script = "\n".join([
            "set -e",
            'R="$1"; T="$2"; shift 2',
            'mkdir -p "$R/usr" "$R/proc" "$R/tmp" "$R$T"',
            'for d in bin lib lib64 sbin; do [ -e "/$d" ] && ln -s "usr/$d" "$R/$d"; done',
            'mount --bind /usr "$R/usr"',
            'mount --bind "$T" "$R$T"',
            '[ -n "$WITH_PROC" ] && mount -t proc proc "$R/proc"',
            'chroot "$R" "$@"',  # a child of the shell, not the namespace's first process
        ])
        env = dict(self.env)
        if with_proc:
            env["WITH_PROC"] = "1"
        command = ["sh", "-c", script, "chroot", root, tree, PROGRAM, *args]
        # As root a mount namespace is enough; otherwise one inside a user namespace.
        prefix = ["unshare", "--mount", "--pid", "--fork"]
        if os.geteuid() != 0:
            prefix[1:1] = ["--user", "--map-root-user"]
        if not shutil.which("unshare") or subprocess.run(
                prefix + ["true"], capture_output=True).returncode != 0:
            return None
        return subprocess.run(prefix + command, env=env, capture_output=True, timeout=120)

    def test_in_a_chroot_the_root_file_system_is_a_drive(self):
        for with_proc in (False, True):
            with self.subTest(with_proc=with_proc):
                if not with_proc and "ASAN_OPTIONS" in os.environ:
                    # The sanitizers read their options and the threads from /proc.
                    continue
                shutil.rmtree(self.path("root"), ignore_errors=True)
                result = self.run_in_chroot(["--report"], with_proc)
                if result is None:
                    self.skipTest("no mount namespace can be made here")
                self.assertStatus(result, 0)
                drives = result.stdout.decode("utf-8").split("[ドライブ情報]\r\n", 1)[1]
                self.assertTrue(drives.startswith("Disk /\r\n"), drives[:40])
                lines = drives.split("\r\n")
                self.assertRegex(lines[4], r"^  Total Space: [0-9,.]+(MB|KB)$")
                self.assertNotEqual(lines[2], "  File System: -")
                shutil.rmtree(self.path("root"), ignore_errors=True)
                result = self.run_in_chroot(["--json"], with_proc)
                self.assertStatus(result, 0)
                data = json.loads(result.stdout.decode("utf-8"))
                self.assertEqual(data["Drives"][0]["Root"], "/")
                self.assertGreater(data["Drives"][0]["TotalBytes"], 0)

    def test_a_long_temporary_directory_is_shown_whole(self):
        folder = self.path("一時フォルダ", "x" * 80)
        os.makedirs(folder)
        self.env["TMPDIR"] = folder
        self.assertIn("Temporaryディレクトリ：" + folder + "/\r\n", self.report())

    def test_json_holds_the_same_values(self):
        result = self.run_program("--json")
        self.assertStatus(result, 0)
        data = json.loads(result.stdout.decode("utf-8"))
        report = self.report()
        self.assertIn("コンピュータ名：" + data["ComputerName"] + "\r\n", report)
        self.assertIn("ユーザ名：" + data["UserName"] + "\r\n", report)
        self.assertEqual(len(data), 46)  # the version, 35 texts, 9 figures, the drives
        self.assertEqual(data["SchemaVersion"], 1)
        # The figures are those of the texts beside them.
        self.assertEqual(data["ProcessorCount"], int(data["Processors"]))
        self.assertEqual(data["TotalPhysBytes"],
                         int(data["TotalPhys"].removesuffix("KB").replace(",", "")) * 1024)
        self.assertIsInstance(data["Drives"], list)
        self.assertGreaterEqual(len(data["Drives"]), 1)
        for drive in data["Drives"]:
            self.assertEqual(set(drive), {"Root", "Type", "VolumeName", "FileSystem",
                                          "TotalBytes", "FreeBytes"})
            self.assertIsInstance(drive["TotalBytes"], int)
            self.assertIsInstance(drive["FreeBytes"], int)
            self.assertIn("Disk " + drive["Root"] + "\r\n", report)

    def test_json_matches_the_shipped_schema(self):
        import jsonschema
        with open(SCHEMA, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        result = self.run_program("--json")
        self.assertStatus(result, 0)
        data = json.loads(result.stdout.decode("utf-8"))
        jsonschema.Draft202012Validator(schema).validate(data)
        # The schema names every key the program writes, and each one's meaning.
        self.assertEqual(set(schema["required"]) | {"Date", "From", "Message-ID"},
                         set(schema["properties"]))
        for name, entry in schema["properties"].items():
            self.assertTrue(entry.get("description"), name)
        # An undocumented key or a text where a number belongs is refused.
        for bad in ({**data, "Extra": ""}, {**data, "UptimeSeconds": "12"},
                    {**data, "SchemaVersion": 2}):
            with self.assertRaises(jsonschema.ValidationError):
                jsonschema.validate(bad, schema, cls=jsonschema.Draft202012Validator)

    def test_send_mails_the_report_with_the_saved_settings(self):
        with SmtpPeer() as peer:
            os.mkdir(self.path("work"))
            settings = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                        "From=taro@example.jp\r\nTo=hanako@example.jp; jiro@example.jp\r\n"
                        "Subject=PC情報\r\n").format(peer.port)
            with open(self.path("work", "my.ini"), "wb") as f:
                f.write(settings.encode("cp932"))
            # A relative name is taken from the folder the program was started in.
            result = self.run_program("--send", "--settings", "my.ini", cwd=self.path("work"))
            self.assertStatus(result, 0)
            self.assertEqual(result.stdout, b"")
            # The status lines are the window's Japanese texts: UTF-8 on the terminal, never
            # the ISO-2022-JP bytes of the wire (nor those with their escapes lost).
            status = result.stderr.decode("utf-8")
            for wire in ("\x1b", "$B", "(B", "?$"):
                self.assertNotIn(wire, status)
            self.assertIn("メール送信: メッセージが送信されました！", status.splitlines())
            [mail] = peer.wait_for(1)
        self.assertEqual(mail.mail_from, "taro@example.jp")
        self.assertEqual(mail.rcpt_tos, ["hanako@example.jp", "jiro@example.jp"])
        # The mail component sets a Japanese run off from the ASCII before it by a space.
        self.assertEqual(mail.subject.replace(" ", ""), "PC情報")
        self.assertEqual(steady(mail.body.rstrip("\r\n")), steady(self.report().rstrip("\r\n")))

    def test_without_a_display_the_report_and_one_line_on_how_to_open_the_window(self):
        report = steady(self.report())
        # No display at all, and a display named that nobody answers.
        for display in (None, ":64999"):
            if display:
                self.env["DISPLAY"] = display
            result = self.run_program()
            self.assertStatus(result, 0)
            self.assertEqual(steady(result.stdout.decode("utf-8")), report)
            lines = result.stderr.decode("utf-8").splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("DISPLAY", lines[0])
            if display:  # named, tried, silent: said so, not "no display"
                self.assertTrue(lines[0].startswith(
                    "tansaku: DISPLAY=:64999 のディスプレイが応答しないため"), lines[0])
            else:
                self.assertTrue(lines[0].startswith("tansaku: ディスプレイがないため"), lines[0])

    def test_the_terminal_faces_map_no_gui_library(self):
        # The window is a module of its own: a report loads neither Qt Gui nor Widgets.
        self.env["LD_DEBUG"] = "files"
        for args in (["--report"], ["--json"], ["--help"]):
            result = self.run_program(*args)
            self.assertStatus(result, 0)
            loaded = result.stderr.decode("utf-8", "replace")
            self.assertIn("libQt6Core.so", loaded)
            for library in ("libQt6Gui.so", "libQt6Widgets.so", "libtansaku-window.so",
                            "libsecret-1.so"):
                self.assertNotIn(library, loaded, args)
        # Nor the print client, where no print service is configured; the objects the
        # loader initialises are the ones mapped (a refused look for one is not).
        self.env["PRINTER"] = "label-printer"
        for args in (["--report"], ["--json"]):
            result = self.run_program(*args)
            self.assertStatus(result, 0)
            initialised = [line for line in result.stderr.decode("utf-8", "replace").splitlines()
                           if "calling init: " in line]
            self.assertTrue(any("libQt6Core.so" in line for line in initialised))
            unused = ["libQt6DBus.so", "libcups.so", "libgnutls.so", "libavahi-client.so",
                      "libkrb5.so"]
            # The bus library only where there is a system bus to ask.
            if not os.path.exists("/run/dbus/system_bus_socket") and \
                    not os.environ.get("DBUS_SYSTEM_BUS_ADDRESS"):
                unused.append("libdbus-1.so")
            for library in unused:
                self.assertFalse(any(library in line for line in initialised), (args, library))

    def test_the_printer_is_the_same_without_the_print_client(self):
        # The print client library (libcups) is loaded only when a print service may
        # answer; a program that cannot load it at all names no printer, as before.
        peer = subprocess.Popen(["/usr/bin/python3", os.environ["IPP_PEER"], "--default",
                                 "office-laser", "office-laser"], stdout=subprocess.PIPE)
        self.addCleanup(peer.wait)
        self.addCleanup(peer.kill)
        port = int(peer.stdout.readline())
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        try:
            socket.create_connection(("localhost", 631), timeout=1).close()
            machine_service = True
        except OSError:
            machine_service = os.path.exists("/run/cups/cups.sock")
        for name in ("LPDEST", "PRINTER", "CUPS_SERVER", "CUPS_SERVERROOT", "IPP_PORT"):
            self.env.pop(name, None)
        self.env["HOME"] = self.path("home")
        os.makedirs(self.env["HOME"])
        # (case, environment, the printer, the printer without the library, library loaded)
        rows = [
            ("a server that answers", {"CUPS_SERVER": "127.0.0.1:%d" % port},
             "office-laser", "", True),
            ("a server that is gone", {"CUPS_SERVER": "127.0.0.1:%d" % closed}, "", "", True),
            ("the user's own choice", {"PRINTER": "label-printer"},
             "label-printer", "label-printer", False),
        ]
        if not machine_service:
            rows.append(("nothing configured, no local service", {}, "", "", False))
        base = dict(self.env)
        for case, extra, printer, hidden_printer, loads in rows:
            with self.subTest(case):
                for hidden in (False, True):
                    self.env = dict(base, **extra, LD_DEBUG="files")
                    if hidden:
                        self.env["LD_PRELOAD"] = os.environ["HIDE_PRINT_CLIENT"]
                        self.env["ASAN_OPTIONS"] = ":".join(
                            filter(None, [base.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
                    result = self.run_program("--json")
                    self.assertStatus(result, 0)
                    values = json.loads(result.stdout.decode("utf-8"))
                    self.assertEqual(values["DefaultPrinter"],
                                     hidden_printer if hidden else printer, hidden)
                    initialised = any("calling init: " in line and "libcups.so" in line
                                      for line in result.stderr.decode("utf-8", "replace")
                                      .splitlines())
                    self.assertEqual(initialised, loads and not hidden, hidden)

    def test_without_the_window_module_the_report_and_why(self):
        # A copy of the program with no library folder beside it, on a display.
        report = steady(self.report())
        os.makedirs(self.path("alone", "bin"))
        alone = self.path("alone", "bin", "tansaku")
        shutil.copy(PROGRAM, alone)
        self.env["QT_QPA_PLATFORM"] = "offscreen"
        result = self.run_program(program=alone)
        self.assertStatus(result, 0)
        self.assertEqual(steady(result.stdout.decode("utf-8")), report)
        lines = result.stderr.decode("utf-8").splitlines()
        self.assertEqual(lines, ["tansaku: ウィンドウの部品（libtansaku-window.so）を読み込めません。"
                                 "レポートを書きました。"])

    def test_bad_option_gives_usage_and_64(self):
        for args in (["--bogus"], ["--settings"], ["--report", "--send"], ["report"]):
            result = self.run_program(*args)
            self.assertStatus(result, 64)
            self.assertEqual(result.stdout, b"")
            self.assertIn("使い方: tansaku", result.stderr.decode("utf-8"))

    def test_help_and_version(self):
        result = self.run_program("--help")
        self.assertStatus(result, 0)
        self.assertIn("--report", result.stdout.decode("utf-8"))
        result = self.run_program("--version")
        self.assertStatus(result, 0)
        self.assertTrue(result.stdout.decode("utf-8").startswith("Tansaku "))

    def secure_settings(self, port, security="starttls", extra=""):
        settings = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                    "From=taro@example.jp\r\nTo=hanako@example.jp\r\nSubject=PC\r\n"
                    "SmtpSecurity={}\r\nSmtpUser={}\r\n{}").format(port, security, USER, extra)
        with open(self.path("secure.ini"), "wb") as f:
            f.write(settings.encode("cp932"))
        # No secret store to ask (no session bus), and no terminal (a session of its own).
        for name in ("DBUS_SESSION_BUS_ADDRESS", "TANSAKU_SMTP_PASSWORD", "CREDENTIALS_DIRECTORY"):
            self.env.pop(name, None)
        self.env["XDG_RUNTIME_DIR"] = self.path("no-runtime")

    def run_detached(self, *args):
        return subprocess.run([PROGRAM, *args], cwd=self.dir.name, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                              start_new_session=True)

    def test_send_with_a_login_and_no_password_to_be_had_sends_nothing(self):
        # A listener that notes any connection at all.
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.setblocking(False)
            self.secure_settings(listener.getsockname()[1])
            result = self.run_detached("--send", "--settings", "secure.ini")
            self.assertStatus(result, 1)
            self.assertIn("TANSAKU_SMTP_PASSWORD", result.stderr.decode("utf-8"))
            with self.assertRaises(BlockingIOError, msg="the program connected"):
                listener.accept()

    def test_send_takes_the_password_from_the_environment_and_never_shows_it(self):
        secret = "hiraku-goma-42"
        with SmtpPeer() as peer:
            closed = peer.port
        # Nothing listens there now: the send goes ahead (a failed connection, 10),
        # so the password was found, and it shows nowhere.
        self.secure_settings(closed)
        self.env["TANSAKU_SMTP_PASSWORD"] = secret
        result = self.run_detached("--send", "--settings", "secure.ini")
        self.assertNotIn(result.returncode, (0, 1, 64, 69),
                         result.stderr.decode("utf-8", "replace"))
        self.assertNotIn(secret.encode(), result.stderr)
        self.assertNotIn(secret.encode(), result.stdout)

    def test_send_asks_on_the_terminal_without_echo(self):
        secret = "hiraku-goma-42"
        with SmtpPeer() as peer:
            closed = peer.port
        self.secure_settings(closed)
        pid, terminal = pty.fork()
        if pid == 0:  # the child: the program with the pty as its controlling terminal
            os.chdir(self.dir.name)
            os.execve(PROGRAM, [PROGRAM, "--send", "--settings", "secure.ini"], self.env)
        seen = b""
        try:
            deadline = time.monotonic() + 60
            while "パスワード".encode() not in seen and time.monotonic() < deadline:
                if select.select([terminal], [], [], 1)[0]:
                    seen += os.read(terminal, 4096)
            self.assertIn("taro (127.0.0.1) のパスワード".encode(), seen)
            os.write(terminal, (secret + "\n").encode())
            while True:
                if not select.select([terminal], [], [], 60)[0]:
                    break
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:  # the program has ended and closed the terminal
                    break
                if not chunk:
                    break
                seen += chunk
        finally:
            _, status = os.waitpid(pid, 0)
            os.close(terminal)
        self.assertNotIn(secret.encode(), seen)  # never echoed, never printed
        # The password was taken: the send went ahead (and found nobody listening).
        self.assertTrue(os.WIFEXITED(status))
        self.assertNotIn(os.WEXITSTATUS(status), (0, 1, 64, 69), seen.decode("utf-8", "replace"))

    def test_send_over_a_secure_connection_with_a_login(self):
        os.mkdir(self.path("certs"))
        authority = make_authority(self.path("certs"), "test-ca")
        server = make_server_certificate(self.path("certs"), "server", authority,
                                         ["DNS:localhost", "IP:127.0.0.1"])
        rows = [  # name, server mode, SmtpSecurity, password, outcome
            ("submission with STARTTLS and login", "starttls", "starttls", PASSWORD, 0),
            ("TLS from the first byte", "tls", "tls", PASSWORD, 0),
            ("a wrong password", "starttls", "starttls", "wrong", 14),
            ("a login without encryption is refused before connecting", "starttls", "none",
             PASSWORD, 12),
        ]
        for name, mode, security, password, outcome in rows:
            with self.subTest(name), TlsPeer(mode, server, login=True) as peer:
                self.secure_settings(peer.port, security,
                                     "SmtpCAFile={}\r\n".format(authority[0]))
                self.env["TANSAKU_SMTP_PASSWORD"] = password
                result = self.run_detached("--send", "--settings", "secure.ini")
                self.assertStatus(result, outcome)
                self.assertNotIn(PASSWORD.encode("utf-8"), result.stderr + result.stdout)
                if outcome == 0:
                    [mail] = peer.messages
                    self.assertEqual(peer.logins, [USER.encode()])
                    self.assertTrue(mail.body.startswith("[システム情報]"), mail.body[:40])
                else:
                    self.assertEqual(peer.messages, [])

    def test_send_without_settings_names_the_file_and_the_empty_keys(self):
        ini = self.path("mail.ini")
        rows = [  # name, file contents (None: no file), what the line names
            ("no settings file", None, "（ありません）の [Tansaku] で SmtpServer、SmtpPort、From、To が空"),
            ("only the server", "[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort=25\r\n",
             " の [Tansaku] で From、To が空"),
            ("a blank recipient", "[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort=25\r\n"
             "From=taro@example.jp\r\nTo=  \r\n", " の [Tansaku] で To が空"),
        ]
        for name, contents, named in rows:
            with self.subTest(name), socket.socket() as listener:
                if os.path.exists(ini):
                    os.remove(ini)
                if contents is not None:
                    with open(ini, "wb") as f:
                        f.write(contents.encode("cp932"))
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                listener.setblocking(False)
                result = self.run_detached("--send", "--settings", ini)
                self.assertStatus(result, 12)
                [line] = result.stderr.decode("utf-8").splitlines()
                self.assertEqual(line, "tansaku: 設定ファイル " + ini + named + "のため、送信しませんでした。"
                                 "設定ダイアログで保存するか、--settings で別の設定ファイルを指定してください。")
                with self.assertRaises(BlockingIOError, msg="the program connected"):
                    listener.accept()

    def test_send_to_a_server_that_never_answers_says_it_timed_out(self):
        # The kernel takes the connection; nobody ever greets.
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            settings = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                        "From=taro@example.jp\r\nTo=hanako@example.jp\r\nSubject=PC\r\n"
                        ).format(listener.getsockname()[1])
            with open(self.path("silent.ini"), "wb") as f:
                f.write(settings.encode("cp932"))
            result = self.run_detached("--send", "--settings", "silent.ini")
        self.assertStatus(result, 1)
        lines = result.stderr.decode("utf-8").splitlines()
        self.assertEqual(lines[-1], "メール送信: タイムアウトが発生しました！", lines)

    def test_send_takes_the_password_from_the_service_credential(self):
        os.mkdir(self.path("certs"))
        authority = make_authority(self.path("certs"), "test-ca")
        server = make_server_certificate(self.path("certs"), "server", authority,
                                         ["DNS:localhost", "IP:127.0.0.1"])
        rows = [  # name, what the credential folder holds as smtp-password, outcome
            ("the password with its line end", (PASSWORD + "\n").encode(), 0),
            ("the password without a line end", PASSWORD.encode(), 0),
            ("a wrong password", b"wrong\n", 14),
            ("no such credential: the other sources, none here", None, 1),
            ("a credential that cannot be read: said, then the other sources", "folder", 1),
        ]
        for number, (name, content, outcome) in enumerate(rows):
            with self.subTest(name), TlsPeer("starttls", server, login=True) as peer:
                self.secure_settings(peer.port, "starttls",
                                     "SmtpCAFile={}\r\n".format(authority[0]))
                credentials = self.path("credentials-{}".format(number))
                os.mkdir(credentials)
                if content == "folder":
                    os.mkdir(os.path.join(credentials, "smtp-password"))
                elif content is not None:
                    with open(os.path.join(credentials, "smtp-password"), "wb") as f:
                        f.write(content)
                self.env["CREDENTIALS_DIRECTORY"] = credentials
                result = self.run_detached("--send", "--settings", "secure.ini")
                self.assertStatus(result, outcome)
                stderr = result.stderr.decode("utf-8")
                self.assertNotIn(PASSWORD, stderr + result.stdout.decode("utf-8"))
                self.assertEqual("smtp-password を読めません" in stderr, content == "folder")
                if outcome == 0:
                    self.assertEqual(peer.logins, [USER.encode()])
                    self.assertEqual(len(peer.messages), 1)
                else:
                    self.assertEqual(peer.messages, [])

    def test_send_without_the_component_says_so(self):
        # A copy of the program with no library beside it and no registration.
        os.makedirs(self.path("alone", "bin"))
        alone = self.path("alone", "bin", "tansaku")
        shutil.copy(PROGRAM, alone)
        result = self.run_program("--send", program=alone)
        self.assertStatus(result, 69)
        self.assertIn("Hikyaku.clsSendEmail", result.stderr.decode("utf-8"))


# テスト in code page 932: a folder name a Japanese archive unpacks, not UTF-8.
SHIFT_JIS_FOLDER = b"\x83e\x83X\x83g"


class SettingsFile(ProgramRun):
    """Which settings file the program reads, and files other programs wrote."""

    def portable_copy(self):
        """The program and its library in a folder with a Shift-JIS name; the program's
        path (bytes)."""
        root = os.path.join(os.fsencode(self.dir.name), SHIFT_JIS_FOLDER)
        os.makedirs(os.path.join(root, b"bin"))
        program = os.path.join(root, b"bin", b"tansaku")
        shutil.copy(os.fsencode(PROGRAM), program)
        build = os.path.dirname(os.path.dirname(os.fsencode(PROGRAM)))
        os.symlink(os.path.join(build, b"lib"), os.path.join(root, b"lib"))
        return program

    @staticmethod
    def settings(port, subject="PC情報", server="127.0.0.1", sender="taro@example.jp"):
        return ("[Tansaku]\r\nSmtpServer={}\r\nSmtpPort={}\r\nFrom={}\r\n"
                "To=hanako@example.jp\r\nSubject={}\r\n").format(server, port, sender, subject)

    def test_a_fifo_or_a_folder_as_the_settings_file_reads_as_empty(self):
        os.mkfifo(self.path("fifo.ini"))
        os.mkdir(self.path("folder.ini"))
        for name in ("fifo.ini", "folder.ini"):
            result = self.run_program("--report", "--settings", name)
            self.assertStatus(result, 0)
            self.assertEqual(result.stderr.decode("utf-8"),
                             "tansaku: 設定ファイル " + self.path(name) +
                             " は通常のファイルではないため、読みませんでした。設定は空です。\n")
            self.assertTrue(result.stdout.decode("utf-8").startswith("[システム情報]"))

    def test_a_copy_in_a_shift_jis_folder_reads_its_notepad_file(self):
        program = self.portable_copy()
        with SmtpPeer() as peer:
            # Notepad's UTF-8: a byte-order mark, Japanese in UTF-8, quotes round a value.
            text = self.settings(peer.port, subject="月次報告", sender="'taro@example.jp'")
            with open(os.path.join(os.path.dirname(program), b"Tansaku.ini"), "wb") as f:
                f.write(b"\xef\xbb\xbf" + text.encode("utf-8"))
            result = self.run_program("--send", program=program)
            self.assertStatus(result, 0)
            [mail] = peer.wait_for(1)
        self.assertEqual(mail.subject.replace(" ", ""), "月次報告")
        self.assertEqual(mail.mail_from, "taro@example.jp")

    def test_settings_named_by_a_path_that_is_not_utf8(self):
        folder = os.path.join(os.fsencode(self.dir.name), SHIFT_JIS_FOLDER)
        os.mkdir(folder)
        with SmtpPeer() as peer:
            with open(os.path.join(folder, b"my.ini"), "wb") as f:
                f.write(self.settings(peer.port, subject="sjis").encode("cp932"))
            result = subprocess.run([os.fsencode(PROGRAM), b"--send", b"--settings",
                                     os.path.join(SHIFT_JIS_FOLDER, b"my.ini")],
                                    cwd=self.dir.name, env=self.env, capture_output=True,
                                    timeout=120)
            self.assertStatus(result, 0)
            [mail] = peer.wait_for(1)
        self.assertEqual(mail.subject, "sjis")

    def test_the_users_file_unless_one_is_beside_the_program(self):
        program = self.portable_copy()
        beside = os.path.join(os.path.dirname(program), b"Tansaku.ini")
        os.makedirs(self.path("config", "tansaku"))
        with SmtpPeer() as peer:
            # The value ends at the NUL, as the profile reader has it.
            with open(self.path("config", "tansaku", "Tansaku.ini"), "wb") as f:
                f.write(self.settings(peer.port, subject="user", server="127.0.0.1\0junk")
                        .encode("cp932"))
            self.assertStatus(self.run_program("--send", program=program), 0)
            with open(beside, "wb") as f:
                f.write(self.settings(peer.port, subject="beside").encode("cp932"))
            self.assertStatus(self.run_program("--send", program=program), 0)
            mails = peer.wait_for(2)
        self.assertEqual([mail.subject for mail in mails], ["user", "beside"])

    def test_a_port_past_65535_is_refused_and_nothing_sent(self):
        with SmtpPeer() as peer:
            wrapped = 65536 + peer.port  # its low 16 bits are the peer's port
            with open(self.path("my.ini"), "wb") as f:
                f.write(self.settings(wrapped).encode("cp932"))
            result = self.run_program("--send", "--settings", "my.ini")
            self.assertStatus(result, 12)
            self.assertIn("ポート番号「{}」は使えません。1～65535 の番号を指定してください。"
                          .format(wrapped), result.stderr.decode("utf-8"))
            time.sleep(0.3)
            self.assertEqual(peer.helos, [])
            self.assertEqual(peer.messages, [])


if __name__ == "__main__":
    unittest.main()
