# SPDX-License-Identifier: MIT
"""Tansaku.exe from a console, under Wine: the report and its JSON form checked against what
Wine itself answers (its environment, its registry's folders, Linux's /proc beneath it), the
send through Hikyaku.dll registered with regsvr32 to a real SMTP server (aiosmtpd on
127.0.0.1), the reason when the class cannot be created, and the exit statuses.

Environment (set by ctest): TANSAKU_WINE_RUN, TANSAKU_WINEPREFIX, TANSAKU_PROGRAM,
TANSAKU_HIKYAKU_DLL (empty while the real DLL is not built), TANSAKU_SCHEMA."""

import json
import os
import pty
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest

WINE_RUN = os.environ.get("TANSAKU_WINE_RUN", "")
PREFIX = os.environ.get("TANSAKU_WINEPREFIX", "")
PROGRAM = os.environ.get("TANSAKU_PROGRAM", "")
DLL = os.environ.get("TANSAKU_HIKYAKU_DLL", "")
SCHEMA = os.environ.get("TANSAKU_SCHEMA", "")

FAILURE = "メール送信コンポーネント (Hikyaku.clsSendEmail) を作成できません。"
# Lines whose values move between two runs (uptime, memory in use, free space).
MOVING = ("稼動時間：", "使用中のメモリ：", "物理メモリ：", "ページファイル：", "仮想メモリ：",
          "  Free Space:", "  Total Space:")


def steady(text):
    return [line for line in text.split("\r\n") if not line.startswith(MOVING)]


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def own_lines(err):
    """Standard error without Wine's own notes ("wine: ...") and the runner's status line."""
    return [line for line in err.splitlines()
            if not line.startswith(("wine:", "wine-run:")) and line.strip()]


