# SPDX-License-Identifier: MIT
"""Tansaku-<version>-setup.exe as an administrator meets it, under Wine, in a Wine prefix of
its own made afresh by the first case: a silent install (/S) into Program Files, what it
left there and in the registry, mail through each installed Hikyaku.dll from VBScript (the
64-bit and the 32-bit cscript) to aiosmtpd on 127.0.0.1, the installed program's --report
and --send (through Tansaku.com, as from a console prompt), then a silent uninstall that
must leave no file and no key behind.

The cases run in that order in the one prefix (ctest's fixture tansaku_installed).
Environment (set by ctest): SETUP_FILE, SETUP_PROGRAM ("1" when the installer holds
Tansaku.exe), SETUP_HELP_FILE, SETUP_HELP_PAGES, SETUP_VERSION, and com_server_test's
COM_WINE_RUN and COM_WINEPREFIX (this prefix)."""

import os
import shutil
import struct
import subprocess
import unittest

import com_server_test as com

SETUP_FILE = os.environ.get("SETUP_FILE", "")
HAS_PROGRAM = os.environ.get("SETUP_PROGRAM", "") == "1"
HELP_FILE = os.environ.get("SETUP_HELP_FILE", "")
HELP_PAGES = os.environ.get("SETUP_HELP_PAGES", "")
VERSION = os.environ.get("SETUP_VERSION", "")

PREFIX = com.PREFIX
FOLDER = "C:\\Program Files\\Tansaku"
FOLDER_ON_LINUX = os.path.join(PREFIX, "drive_c", "Program Files", "Tansaku")
MENU_ON_LINUX = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows",
                             "Start Menu", "Programs", "Tansaku")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tansaku"
CSCRIPT_32 = "C:\\windows\\syswow64\\cscript.exe"
# The PE header's machine of each DLL: x86-64 and i386.
MACHINE_X64, MACHINE_I386 = 0x8664, 0x014C


def wineserver(*args):
    subprocess.run(["wineserver", *args], env={**os.environ, "WINEPREFIX": PREFIX},
                   capture_output=True, timeout=120)


def reg_values(key, view):
    """{name: text} of one key in one registry view ("64" or "32"), or None without it."""
    status, out, _ = com.wine("reg", "query", key, "/reg:" + view)
    if status != 0:
        return None
    values = {}
    for line in out.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def pe_machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[offset:offset + 4] == b"PE\0\0", path
    return struct.unpack_from("<H", data, offset + 4)[0]


def installed_files():
    found = set()
    for folder, _, names in os.walk(FOLDER_ON_LINUX):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), FOLDER_ON_LINUX))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Install(unittest.TestCase):
    def test_a_silent_install_puts_every_file_in_place(self):
        # A fresh prefix: nothing an earlier run installed counts.
        wineserver("-k")
        shutil.rmtree(PREFIX, ignore_errors=True)
        if os.path.exists(PREFIX + ".lock"):
            os.remove(PREFIX + ".lock")
        status, out, err = com.wine(com.win_path(SETUP_FILE), "/S", timeout=240)
        self.assertEqual(status, 0, out + err)
        pages = sorted(n for n in os.listdir(HELP_PAGES) if n.endswith(".html"))
        expected = {"Hikyaku.dll", "x86/Hikyaku.dll", "hikyaku.exe", "Tansaku.chm", "LICENSE.txt",
                    "uninstall.exe"} | {"help/" + page for page in pages}
        if HAS_PROGRAM:
            expected |= {"Tansaku.exe", "Tansaku.com"}
        self.assertEqual(installed_files(), expected)
        self.assertEqual(pe_machine(os.path.join(FOLDER_ON_LINUX, "Hikyaku.dll")), MACHINE_X64)
        self.assertEqual(pe_machine(os.path.join(FOLDER_ON_LINUX, "x86", "Hikyaku.dll")),
                         MACHINE_I386)
        self.assertEqual(read(os.path.join(FOLDER_ON_LINUX, "Tansaku.chm")), read(HELP_FILE))
        for page in pages:
            self.assertEqual(read(os.path.join(FOLDER_ON_LINUX, "help", page)),
                             read(os.path.join(HELP_PAGES, page)))


