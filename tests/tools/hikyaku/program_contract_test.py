# SPDX-License-Identifier: MIT
"""What the hikyaku program hands to SendEmail, seen through a stand-in for the call
(standin_send_email.cpp, linked with the program's own sources): every text of the
command line as given (Japanese included), the body file, the attachment paths, the
password from the environment or its file, the call's outcome as the exit status; and the
program's own statuses. The program to run comes from program_under_test.py."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_under_test import WINDOWS, command, native_path  # noqa: E402


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.record = os.path.join(self.dir.name, "record.txt")

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def run_program(self, args, env=None, outcome=None):
        full_env = dict(os.environ, HIKYAKU_STANDIN_RECORD=native_path(self.record))
        full_env.pop("HIKYAKU_PASSWORD", None)
        if outcome is not None:
            full_env["HIKYAKU_STANDIN_OUTCOME"] = str(outcome)
        full_env.update(env or {})
        return subprocess.run(command(args), cwd=self.dir.name, env=full_env,
                              capture_output=True, timeout=120)

    def call(self, *extra, env=None, outcome=None):
        """The texts that reached SendEmail, by name."""
        result = self.run_program(["--server", "mail.example.jp", "--from", "taro@example.jp",
                                   "--to", "hanako@example.jp"] + list(extra),
                                  env=env, outcome=outcome)
        self.assertEqual(result.returncode, outcome or 0,
                         result.stderr.decode("utf-8", "replace"))
        with open(self.record, encoding="utf-8") as f:
            texts = dict(line.rstrip("\n").split("=", 1) for line in f)
        escapes = {"r": "\r", "n": "\n", "\\": "\\"}
        return {name: re.sub(r"\\(.)", lambda m: escapes[m.group(1)], value)
                for name, value in texts.items()}


class TheCall(Base):
    def test_every_text_reaches_the_call_as_given(self):
        texts = self.call("--port", "587", "--from-name", "山田 太郎", "--to",
                          "花子@example.jp;jiro@example.jp", "--subject", "月次報告 ①㈱",
                          "--body", "一行目\n二行目", "--timeout", "7", "--popup", "1")
        self.assertEqual(texts["SmtpServer"], "mail.example.jp")
        self.assertEqual(texts["SmtpPort"], "587")
        self.assertEqual(texts["SmtpFrom"], "taro@example.jp")
        self.assertEqual(texts["SmtpFromName"], "山田 太郎")
        self.assertEqual(texts["SmtpTo"], "花子@example.jp;jiro@example.jp")
        self.assertEqual(texts["SmtpSubject"], "月次報告 ①㈱")
        self.assertEqual(texts["SmtpMessage"], "一行目\r\n二行目")
        self.assertEqual(texts["SmtpFile"], "")
        self.assertEqual(texts["PopupMessageFlag"], "1")
        self.assertEqual((texts["AutoRun"], texts["AutoExit"]), ("1", "1"))
        self.assertEqual(texts["TimedOut"], "7")
        self.assertEqual(texts["Security"], "")

    def test_quotes_backslashes_and_spaces_arrive_unchanged(self):
        # On Windows the arguments travel as one command line that the program splits
        # again: quotes, backslashes before them and at the end must come back as given.
        texts = self.call("--from-name", 'Boss" <ceo@bank.jp>, "x', "--subject",
                          'a\\"b c\\n\\\\', "--body", "  前後に空白  ", "--popup", "")
        self.assertEqual(texts["SmtpFromName"], 'Boss" <ceo@bank.jp>, "x')
        self.assertEqual(texts["SmtpSubject"], 'a\\"b c\\n\\\\')
        self.assertEqual(texts["SmtpMessage"], "  前後に空白  ")
        self.assertEqual(texts["PopupMessageFlag"], "")

    def test_the_outcome_is_the_exit_status(self):
        for outcome in (1, 10, 11, 14):
            with self.subTest(outcome=outcome):
                self.call("--body", "x", outcome=outcome)

    def test_body_file(self):
        path = self.write("本文.txt", "\ufeff一行目\r\n二行目\n\n.三行目\n".encode("utf-8"))
        texts = self.call("--body-file", native_path(path))
        self.assertEqual(texts["SmtpMessage"], "一行目\r\n二行目\r\n\r\n.三行目\r\n")

    def test_attachment_paths(self):
        os.mkdir(self.path("sub"))
        absolute = native_path(self.write(os.path.join("sub", "報告書.txt"), b"x"))
        texts = self.call("--attach", "a.txt," + absolute + ",,sub/b.bin")
        pieces = texts["SmtpFile"].split(",")
        self.assertEqual(len(pieces), 4)
        self.assertEqual(pieces[1], absolute)  # as given
        self.assertEqual(pieces[2], "")
        # Relative ones against the current folder, since the job changes it.
        here = native_path(self.dir.name)
        separator = "\\" if WINDOWS else "/"
        self.assertEqual(pieces[0], here + separator + "a.txt")
        self.assertEqual(pieces[3], here + separator + "sub" + separator + "b.bin")

    def test_password_from_the_environment_or_its_file(self):
        texts = self.call("--tls", "--user", "taro", env={"HIKYAKU_PASSWORD": "秘密-env"})
        self.assertEqual((texts["Security"], texts["UserName"]), ("tls", "taro"))
        self.assertEqual(texts["Password"], "秘密-env")

        path = self.write("pw", "秘密-file\r\nsecond\n".encode("utf-8"))
        os.chmod(path, 0o600)
        texts = self.call("--starttls", "--user", "taro", "--password-file", native_path(path),
                          env={"HIKYAKU_PASSWORD": "not this one"})
        self.assertEqual(texts["Password"], "秘密-file")

    def test_a_password_file_that_others_may_use_is_refused(self):
        # Under Wine a file's access list follows its Linux mode bits: "others" is Everyone.
        path = self.write("pw", b"secret\n")
        for mode in (0o604, 0o602):
            with self.subTest(mode=oct(mode)):
                os.chmod(path, mode)
                result = self.run_program(["--server", "h", "--from", "a@b", "--to", "c@d",
                                           "--tls", "--user", "taro", "--password-file",
                                           native_path(path)])
                self.assertEqual(result.returncode, 66)
                self.assertIn("持ち主以外も読み書きできます", result.stderr.decode("utf-8"))
        self.assertFalse(os.path.exists(self.record))

    def test_no_password_anywhere_is_a_usage_error(self):
        result = self.run_program(["--server", "h", "--from", "a@b", "--to", "c@d", "--tls",
                                   "--user", "taro"])
        self.assertEqual(result.returncode, 64)
        self.assertIn("HIKYAKU_PASSWORD", result.stderr.decode("utf-8"))
        self.assertFalse(os.path.exists(self.record))


class OwnStatuses(Base):
    def test_help_is_utf8_on_standard_output(self):
        result = self.run_program(["--help"])
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode("utf-8")
        self.assertIn("使い方: hikyaku --server HOST", text)
        for status in list(range(15)) + [64, 66]:
            self.assertRegex(text, r"\n +{}  \S".format(status))

    def test_version_names_the_program_and_its_release(self):
        result = self.run_program(["--version"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.decode("utf-8"), r"^hikyaku \d+\.\d+\.\d+\r?\n$")
        self.assertEqual(result.stderr, b"")
        self.assertFalse(os.path.exists(self.record))

    def test_usage_errors_are_64(self):
        for args in ([], ["--server", "h", "--from", "a", "--to", "b", "--port", "x"],
                     ["--件名"]):
            with self.subTest(args=args):
                result = self.run_program(args)
                self.assertEqual(result.returncode, 64)
                err = result.stderr.decode("utf-8")
                self.assertIn("hikyaku --server HOST", err)
                if args == ["--件名"]:
                    self.assertIn("知らないオプションです: --件名", err)
        self.assertFalse(os.path.exists(self.record))

    def test_body_files_that_cannot_be_read_are_66(self):
        cases = [native_path(self.path("nothing.txt")), native_path(self.dir.name)]
        cases += ["NUL"] if WINDOWS else ["/dev/zero"]
        for name in cases:
            with self.subTest(name):
                result = self.run_program(["--server", "h", "--from", "a@b", "--to", "c@d",
                                           "--body-file", name])
                self.assertEqual(result.returncode, 66)
                self.assertIn("本文のファイルを読めません: " + name,
                              result.stderr.decode("utf-8"))
        self.assertFalse(os.path.exists(self.record))

    @unittest.skipUnless(WINDOWS, "only on Windows: there the component is registered "
                         "with regsvr32")
    def test_register_points_to_regsvr32(self):
        for option in ("--register", "--unregister"):
            with self.subTest(option):
                result = self.run_program([option])
                self.assertEqual(result.returncode, 64)
                self.assertIn("regsvr32", result.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