def wine(*args, cwd=None, env=None, timeout=180):
    """(exit status, standard output as bytes, standard error as text) of a Windows program.
    wine-run.sh hands standard output back with Unix line ends: the program's own bytes are
    read from a file it writes instead (see run_program)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    done = subprocess.run([WINE_RUN, PREFIX, *args], capture_output=True, cwd=cwd,
                          env=full_env, timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def wine_text(*args):
    status, out, _ = wine(*args)
    return out.decode("utf-8", "replace").strip()


def regsvr32(*args):
    return wine("regsvr32", *args)


_japanese_locale = None


def japanese_locale():
    """The environment of a Japanese PC for Wine: Wine takes the code pages from the Unix
    locale, and ja_JP gives 932 (the console's too). Built here with localedef, as the
    machine may have none; None when it cannot be built."""
    global _japanese_locale
    if _japanese_locale is None:
        folder = tempfile.mkdtemp(prefix="tansaku-locale-")
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                        os.path.join(folder, "ja_JP.UTF-8")], capture_output=True)
        _japanese_locale = ({"LOCPATH": folder, "LC_ALL": "ja_JP.UTF-8"}
                            if os.path.isdir(os.path.join(folder, "ja_JP.UTF-8")) else {})
    return _japanese_locale or None


def on_a_terminal(program, *args, env, cwd=None, answer=None):
    """(status, what a terminal shows) of a Windows program started on a pseudo-terminal:
    Wine gives it a console there, whose output reaches the terminal in the Unix locale's
    encoding. `answer` (prompt, line): the line typed once the prompt has shown. The prefix
    is made already (by an earlier case through wine-run.sh)."""
    loader = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else "wine"
    full_env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all",
                    WINEDLLOVERRIDES="mscoree,mshtml=", **env)
    if loader != "wine":
        full_env["WINELOADER"] = loader
    main, side = pty.openpty()
    process = subprocess.Popen([loader, program, *args], stdin=side, stdout=side, stderr=side,
                               env=full_env, cwd=cwd, close_fds=True)
    os.close(side)
    shown = b""
    while select.select([main], [], [], 120)[0]:
        try:
            data = os.read(main, 65536)
        except OSError:  # the terminal's other side has closed
            break
        if not data:
            break
        shown += data
        if answer and answer[0].encode("utf-8") in shown:
            # As a person types: a moment after the question shows. (Typed at once, the
            # keys can beat Wine's console to the terminal's settings and be echoed by the
            # terminal itself.)
            time.sleep(0.5)
            os.write(main, answer[1].encode("utf-8") + b"\r")
            answer = None
    os.close(main)
    return process.wait(timeout=60), re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "",
                                             shown.decode("utf-8", "replace"))


class ProgramCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, *names):
        return os.path.join(self.tmp.name, *names)

    def run_program(self, *args, cwd=None, env=None, program=None):
        """(status, standard output's bytes exactly, standard error's own lines). The output
        goes through cmd's redirection into a file, so that its bytes (CR LF included)
        arrive as the program wrote them."""
        out = self.path("out.bin")
        if os.path.exists(out):
            os.remove(out)
        # cmd takes quotes its own way: the paths here have no spaces, and go unquoted.
        command = " ".join([program or win_path(PROGRAM), *args, ">", win_path(out)])
        status, _, err = wine("cmd", "/c", command, cwd=cwd or self.tmp.name, env=env)
        with open(out, "rb") as f:
            return status, f.read(), own_lines(err)

    def report(self):
        status, out, err = self.run_program("--report")
        self.assertEqual(status, 0, err)
        return out.decode("utf-8")


@unittest.skipUnless(PROGRAM and WINE_RUN, "Tansaku.exe is not built")
class Report(ProgramCase):
    def test_report_is_the_mailed_text_with_the_machines_own_answers(self):
        status, out, err = self.run_program("--report")
        self.assertEqual(status, 0)
        self.assertEqual(err, [])
        text = out.decode("utf-8")  # UTF-8 into a redirection, as on Linux
        self.assertNotIn("\x00", text)
        self.assertEqual(text.count("\n"), text.count("\r\n"))  # CR LF line ends only
        self.assertTrue(text.startswith("[システム情報]\r\nコンピュータ名："), text[:80])
        for head in ("\r\n\r\n[ネットワーク情報]\r\n", "\r\n\r\n[起動情報]\r\n",
                     "\r\n\r\n[ドライブ情報]\r\n"):
            self.assertIn(head, text)
        self.assertEqual(len(text.split("[ドライブ情報]")[0].split("\r\n")), 42)
        # What Wine answers for this machine, asked through its own command interpreter.
        lines = text.split("\r\n")

        def value(caption):
            [line] = [line for line in lines if line.startswith(caption + "：")]
            return line.split("：", 1)[1]

        echo = lambda name: wine_text("cmd", "/c", "echo %" + name + "%")  # noqa: E731
        self.assertEqual(value("コンピュータ名"), echo("COMPUTERNAME").upper())
        self.assertEqual(value("ユーザ名"), echo("USERNAME"))
        windir = echo("windir").rstrip("\\") + "\\"
        self.assertEqual(value("Windowsディレクトリ").upper(), windir.upper())
        self.assertEqual(value("Systemディレクトリ").upper(), (windir + "system32\\").upper())
        self.assertEqual(value("Temporaryディレクトリ").upper(),
                         (echo("TMP").rstrip("\\") + "\\").upper())
        self.assertEqual(value("プロセッサの数"), echo("NUMBER_OF_PROCESSORS"))
        # Wine's memory is the Linux machine's.
        with open("/proc/meminfo") as f:
            total_kb = int(re.search(r"^MemTotal:\s+(\d+) kB", f.read(), re.M).group(1))
        shown_kb = int(value("物理メモリの全容量").removesuffix("KB").replace(",", ""))
        self.assertLess(abs(shown_kb - total_kb), total_kb // 50 + 1024)
        drives = text.split("[ドライブ情報]\r\n", 1)[1]
        self.assertTrue(drives.startswith("Disk C:\\\r\n"), drives[:40])

    def test_json_holds_the_same_values_and_matches_the_schema(self):
        status, out, err = self.run_program("--json")
        self.assertEqual(status, 0, err)
        data = json.loads(out.decode("utf-8"))
        report = self.report()
        self.assertEqual(len(data), 46)
        self.assertIn("コンピュータ名：" + data["ComputerName"] + "\r\n", report)
        self.assertIn("ユーザ名：" + data["UserName"] + "\r\n", report)
        self.assertIn("Windowsディレクトリ：" + data["WindowsDirectory"] + "\r\n", report)
        self.assertEqual(data["ProcessorCount"], int(data["Processors"]))
        self.assertGreaterEqual(len(data["Drives"]), 1)
        for drive in data["Drives"]:
            self.assertIn("Disk " + drive["Root"] + "\r\n", report)
        import jsonschema
        with open(SCHEMA, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator(schema).validate(data)

    def test_help_version_and_bad_command_lines(self):
        status, out, err = self.run_program("--version")
        self.assertEqual((status, out, err), (0, b"Tansaku 1.0.0\n", []))
        status, out, err = self.run_program("--help")
        self.assertEqual(status, 0)
        help_text = out.decode("utf-8")
        self.assertTrue(help_text.startswith("Tansaku: "), help_text[:40])
        self.assertIn("使い方: Tansaku.exe [--report | --json | --send] [--settings ファイル]",
                      help_text)
        self.assertNotIn("--read-reports", help_text)
        cases = [
            (["--bogus"], "tansaku: 知らないオプションです: --bogus"),
            (["--report", "--json"], "tansaku: --json は他の動作と一緒には指定できません"),
            (["--settings"], "tansaku: --settings にはファイル名が要ります"),
            (["--report", "extra"], "tansaku: 知らない引数です: extra"),
            (["--read-reports", "a.eml"], "tansaku: --read-reports は Windows 版にはありません。"),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                status, out, err = self.run_program(*args)
                self.assertEqual(status, 64)
                self.assertEqual(out, b"")
                self.assertEqual(err[0], first)
                if args[0] != "--read-reports":
                    self.assertTrue(err[1].startswith("使い方: Tansaku.exe"), err)


@unittest.skipUnless(PROGRAM and WINE_RUN, "Tansaku.exe is not built")
class Console(ProgramCase):
    """Tansaku.com, the console's way in: it waits for Tansaku.exe (a GUI program, which a
    prompt would not wait for) and hands on the arguments, the output and the status."""

    COM = PROGRAM[:-len(".exe")] + ".com"

    def test_the_arguments_output_and_status_pass_through(self):
        com = win_path(self.COM)
        self.assertEqual(self.run_program("--version", program=com),
                         (0, b"Tansaku 1.0.0\n", []))
        # An argument with blanks in it (given straight, as cmd's quoting is cmd's own).
        status, out, err = wine(self.COM, "a  b", "--report")
        self.assertEqual((status, out), (64, b""))
        self.assertEqual(own_lines(err)[0], "tansaku: 知らない引数です: a  b")  # blanks kept
        status, out, err = self.run_program("--report", program=com)
        self.assertEqual((status, err), (0, []))
        self.assertEqual(steady(out.decode("utf-8")), steady(self.report()))

    def test_on_a_japanese_console_the_text_shows_right(self):
        # The console's code page is 932: UTF-8 bytes written to it would show as other
        # characters ("知らない" as "遏･繧峨↑縺・"); text written as text shows right. Both
        # ways in: Tansaku.com (a console program) and Tansaku.exe attached to the console.
        locale = japanese_locale()
        if not locale:
            self.skipTest("no ja_JP locale could be made")
        wine("cmd", "/c", "ver")  # the prefix exists
        for program in (self.COM, PROGRAM):
            with self.subTest(program=os.path.basename(program)):
                status, shown = on_a_terminal(program, "--bogus", env=locale)
                self.assertEqual(status, 64, shown)
                self.assertIn("tansaku: 知らないオプションです: --bogus", shown)
                self.assertIn("使い方: Tansaku.exe [--report | --json | --send]", shown)

    def test_a_prompt_finds_it_before_the_program(self):
        # Tansaku.com alone in a folder: "Tansaku" at a prompt is the .com, which says
        # that it cannot start the program beside it.
        shutil.copy(self.COM, self.path("Tansaku.com"))
        status, out, err = self.run_program("--version", program="Tansaku")
        self.assertEqual((status, out), (69, b""))
        self.assertTrue(err[0].startswith("tansaku: " + win_path(self.path("Tansaku.exe")) +
                                          " を起動できません: "), err)


@unittest.skipUnless(PROGRAM and WINE_RUN, "Tansaku.exe is not built")
class Send(ProgramCase):
    @classmethod
    def setUpClass(cls):
        if DLL:
            regsvr32("/u", "/s", win_path(DLL))

    def tearDown(self):
        if DLL:
            regsvr32("/u", "/s", win_path(DLL))

    def register(self, dll):
        status, out, err = regsvr32("/s", win_path(dll))
        self.assertEqual(status, 0, "regsvr32 /s failed: " + out.decode(errors="replace") + err)

    def settings(self, port):
        text = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\nFrom=taro@example.jp\r\n"
                "To=hanako@example.jp; jiro@example.jp\r\nSubject=PC情報\r\n").format(port)
        os.makedirs(self.path("work"), exist_ok=True)
        with open(self.path("work", "my.ini"), "wb") as f:
            f.write(text.encode("cp932"))

    @unittest.skipUnless(DLL, "Hikyaku.dll is not built")
    def test_send_mails_the_report_through_the_registered_component(self):
        from smtp_peer import SmtpPeer
        self.register(DLL)
        with SmtpPeer() as peer:
            self.settings(peer.port)
            # A relative name is taken from the folder the program was started in.
            status, out, err = self.run_program("--send", "--settings", "my.ini",
                                                cwd=self.path("work"))
            self.assertEqual(status, 0, err)
            self.assertEqual(out, b"")
            self.assertEqual(err, ["tansaku: メールを送信しました。"])
            [mail] = peer.wait_for(1)
        self.assertEqual(mail.mail_from, "taro@example.jp")
        self.assertEqual(mail.rcpt_tos, ["hanako@example.jp", "jiro@example.jp"])
        self.assertEqual(mail.subject.replace(" ", ""), "PC情報")
        self.assertEqual(steady(mail.body.rstrip("\r\n")), steady(self.report().rstrip("\r\n")))

    @unittest.skipUnless(DLL, "Hikyaku.dll is not built")
    def test_send_over_starttls_with_a_login_passes_the_options_through_com(self):
        # SmtpSecurity, SmtpUser, the password and SmtpCAFile reach the component as its
        # properties: a STARTTLS server (Schannel, our own authority) that asks for a login.
        from tls_peer import PASSWORD, USER, TlsPeer, make_authority, make_server_certificate
        self.register(DLL)
        os.makedirs(self.path("certs"))
        authority = make_authority(self.path("certs"), "test-ca")
        server = make_server_certificate(self.path("certs"), "server", authority,
                                         ["DNS:localhost", "IP:127.0.0.1"])
        os.makedirs(self.path("work"))
        rows = [("the right password", PASSWORD, 0), ("a wrong password", "wrong", 14)]
        for name, password, outcome in rows:
            with self.subTest(name), TlsPeer("starttls", server, login=True) as peer:
                text = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                        "From=taro@example.jp\r\nTo=hanako@example.jp\r\nSubject=PC\r\n"
                        "SmtpSecurity=starttls\r\nSmtpUser={}\r\nSmtpCAFile={}\r\n").format(
                            peer.port, USER, win_path(authority[0]))
                with open(self.path("work", "secure.ini"), "wb") as f:
                    f.write(text.encode("cp932"))
                status, out, err = self.run_program(
                    "--send", "--settings", "secure.ini", cwd=self.path("work"),
                    env={"TANSAKU_SMTP_PASSWORD": password})
                self.assertEqual(status, outcome, err)
                self.assertNotIn(PASSWORD, "\n".join(err))
                if outcome == 0:
                    [mail] = peer.messages
                    self.assertEqual(peer.logins, [USER.encode()])
                    self.assertTrue(mail.body.startswith("[システム情報]"), mail.body[:40])
                    self.assertEqual(err, ["tansaku: メールを送信しました。"])
                else:
                    self.assertEqual(peer.messages, [])
                    self.assertEqual(err, ["tansaku: メールを送信できませんでした (送信結果 14)。"])

    def login_settings(self, port):
        os.makedirs(self.path("work"), exist_ok=True)
        text = ("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\nFrom=taro@example.jp\r\n"
                "To=hanako@example.jp\r\nSubject=PC\r\nSmtpSecurity=starttls\r\n"
                "SmtpUser=taro\r\n").format(port)
        with open(self.path("work", "login.ini"), "wb") as f:
            f.write(text.encode("cp932"))

    @unittest.skipUnless(DLL, "Hikyaku.dll is not built")
    def test_a_login_without_a_password_is_asked_on_the_console_or_sends_nothing(self):
        from smtp_peer import free_port
        self.register(DLL)
        self.login_settings(free_port())  # nothing listens there
        # No environment variable, nothing in the Credential Manager, no console: 1.
        status, out, err = self.run_program("--send", "--settings", "login.ini",
                                            cwd=self.path("work"))
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, ["tansaku: taro (127.0.0.1) のパスワードを入力してください。 "
                               "(TANSAKU_SMTP_PASSWORD または端末で)"])
        # On a console it is asked, and what is typed is not shown; the send then goes
        # ahead (to a port where nothing listens: 10).
        prompt = "パスワード - Tansaku: taro (127.0.0.1) のパスワードを入力してください。"
        status, shown = on_a_terminal(self.Console_COM(), "--send", "--settings", "login.ini",
                                      env={}, cwd=self.path("work"),
                                      answer=(prompt, "typed-secret-9"))
        self.assertIn(prompt, shown)
        self.assertNotIn("typed-secret-9", shown)
        self.assertEqual(status, 10, shown)

    @staticmethod
    def Console_COM():
        return PROGRAM[:-len(".exe")] + ".com"

    @unittest.skipUnless(DLL, "Hikyaku.dll is not built")
    def test_send_without_settings_names_the_file_and_the_empty_keys(self):
        self.register(DLL)
        os.makedirs(self.path("work"))
        with open(self.path("work", "empty.ini"), "wb") as f:
            f.write(b"[Tansaku]\r\nSmtpServer=127.0.0.1\r\n")
        status, out, err = self.run_program("--send", "--settings", "empty.ini",
                                            cwd=self.path("work"))
        self.assertEqual(status, 12)
        self.assertEqual(out, b"")
        self.assertEqual(len(err), 1, err)
        self.assertIn(win_path(self.path("work", "empty.ini")), err[0])
        self.assertIn("の [Tansaku] で SmtpPort、From、To が空のため、送信しませんでした。", err[0])

    def test_an_unregistered_class_is_69_with_the_reason(self):
        self.settings(25)
        status, out, err = self.run_program("--send", "--settings", "my.ini",
                                            cwd=self.path("work"))
        self.assertEqual(status, 69)
        self.assertEqual(out, b"")
        self.assertEqual(err[0], "tansaku: " + FAILURE)
        # The system's text and the code ("エラー" and the code alone where the system has no
        # text for it, as Wine has none), then the hint.
        self.assertRegex(err[1], r"^(.+ \(0x80040154\)|エラー 0x80040154)$")
        self.assertIn("regsvr32 Hikyaku.dll", err[2])

    @unittest.skipUnless(DLL, "Hikyaku.dll is not built")
    def test_a_registered_file_that_is_gone_is_69_with_the_systems_text(self):
        # The class names a DLL that is no longer there: CoCreateInstance fails with an
        # error the system has a text for (Windows: module not found; Wine: access denied).
        folder = tempfile.mkdtemp(prefix="tansaku-gone-")
        copy = os.path.join(folder, "Hikyaku.dll")
        shutil.copy(DLL, copy)
        self.register(copy)
        self.addCleanup(regsvr32, "/u", "/s", win_path(DLL))
        shutil.rmtree(folder)
        self.settings(25)
        status, out, err = self.run_program("--send", "--settings", "my.ini",
                                            cwd=self.path("work"))
        self.assertEqual(status, 69)
        self.assertEqual(err[0], "tansaku: " + FAILURE)
        m = re.fullmatch(r"(.+) \(0x8007[0-9A-F]{4}\)", err[1])
        self.assertTrue(m, err)
        self.assertNotRegex(m.group(1), r"^エラー ")  # the system's own words, not the fallback
        self.assertEqual(len(err), 2, err)


if __name__ == "__main__":
    unittest.main()