class Installed(com.ComCase):
    def test_installing_again_over_it_changes_nothing(self):
        # An update runs the installer over the installed one: the same files, one entry.
        before = installed_files()
        status, out, err = com.wine(com.win_path(SETUP_FILE), "/S", timeout=240)
        self.assertEqual(status, 0, out + err)
        self.assertEqual(installed_files(), before)
        self.assertEqual(sorted(os.listdir(MENU_ON_LINUX)),
                         sorted(["Tansaku ヘルプ.lnk"] + (["Tansaku.lnk"] if HAS_PROGRAM else [])))
        server = "HKLM\\Software\\Classes\\CLSID\\" + com.CLSID + "\\InprocServer32"
        self.assertEqual(reg_values(server, "64").get("(Default)"), FOLDER + "\\Hikyaku.dll")
        self.assertEqual(reg_values(server, "32").get("(Default)"), FOLDER + "\\x86\\Hikyaku.dll")

    def test_each_dll_is_registered_in_its_own_view(self):
        server = "HKLM\\Software\\Classes\\CLSID\\" + com.CLSID + "\\InprocServer32"
        for view, dll in (("64", FOLDER + "\\Hikyaku.dll"), ("32", FOLDER + "\\x86\\Hikyaku.dll")):
            with self.subTest(view=view):
                values = reg_values(server, view)
                self.assertIsNotNone(values, server)
                self.assertEqual(values.get("(Default)"), dll)
                self.assertEqual(values.get("ThreadingModel"), "Apartment")
        # The program identifier, one for both (32-bit hosts find it too: the mail test).
        progid = reg_values("HKLM\\Software\\Classes\\" + com.PROGID + "\\CLSID", "64")
        self.assertEqual((progid or {}).get("(Default)"), com.CLSID)
        # The one type library names each file for its platform.
        typelib = "HKEY_CLASSES_ROOT\\TypeLib\\" + com.LIBID + "\\a.0\\0"
        self.assertEqual(reg_values(typelib + "\\win64", "64"), {"(Default)": FOLDER + "\\Hikyaku.dll"})
        self.assertEqual(reg_values(typelib + "\\win32", "64"),
                         {"(Default)": FOLDER + "\\x86\\Hikyaku.dll"})

    def test_the_start_menu_and_the_uninstall_entry(self):
        shortcuts = {"Tansaku ヘルプ.lnk": FOLDER + "\\Tansaku.chm"}
        if HAS_PROGRAM:
            shortcuts["Tansaku.lnk"] = FOLDER + "\\Tansaku.exe"
        self.assertEqual(sorted(os.listdir(MENU_ON_LINUX)), sorted(shortcuts))
        for name, target in shortcuts.items():
            # A shell link holds its target's path (among others as UTF-16 text).
            data = read(os.path.join(MENU_ON_LINUX, name))
            self.assertTrue(target.encode("utf-16-le") in data or target.encode("cp932") in data,
                            name)
        values = reg_values(UNINSTALL_KEY, "64")
        self.assertIsNotNone(values, UNINSTALL_KEY)
        self.assertEqual(values["DisplayName"], "Tansaku")
        self.assertEqual(values["DisplayVersion"], VERSION)
        self.assertEqual(values["InstallLocation"], FOLDER)
        self.assertEqual(values["UninstallString"], '"' + FOLDER + '\\uninstall.exe"')
        self.assertEqual(values["QuietUninstallString"], '"' + FOLDER + '\\uninstall.exe" /S')
        self.assertEqual(values["NoModify"], "0x1")
        self.assertGreater(int(values["EstimatedSize"], 16), 1000)  # KB
        if HAS_PROGRAM:
            self.assertEqual(values["DisplayIcon"], FOLDER + "\\Tansaku.exe")
        # Written for 64-bit Windows only, where "Apps and Features" reads it.
        self.assertIsNone(reg_values(UNINSTALL_KEY, "32"))

    SUBJECT = "月次報告７月分"
    FROM_NAME = "山田太郎"
    ATTACHMENT = bytes(range(256)) * 8

    def send_with(self, cscript):
        from smtp_peer import SmtpPeer, spaced
        locale = com.japanese_locale()
        if locale is None:
            self.skipTest("no Japanese locale for Wine (localedef of the locales package)")
        attachment = self.path("報告.bin")
        with open(attachment, "wb") as f:
            f.write(self.ATTACHMENT)
        with SmtpPeer() as peer:
            arguments = ["127.0.0.1", str(peer.port), "taro@example.jp", self.FROM_NAME,
                         "hanako@example.jp", self.SUBJECT, "本文です。\r\n",
                         com.win_path(attachment), "0", "1", "1", "30"]
            script = self.path("send.vbs")
            with open(script, "w", encoding="cp932", newline="\r\n") as f:
                f.write('Set mail = CreateObject("{}")\n'.format(com.PROGID) +
                        "result = mail.SendEmail(" +
                        ", ".join(com.vb_text(a) for a in arguments) +
                        ")\nWScript.Echo \"outcome \" & result\n")
            status, out, err = com.wine(cscript, "//nologo", com.win_path(script), env=locale,
                                        encoding="cp932")
            self.assertIn("outcome 0\n", out, out + err)
            received, = peer.wait_for(1)
        self.assertEqual(spaced(received.subject), self.SUBJECT)
        self.assertEqual(spaced(received.from_name), self.FROM_NAME)
        [(_, data)] = received.attachments
        self.assertEqual(data, self.ATTACHMENT)
        # The file's name as the classic form writes it: in the wire's code page, undecoded.
        self.assertIn(b'name="' + "報告.bin".encode("cp932") + b'"', received.raw)

    def test_vbscript_mails_through_each_installed_dll(self):
        for view, cscript in (("64", "cscript"), ("32", CSCRIPT_32)):
            with self.subTest(view=view):
                self.send_with(cscript)

    def test_the_installed_program_reports_and_sends(self):
        if not HAS_PROGRAM:
            self.skipTest("the installer holds no Tansaku.exe (not built yet)")
        from smtp_peer import SmtpPeer
        # From a console: Tansaku.com, which the prompt finds first, runs Tansaku.exe.
        program = FOLDER + "\\Tansaku.com"
        status, out, err = com.wine(program, "--report")
        self.assertEqual(status, 0, out + err)
        self.assertTrue(out.startswith("[システム情報]\nコンピュータ名："), out[:80] + err)
        self.assertIn("\n[ドライブ情報]\nDisk C:\\\n", out)
        # --send creates the class that the installer registered.
        with SmtpPeer() as peer:
            settings = self.path("my.ini")
            with open(settings, "wb") as f:
                f.write(("[Tansaku]\r\nSmtpServer=127.0.0.1\r\nSmtpPort={}\r\n"
                         "From=taro@example.jp\r\nTo=hanako@example.jp\r\n"
                         "Subject=PC情報\r\n").format(peer.port).encode("cp932"))
            status, out, err = com.wine(program, "--send", "--settings", com.win_path(settings))
            self.assertEqual(status, 0, out + err)
            self.assertIn("tansaku: メールを送信しました。", err)
            [mail] = peer.wait_for(1)
        self.assertEqual(mail.subject.replace(" ", ""), "PC情報")  # ASCII beside an encoded word
        self.assertTrue(mail.body.startswith("[システム情報]"), mail.body[:80])
        self.assertIn("コンピュータ名：", mail.body)


