# SPDX-License-Identifier: MIT
"""tansaku --read-reports as an administrator runs it: mailboxes of reports made from this
machine's own report (ISO-2022-JP mails as the mail component sends them, and the other
forms mailers use), read back into JSON Lines checked against the shipped schema, CSV
read by Python's csv module, --latest, and the mails and paths that are no report."""

import csv
import email.encoders
import email.message
import email.policy
import email.utils
import io
import json
import mailbox
import os
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["TANSAKU_PROGRAM"]
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "tansaku-report.schema.json")
BASE = 1_797_552_000  # 2026-12-18 00:00 UTC


def run(*args, cwd=None):
    return subprocess.run([PROGRAM, *args], capture_output=True, timeout=120, cwd=cwd,
                          env={**os.environ, "LC_ALL": "C.UTF-8"})


def this_report():
    result = run("--report")
    assert result.returncode == 0, result.stderr
    return result.stdout.decode("utf-8")


def report_mail(report, name, when, charset="iso-2022-jp", encoding=None):
    """A report mail for the computer `name` sent at `when` (seconds since 1970)."""
    body = report.replace(report.split("\r\n")[1], "コンピュータ名：" + name, 1)
    message = email.message.EmailMessage(policy=email.policy.compat32)
    message["From"] = email.utils.formataddr(("山田太郎", "taro@example.jp"), "iso-2022-jp")
    message["Subject"] = "PC情報"
    message["Date"] = email.utils.formatdate(when, localtime=False)
    message["Message-ID"] = "<{}.{}@example.jp>".format(name, when)
    message["MIME-Version"] = "1.0"
    if encoding is None:  # the mail component's own form: 7bit ISO-2022-JP
        message["Content-Type"] = 'text/plain; charset="{}"'.format(charset.upper())
        message["Content-Transfer-Encoding"] = "7bit"
        message.set_payload(body.encode(charset).decode("ascii"))
    else:
        message.set_payload(body.encode(charset))
        message["Content-Type"] = "text/plain; charset={}".format(charset)
        if encoding == "base64":
            email.encoders.encode_base64(message)
        else:
            email.encoders.encode_quopri(message)
    return message.as_bytes()


