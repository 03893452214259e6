# SPDX-License-Identifier: MIT
"""What an installed Tansaku gives an administrator of many PCs: the weekly report's
systemd units as systemd itself reads them, and the Ansible fact file as Debian's
ansible-core reads it."""

import glob
import json
import os
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                                "hikyaku"))
from tls_peer import PASSWORD, USER, TlsPeer, make_authority, make_server_certificate  # noqa

# The account-less user the service manager makes for a DynamicUser= service (any free
# number will do for the test).
DYNAMIC_UID = 61_723

BUILD = os.environ["PKG_BUILD_DIR"]
HAVE_TANSAKU = os.environ.get("PKG_HAVE_TANSAKU") == "1"


def sanitizer_settings():
    """The sanitizers' options of a sanitized build, which an emptied environment keeps."""
    return ["{}={}".format(k, v) for k, v in os.environ.items()
            if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, timeout=300, text=True, **kwargs)


class Fleet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="tansaku-fleet-")
        cls.prefix = os.path.join(cls.temp.name, "prefix")
        result = run(["cmake", "--install", BUILD, "--prefix", cls.prefix])
        assert result.returncode == 0, result.stderr
        cls.units = os.path.join(cls.prefix, "lib", "systemd", "system")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def path(self, *names):
        return os.path.join(self.temp.name, *names)

    def unit(self, name):
        with open(os.path.join(self.units, name), encoding="utf-8") as f:
            return f.read()

    def verify(self, folder):
        """systemd-analyze verify on the two units in `folder`; the manual page the units
        name is looked up too when the installed tree has one."""
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze is not installed")
        env = dict(os.environ)
        args = ["systemd-analyze", "verify"]
        if glob.glob(os.path.join(self.prefix, "share", "man", "man1", "tansaku.1*")):
            env["MANPATH"] = os.path.join(self.prefix, "share", "man")
        else:
            args.append("--man=no")  # no manual page in this tree to look up
        return run(args + ["tansaku-report.service", "tansaku-report.timer"], cwd=folder,
                   env=env)

    @unittest.skipUnless(HAVE_TANSAKU, "tansaku is not built")
    def test_report_units_pass_systemd_analyze_verify(self):
        result = self.verify(self.units)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stderr.strip(), "")
        service = self.unit("tansaku-report.service")
        program = os.path.join(self.prefix, "bin", "tansaku")
        self.assertIn("\nExecStart={} --send --settings /etc/tansaku/Tansaku.ini\n".format(
            program), service)
        for line in ("DynamicUser=yes", "LoadCredential=smtp-password:tansaku-smtp-password",
                     "Type=oneshot"):
            self.assertIn("\n" + line + "\n", service)
        timer = self.unit("tansaku-report.timer")
        for line in ("OnCalendar=weekly", "RandomizedDelaySec=6h", "Persistent=true",
                     "WantedBy=timers.target"):
            self.assertIn("\n" + line + "\n", timer)
        # Installed disabled: nothing under the prefix links the timer into a target.
        for top, folders, _ in os.walk(self.prefix):
            self.assertFalse([f for f in folders if f.endswith(".wants")], top)

        # The check can fail: a program that is not there, an unknown setting.
        broken = self.path("broken")
        for name, change in (("program", (program, self.path("nowhere", "tansaku"))),
                             ("setting", ("Type=oneshot", "Type=oneshot\nDynamicUzer=yes"))):
            with self.subTest(name):
                shutil.rmtree(broken, ignore_errors=True)
                shutil.copytree(self.units, broken)
                with open(os.path.join(broken, "tansaku-report.service"), "w",
                          encoding="utf-8") as f:
                    f.write(service.replace(*change))
                result = self.verify(broken)
                self.assertTrue(result.returncode != 0 or result.stderr.strip(),
                                result.stdout + result.stderr)

    @unittest.skipUnless(HAVE_TANSAKU, "tansaku is not built")
    def test_the_service_command_sends_as_a_user_of_no_account(self):
        """The service's ExecStart= as the service manager runs it: a user with no account
        and no home, an empty environment but for the credentials folder, a login whose
        password is only in the credential."""
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to run as a user of no account")
        service = self.unit("tansaku-report.service")
        [command] = [line.split("=", 1)[1] for line in service.splitlines()
                     if line.startswith("ExecStart=")]
        work = self.path("service")
        os.makedirs(os.path.join(work, "certs"))
        os.chmod(self.temp.name, 0o755)
        os.chmod(work, 0o755)
        authority = make_authority(os.path.join(work, "certs"), "test-ca")
        server = make_server_certificate(os.path.join(work, "certs"), "server", authority,
                                         ["DNS:localhost", "IP:127.0.0.1"])
        for folder, _, files in os.walk(os.path.join(work, "certs")):
            os.chmod(folder, 0o755)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        # As the service manager hands it over: the unit's user's own, read-only.
        credentials = os.path.join(work, "credentials")
        os.mkdir(credentials)
        with open(os.path.join(credentials, "smtp-password"), "w", encoding="utf-8") as f:
            f.write(PASSWORD)
        os.chmod(os.path.join(credentials, "smtp-password"), 0o400)
        os.chmod(credentials, 0o500)
        for path in (credentials, os.path.join(credentials, "smtp-password")):
            os.chown(path, DYNAMIC_UID, DYNAMIC_UID)
        with TlsPeer("starttls", server, login=True) as peer:
            settings = os.path.join(work, "Tansaku.ini")
            with open(settings, "wb") as f:
                f.write(("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                         "From=pc-report@example.jp\r\nTo=inventory@example.jp\r\n"
                         "Subject=PC情報\r\nSmtpSecurity=starttls\r\nSmtpUser={}\r\n"
                         "SmtpCAFile={}\r\n").format(peer.port, USER, authority[0])
                        .encode("cp932"))
            os.chmod(settings, 0o644)
            args = [a.replace("/etc/tansaku/Tansaku.ini", settings) for a in shlex.split(command)]
            result = run(["setpriv", "--reuid={}".format(DYNAMIC_UID),
                          "--regid={}".format(DYNAMIC_UID), "--clear-groups", "env", "-i",
                          "PATH=/usr/bin:/bin", "CREDENTIALS_DIRECTORY=" + credentials]
                         + sanitizer_settings() + args,
                         stdin=subprocess.DEVNULL, start_new_session=True, cwd="/")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn(PASSWORD, result.stdout + result.stderr)
            self.assertEqual(peer.logins, [USER.encode()])
            [mail] = peer.messages
            self.assertTrue(mail.body.startswith("[システム情報]"), mail.body[:40])

    @unittest.skipUnless(HAVE_TANSAKU, "tansaku is not built")
    def test_ansible_reads_the_fact_file(self):
        if not shutil.which("ansible"):
            self.skipTest("ansible (Debian's ansible-core) is not installed")
        fact = os.path.join(self.prefix, "share", "tansaku", "ansible", "tansaku.fact")
        self.assertTrue(os.access(fact, os.X_OK), fact)
        facts = self.path("facts.d")
        os.makedirs(facts, exist_ok=True)
        shutil.copy(fact, facts)
        home = self.path("home")
        os.makedirs(home, exist_ok=True)
        env = {"PATH": os.path.join(self.prefix, "bin") + ":/usr/bin:/bin", "HOME": home,
               "LC_ALL": "C.UTF-8", "ANSIBLE_PYTHON_INTERPRETER": "/usr/bin/python3",
               "ANSIBLE_LOCALHOST_WARNING": "False",
               "ANSIBLE_INVENTORY_UNPARSED_WARNING": "False",
               "ANSIBLE_LOCAL_TEMP": self.path("ansible-tmp")}
        result = run(["ansible", "localhost", "-c", "local", "-m", "setup", "-a",
                      "fact_path={} filter=ansible_local".format(facts)], env=env,
                     cwd=self.temp.name)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        head, _, answer = result.stdout.partition("=>")
        self.assertIn("SUCCESS", head, result.stdout)
        tansaku = json.loads(answer)["ansible_facts"]["ansible_local"]["tansaku"]
        self.assertEqual(tansaku["ComputerName"], socket.gethostname())
        self.assertEqual(tansaku["SchemaVersion"], 1)
        self.assertIsInstance(tansaku["TotalPhysBytes"], int)


if __name__ == "__main__":
    unittest.main()