class Uninstall(unittest.TestCase):
    def test_a_silent_uninstall_leaves_no_file_and_no_key(self):
        status, out, err = com.wine(FOLDER + "\\uninstall.exe", "/S")
        self.assertEqual(status, 0, out + err)
        # The uninstaller runs from a copy of itself in the temporary folder, which ends
        # after the one started here: wait for every program of the prefix.
        wineserver("-w")
        self.assertFalse(os.path.exists(FOLDER_ON_LINUX), sorted(installed_files()))
        self.assertFalse(os.path.exists(MENU_ON_LINUX))
        # No key in either view, and no value naming the folder: the prefix's registry
        # files (written out now that its server has ended) hold both views as text.
        lines = []
        for name in ("system.reg", "user.reg", "userdef.reg"):
            lines += read(os.path.join(PREFIX, name)).decode("utf-8", "replace").splitlines()
        for trace in (com.CLSID, com.LIBID, com.IID, com.PROGID,
                      "CurrentVersion\\\\Uninstall\\\\Tansaku", "Program Files\\\\Tansaku"):
            with self.subTest(trace=trace):
                self.assertEqual([line for line in lines if trace.lower() in line.lower()], [])
        # The same as a program of each view asks for it.
        for view in ("64", "32"):
            for key in ("HKLM\\Software\\Classes\\CLSID\\" + com.CLSID, UNINSTALL_KEY):
                with self.subTest(view=view, key=key):
                    self.assertIsNone(reg_values(key, view))
        # Passed: the prefix (over a gigabyte) is not needed again.
        wineserver("-k")
        shutil.rmtree(PREFIX, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