class ReadReports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.report = this_report()
        result = run("--json")
        cls.machine = json.loads(result.stdout.decode("utf-8"))
        with open(SCHEMA, encoding="utf-8") as f:
            cls.schema = json.load(f)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, *names):
        return os.path.join(self.dir.name, *names)

    def maildir(self, mails, name="Maildir"):
        box = mailbox.Maildir(self.path(name), create=True)
        for mail in mails:
            box.add(mail)
        return self.path(name)

    def read(self, *args, status=0):
        result = run("--read-reports", *args, cwd=self.dir.name)
        stderr = result.stderr.decode("utf-8")
        self.assertEqual(result.returncode, status, stderr)
        return result.stdout.decode("utf-8"), stderr.splitlines()

    def test_json_lines_hold_the_report_and_match_the_schema(self):
        import jsonschema
        mails = [report_mail(self.report, "PC-01", BASE),
                 report_mail(self.report, "PC-02", BASE + 60, "utf-8", "base64"),
                 report_mail(self.report, "PC-03", BASE + 120, "utf-8", "quoted-printable"),
                 report_mail(self.report, "PC-04", BASE + 180, "shift_jis", "base64"),
                 b"From: spam@example.com\r\nSubject: hello\r\n\r\nBuy now\r\n"]
        out, err = self.read(self.maildir(mails))
        lines = out.splitlines()
        self.assertEqual(len(lines), 4)
        validator = jsonschema.Draft202012Validator(self.schema)
        records = [json.loads(line) for line in lines]
        for record in records:
            validator.validate(record)
        # Maildir files are read in the order of their names (the time of delivery first).
        self.assertEqual(sorted(r["ComputerName"] for r in records),
                         ["PC-01", "PC-02", "PC-03", "PC-04"])
        [first] = [r for r in records if r["ComputerName"] == "PC-01"]
        self.assertEqual(first["From"], "山田太郎 <taro@example.jp>")
        self.assertEqual(first["Message-ID"], "<PC-01.{}@example.jp>".format(BASE))
        self.assertEqual(first["Date"], email.utils.formatdate(BASE, localtime=False))
        # The values are this machine's (the moving ones aside), texts and figures alike.
        for key in ("OperatingSystem", "WindowsVersion", "UserName", "ProcessorType",
                    "TotalPhys", "TotalPhysBytes", "ProcessorCount", "NetworkIPAddress",
                    "NetworkDNSAddress", "MicrosoftNetwork", "SchemaVersion"):
            for record in records:
                self.assertEqual(record[key], self.machine[key], key)
        for record in records:
            self.assertEqual([d["Root"] for d in record["Drives"]],
                             [d["Root"] for d in self.machine["Drives"]])
            self.assertIsInstance(record["UptimeSeconds"], int)
        # The foreign mail: one line that names it, and the count at the end.
        self.assertEqual(len(err), 2, err)
        self.assertIn("読み飛ばしました: " + self.path("Maildir", "new"), err[0])
        self.assertIn("Tansaku のレポートではありません", err[0])
        self.assertEqual(err[1], "tansaku: 5 通を読み、4 件を書きました (読み飛ばし 1 通)。")

    def test_csv_has_a_header_and_one_row_per_mail(self):
        mails = [report_mail(self.report, "=cmd|' /C calc'!A0", BASE),
                 report_mail(self.report, "PC-02", BASE + 60)]
        out, _ = self.read("--csv", self.maildir(mails))
        self.assertIn("\r\n", out)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        header, body = rows[0], rows[1:]
        self.assertEqual(header[:4], ["SchemaVersion", "Date", "From", "Message-ID"])
        self.assertEqual(header[-1], "Drives")
        self.assertEqual(set(header), set(self.schema["properties"]))
        self.assertEqual(len(body), 2)
        for row in body:
            self.assertEqual(len(row), len(header))
            record = dict(zip(header, row))
            self.assertEqual(record["TotalPhysBytes"], str(self.machine["TotalPhysBytes"]))
            self.assertEqual(record["NetworkDNSAddress"], self.machine["NetworkDNSAddress"])
            self.assertEqual(json.loads(record["Drives"])[0]["Root"],
                             self.machine["Drives"][0]["Root"])
        # A name a spreadsheet would run as a formula is shown as text.
        names = {row["Message-ID"]: row["ComputerName"]
                 for row in (dict(zip(header, r)) for r in body)}
        self.assertEqual(names, {"<=cmd|' /C calc'!A0.{}@example.jp>".format(BASE):
                                 "'=cmd|' /C calc'!A0",
                                 "<PC-02.{}@example.jp>".format(BASE + 60): "PC-02"})

    def test_latest_keeps_the_newest_report_of_each_computer(self):
        mails = [report_mail(self.report, "PC-02", BASE + 300),
                 report_mail(self.report, "PC-01", BASE + 100),
                 report_mail(self.report, "PC-01", BASE + 900),  # the newest of PC-01
                 report_mail(self.report, "PC-02", BASE + 200),  # older, read later
                 report_mail(self.report, "PC-01", BASE + 500)]
        out, err = self.read("--latest", self.maildir(mails))
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([(r["ComputerName"], r["Message-ID"]) for r in records],
                         [("PC-01", "<PC-01.{}@example.jp>".format(BASE + 900)),
                          ("PC-02", "<PC-02.{}@example.jp>".format(BASE + 300))])
        self.assertEqual(err[-1], "tansaku: 5 通を読み、2 件を書きました (読み飛ばし 0 通)。")

    def test_every_kind_of_path_and_what_is_no_report(self):
        good = report_mail(self.report, "PC-05", BASE)
        box = mailbox.mbox(self.path("saved.mbox"))
        box.add(report_mail(self.report, "PC-06", BASE))
        box.add(b"From: x@example.com\r\n\r\nFrom the desk of the manager\r\n")
        box.add(report_mail(self.report, "PC-07", BASE))
        box.close()
        with open(self.path("one.eml"), "wb") as f:
            f.write(good)
        os.mkdir(self.path("folder"))
        broken = {
            "cut-off.eml": good[:len(good) // 2],
            "bad-charset.eml": good.replace(b'charset="ISO-2022-JP"', b"charset=x-unknown"),
            "bad-escapes.eml": good.replace(b"\x1b$B", b"\x1b$Q\xff"),
            "empty.eml": b"",
            "huge.eml": b"Subject: big\r\n\r\n" + b"x" * (17 * 1024 * 1024),
        }
        for name, data in broken.items():
            with open(self.path("folder", name), "wb") as f:
                f.write(data)
        out, err = self.read("one.eml", "saved.mbox", "folder", "missing", status=66)
        names = [json.loads(line)["ComputerName"] for line in out.splitlines()]
        self.assertEqual(names, ["PC-05", "PC-06", "PC-07"])
        self.assertIn("tansaku: {}: ありません".format(self.path("missing")), err)
        skipped = [line for line in err if "読み飛ばしました" in line]
        self.assertEqual(len(skipped), 6, err)
        self.assertTrue(any(self.path("saved.mbox") + ":2:" in line for line in skipped), err)
        self.assertTrue(any("huge.eml: レポートにしては大きすぎます" in line for line in skipped))
        self.assertTrue(any("bad-charset.eml: 知らない文字コードです: x-unknown" in line
                            for line in skipped))
        self.assertEqual(err[-1], "tansaku: 9 通を読み、3 件を書きました (読み飛ばし 6 通)。")

    def test_a_pipe_is_read_as_it_comes(self):
        """/dev/stdin ("-"), or a shell's <(...), can be read only once: an mbox and a
        single mail both arrive whole."""
        box = mailbox.mbox(self.path("piped.mbox"))
        box.add(report_mail(self.report, "PC-08", BASE))
        box.add(report_mail(self.report, "PC-09", BASE))
        box.close()
        with open(self.path("piped.mbox"), "rb") as f:
            mbox_bytes = f.read()
        for name, path, data, expected in (
                ("an mbox", "/dev/stdin", mbox_bytes, ["PC-08", "PC-09"]),
                ("one mail", "/dev/stdin", report_mail(self.report, "PC-10", BASE), ["PC-10"]),
                ("one mail, named -", "-", report_mail(self.report, "PC-11", BASE), ["PC-11"])):
            with self.subTest(name):
                result = subprocess.run([PROGRAM, "--read-reports", path], input=data,
                                        capture_output=True, timeout=120,
                                        env={**os.environ, "LC_ALL": "C.UTF-8"})
                self.assertEqual(result.returncode, 0, result.stderr)
                names = [json.loads(line)["ComputerName"]
                         for line in result.stdout.decode("utf-8").splitlines()]
                self.assertEqual(names, expected, result.stderr.decode("utf-8"))

    def test_bad_command_lines_give_usage_and_64(self):
        for args in (["--read-reports"], ["--csv"], ["--latest", "--json"], ["box"],
                     ["--read-reports", "box", "--send"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 64, result.stderr)
                self.assertIn("使い方:", result.stderr.decode("utf-8"))
                self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main()
