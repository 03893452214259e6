# SPDX-License-Identifier: MIT
"""A fleet of twenty PCs on one machine: twenty runs of the real tansaku --send (half in the
classic ISO-2022-JP form, half in the UTF-8 form), each in a
UTS namespace of its own with its own host name (PC-01 ... PC-20), deliver to a real SMTP
server on 127.0.0.1 that saves each mail into a Maildir (aiosmtpd's Mailbox handler, as a
local delivery would); tansaku --read-reports --latest --csv then gives one row per PC."""

import csv
import email
import email.utils
import io
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox

PROGRAM = os.environ["TANSAKU_PROGRAM"]
FLEET = ["PC-{:02d}".format(n) for n in range(1, 21)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def namespaces_refused():
    """Why this test cannot give each run a host name of its own, or None when it can."""
    for tool in ("unshare", "hostname"):
        if not shutil.which(tool):
            return "{} is not installed".format(tool)
    result = subprocess.run(["unshare", "--uts", "hostname", "PC-00"], capture_output=True,
                            text=True, timeout=30)
    if result.returncode != 0:
        return "unshare --uts is not allowed here: " + (result.stderr.strip() or
                                                        "status {}".format(result.returncode))
    return None


class Fleet(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS", "TANSAKU_SMTP_PASSWORD",
                                 "CREDENTIALS_DIRECTORY")}
        self.env.update({"LC_ALL": "C.UTF-8", "XDG_CONFIG_HOME": self.path("config"),
                         "XDG_DATA_HOME": self.path("data"), "XDG_DATA_DIRS": self.path("shared")})

    def path(self, *names):
        return os.path.join(self.dir.name, *names)

    def send_as(self, name, settings):
        script = 'hostname "$1" && exec "$2" --send --settings "$3"'
        return subprocess.run(["unshare", "--uts", "sh", "-c", script, "sh", name, PROGRAM,
                               settings], env=self.env, capture_output=True, timeout=120,
                              stdin=subprocess.DEVNULL)

    def test_twenty_pcs_mail_their_reports_and_read_back_one_row_each(self):
        refused = namespaces_refused()
        if refused:
            self.skipTest(refused)
        maildir = self.path("Maildir")
        port = free_port()
        controller = Controller(Mailbox(maildir), hostname="127.0.0.1", port=port)
        controller.start()
        self.addCleanup(controller.stop)
        # Half the fleet mails the classic ISO-2022-JP form, half the UTF-8 form.
        forms = {}
        for form in ("iso-2022-jp", "utf-8"):
            forms[form] = self.path("Tansaku-{}.ini".format(form))
            with open(forms[form], "wb") as f:
                f.write(("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                         "From=pc-report@example.jp\r\nTo=inventory@example.jp\r\n"
                         "Subject=PC情報\r\nMailCharset={}\r\n").format(port, form)
                        .encode("cp932"))

        # PC-03 reports twice: --latest keeps its second report.
        for number, name in enumerate(FLEET + ["PC-03"]):
            settings = forms["utf-8" if number % 2 else "iso-2022-jp"]
            result = self.send_as(name, settings)
            self.assertEqual(result.returncode, 0, name + ": " + result.stderr.decode("utf-8", "replace"))
            if name == "PC-03":
                time.sleep(1.1)  # a later Date, to the second
        # Delivery is done before the server answers 250; the files are all there.
        files = os.listdir(os.path.join(maildir, "new"))
        self.assertEqual(len(files), 21)
        charsets = set()
        for name in files:
            with open(os.path.join(maildir, "new", name), "rb") as f:
                charsets.add(email.message_from_bytes(f.read()).get_content_charset())
        self.assertEqual(charsets, {"iso-2022-jp", "utf-8"})

        result = subprocess.run([PROGRAM, "--read-reports", "--latest", "--csv", maildir],
                                capture_output=True, timeout=120, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode("utf-8").splitlines()[-1],
                         "tansaku: 21 通を読み、20 件を書きました (読み飛ばし 0 通)。")
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
        self.assertEqual([row["ComputerName"] for row in rows], FLEET)

        machine = json.loads(subprocess.run([PROGRAM, "--json"], capture_output=True,
                                            env=self.env, timeout=120).stdout)
        dates = {}
        for row in rows:
            name = row["ComputerName"]
            # What each PC said of itself: its own name, this machine's hardware.
            self.assertEqual(row["NetworkHostName"], name)
            for key in ("OperatingSystem", "WindowsVersion", "ProcessorType", "TotalPhys",
                        "NetworkIPAddress", "NetworkMACAddress"):
                self.assertEqual(row[key], machine[key], key)
            self.assertEqual(int(row["TotalPhysBytes"]), machine["TotalPhysBytes"])
            self.assertEqual(int(row["ProcessorCount"]), machine["ProcessorCount"])
            # The mail component writes an empty display name as "": it is left out.
            self.assertEqual(row["From"], "<pc-report@example.jp>")
            self.assertEqual([d["Root"] for d in json.loads(row["Drives"])],
                             [d["Root"] for d in machine["Drives"]])
            dates[name] = row["Date"]
        # All twenty reports, and PC-03's the later of its two.
        everything = subprocess.run([PROGRAM, "--read-reports", maildir], capture_output=True,
                                    timeout=120, env=self.env)
        records = [json.loads(line) for line in everything.stdout.decode("utf-8").splitlines()]
        self.assertEqual(len(records), 21)
        third = [r for r in records if r["ComputerName"] == "PC-03"]
        self.assertEqual(len(third), 2)
        self.assertEqual(dates["PC-03"],
                         max((r["Date"] for r in third), key=email.utils.parsedate_to_datetime))


if __name__ == "__main__":
    unittest.main()
