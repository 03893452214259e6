# SPDX-License-Identifier: MIT
"""The Debian package: cpack makes tansaku_<version>_<arch>.deb with the dependencies
dpkg-shlibdeps finds; dpkg installs it into a clean root that holds only what it depends
on; inside that root (chroot, own mount namespace with its own /proc) the installed
programs run: the report is printed and mails reach a local SMTP server through the
installed component."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools", "hikyaku"))

import clean_root  # noqa: E402
from smtp_peer import SmtpPeer, spaced  # noqa: E402

BUILD = os.environ["PKG_BUILD_DIR"]
VERSION = os.environ["PKG_PROJECT_VERSION"]
APP_ID = os.environ["PKG_APP_ID"]
HAVE_TANSAKU = os.environ.get("PKG_HAVE_TANSAKU") == "1"
REGISTRY_PROBE = os.environ.get("PKG_REGISTRY_PROBE", "")


def run(args, timeout=120, **kwargs):
    result = subprocess.run(args, capture_output=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise AssertionError("{} failed ({}):\n{}\n{}".format(
            " ".join(args), result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace")))
    return result


def clean_root_problem():
    """Why this machine cannot install into a clean root and run there, or None: dpkg
    --root needs root, and the runs need a mount namespace of their own (which a plain
    chroot, whose / is no mount point, cannot give)."""
    if os.geteuid() != 0:
        return "installing with dpkg --root needs root"
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True)
    if probe.returncode != 0:
        return "no mount namespace here: " + probe.stderr.decode("utf-8", "replace").strip()
    return None


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="tansaku-package-")
        out = os.path.join(cls.temp.name, "out")
        # Into a folder of this test, so that parallel runs never share cpack's staging.
        run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
             "-B", out], timeout=280)
        arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
        cls.name = "tansaku_{}_{}.deb".format(VERSION, arch)
        cls.deb = os.path.join(out, cls.name)
        cls.root = os.path.join(cls.temp.name, "root")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.decode("utf-8").strip()

    def in_root(self, args, env=None, timeout=60):
        """Runs a program of the root as root would there: its own mount namespace and
        process tree, a fresh /proc, the root's files only."""
        environment = {"PATH": "/usr/bin:/bin", "HOME": "/root", "LC_ALL": "C.UTF-8"}
        environment.update(env or {})
        command = ["unshare", "--mount", "--pid", "--fork",
                   "--mount-proc=" + os.path.join(self.root, "proc"),
                   "chroot", self.root, "/usr/bin/env", "-i"]
        command += ["{}={}".format(k, v) for k, v in environment.items()] + args
        return subprocess.run(command, capture_output=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def test_name_and_dependencies(self):
        self.assertTrue(os.path.exists(self.deb), "missing " + self.name)
        self.assertEqual(self.field("Package"), "tansaku")
        self.assertEqual(self.field("Version"), VERSION)
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = [d.split()[0] for d in depends]
        # From dpkg-shlibdeps: the C and C++ runtimes and Qt, each with a version floor.
        for library in ("libc6", "libstdc++6", "libqt6core6"):
            self.assertIn(library, names)
            self.assertRegex(depends[names.index(library)], r"\(>= [0-9.]+\)")
        if HAVE_TANSAKU:
            self.assertIn("libqt6widgets6", names)
        self.assertIn("fonts-ipafont-gothic | fonts-japanese-gothic", depends)
        # The mail component verifies servers against the system's certificate store.
        self.assertIn("ca-certificates", names)
        self.assertIn("libssl3", names)
        contents = run(["dpkg-deb", "-c", self.deb]).stdout.decode("utf-8")
        self.assertNotIn("./usr/local/", contents)

    def test_installs_into_a_clean_root_and_runs(self):
        problem = clean_root_problem()
        if problem:
            self.skipTest(problem)
        placed = clean_root.make_root(self.root, self.field("Depends"))
        self.assertIn("libqt6core6", placed)
        self.assertNotIn("tansaku", placed)
        # dpkg checks the dependencies against the root's own database: no --force.
        result = run(["dpkg", "--root=" + self.root, "-i", self.deb])
        self.assertIn(b"Setting up tansaku", result.stdout)
        status = run(["dpkg-query", "--admindir=" + os.path.join(self.root, "var/lib/dpkg"),
                      "-W", "-f=${Status} ${Version}", "tansaku"]).stdout.decode()
        self.assertEqual(status, "install ok installed " + VERSION)
        for path in ("usr/bin/hikyaku", "usr/lib/libhikyaku.so.1", "usr/lib/hikyaku/libhikyaku-gui.so",
                     "usr/share/hikyaku/components/Hikyaku.clsSendEmail.component",
                     "usr/share/tansaku/help/index.html",
                     "usr/share/applications/{}.desktop".format(APP_ID),
                     "usr/share/metainfo/{}.metainfo.xml".format(APP_ID),
                     "usr/share/icons/hicolor/scalable/apps/tansaku.svg"):
            self.assertTrue(os.path.exists(os.path.join(self.root, path)), path)

        with SmtpPeer() as peer:
            sent = 0
            # The installed mail program on the installed library.
            result = self.in_root(["/usr/bin/hikyaku", "--server", "127.0.0.1", "--port",
                                   str(peer.port), "--from", "pc@example.jp", "--to",
                                   "kanri@example.jp", "--subject", "パッケージ",
                                   "--body", "本文", "--no-gui"])
            self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
            sent += 1
            self.assertEqual(spaced(peer.wait_for(sent)[-1].subject), "パッケージ")

            # A host that finds the component through the installed registry entry.
            if REGISTRY_PROBE:
                shutil.copy(REGISTRY_PROBE, os.path.join(self.root, "tmp", "probe"))
                result = self.in_root(
                    ["/tmp/probe", "Hikyaku.clsSendEmail", "127.0.0.1", str(peer.port),
                     "pc@example.jp", "", "kanri@example.jp", "登録から", "本文", "", "0",
                     "1", "1", "30"], env={"PROBE_APPLICATION": "core"})
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
                sent += 1
                self.assertEqual(spaced(peer.wait_for(sent)[-1].subject), "登録から")

            if not HAVE_TANSAKU:
                self.skipTest("the tansaku program is not part of this build yet: the mail "
                              "program and the component were checked in the root")

            report = self.in_root(["/usr/bin/tansaku", "--report"])
            self.assertEqual(report.returncode, 0, report.stderr.decode("utf-8", "replace"))
            text = report.stdout.decode("utf-8")
            self.assertTrue(text.startswith("[システム情報]\r\n"), text[:200])
            self.assertIn("\r\n[ドライブ情報]\r\n", text)
            listing = self.in_root(["/usr/bin/tansaku", "--json"])
            self.assertEqual(listing.returncode, 0, listing.stderr.decode("utf-8", "replace"))
            self.assertIsInstance(json.loads(listing.stdout.decode("utf-8"))["Drives"], list)

            settings = os.path.join(self.root, "tmp", "Tansaku.ini")
            with open(settings, "w", encoding="cp932", newline="\r\n") as f:
                f.write("[Tansaku]\nSmtpServer=127.0.0.1\nSmtpPort={}\nFrom=pc@example.jp\n"
                        "To=kanri@example.jp\nSubject=PC情報\n".format(peer.port))
            result = self.in_root(["/usr/bin/tansaku", "--send", "--settings",
                                   "/tmp/Tansaku.ini"])
            self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
            sent += 1
            mail = peer.wait_for(sent)[-1]
            self.assertEqual("".join(mail.subject.split()), "PC情報")
            self.assertEqual(mail.rcpt_tos, ["kanri@example.jp"])
            self.assertTrue(mail.body.startswith("[システム情報]"), mail.body[:200])
            self.assertIn("[ドライブ情報]", mail.body)


if __name__ == "__main__":
    unittest.main()
