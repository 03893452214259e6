# SPDX-License-Identifier: MIT
"""What an installed Tansaku gives an administrator of many PCs: the weekly report's
systemd units as systemd itself reads them, and the Ansible fact file as Debian's
ansible-core reads it."""

import glob
import json
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

BUILD = os.environ["PKG_BUILD_DIR"]
HAVE_TANSAKU = os.environ.get("PKG_HAVE_TANSAKU") == "1"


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
