# SPDX-License-Identifier: MIT
"""Hikyaku.dll as Windows programs meet it, under Wine: regsvr32 and reg for its keys, a
C++ client (com_client.exe) through the interface table and through IDispatch, and
VBScript through Wine's cscript. Over the stand-in DLL the tests read what reached
clsSendEmail; over the real DLL (when it is built) both clients mail aiosmtpd on
127.0.0.1 and the received mail is read back with Python's email package.

Environment (set by ctest): COM_WINE_RUN, COM_WINEPREFIX, COM_STUB_DLL, COM_CLIENT,
COM_REAL_DLL (empty while the real DLL is not built), COM_REAL_DLL32 (the 32-bit DLL, for
the cases of both registry views), COM_OBJDUMP."""

import os
import re
import subprocess
import tempfile
import unittest

WINE_RUN = os.environ.get("COM_WINE_RUN", "")
PREFIX = os.environ.get("COM_WINEPREFIX", "")
STUB_DLL = os.environ.get("COM_STUB_DLL", "")
CLIENT = os.environ.get("COM_CLIENT", "")
REAL_DLL = os.environ.get("COM_REAL_DLL", "")
REAL_DLL32 = os.environ.get("COM_REAL_DLL32", "")
OBJDUMP = os.environ.get("COM_OBJDUMP", "")

CLSID = "{8104580D-1FB8-456D-82B8-97655D34297F}"
IID = "{FDC48782-BAA7-4070-98B0-96441249200C}"
LIBID = "{43548688-0584-4B3E-8A36-9B7A9392D2C4}"
PROGID = "Hikyaku.clsSendEmail"
# The automation marshaler, which RegisterTypeLib names for a dual interface.
OLEAUTOMATION_MARSHALER = "{00020424-0000-0000-C000-000000000046}"
SEPARATOR = "\x1f"

# The twelve texts of SendEmail, then Security, UserName, Password, CAFile and Charset: Japanese,
# a character outside the BMP (a surrogate pair), CR LF, an embedded NUL and an empty text.
ARGUMENTS = [
    "smtp.例え.jp", "587", "taro@example.jp", "山田\x00太郎", "hanako@example.jp;jiro@example.jp",
    "月次報告 𠮷野家 ①", "こんにちは。\r\n二行目です。\r\n", "C:\\報告\\a.txt,C:\\b.bin",
    "1.0", "01", "1", "30",
]
OPTIONS = ["starttls", "ユーザー", "秘密のパスワード", "C:\\証明書\\ca.pem", "utf-8"]
# What a script on a Japanese PC can hold (code page 932): no NUL, nothing outside it.
VB_ARGUMENTS = [
    "smtp.例え.jp", "587", "taro@example.jp", "山田太郎", "hanako@example.jp;jiro@example.jp",
    "月次報告 ① \"至急\"", "こんにちは。\r\n二行目です。\r\n", "C:\\報告\\a.txt,C:\\b.bin",
    "1.0", "01", "1", "30",
]


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args, env=None, timeout=180, encoding="utf-8"):
    """(exit status, standard output, standard error) of a Windows program."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    done = subprocess.run([WINE_RUN, PREFIX, *args], capture_output=True, text=True,
                          encoding=encoding, errors="replace", env=full_env, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def write_fields(path, fields):
    with open(path, "wb") as f:
        f.write(SEPARATOR.join(fields).encode("utf-16-le", "surrogatepass"))


def read_fields(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-16-le", "surrogatepass").split(SEPARATOR)


def reg_query(key):
    """The text of `reg query KEY /s`, or None when the key is not there."""
    status, out, err = wine("reg", "query", key, "/s")
    if status != 0:
        return None
    return out


def reg_value(listing, key, name):
    """A value from a `reg query /s` listing: name "(Default)" for the default value."""
    current = None
    for line in listing.splitlines():
        if line.startswith("HKEY_"):
            current = line.strip().upper()
            continue
        if current == key.upper():
            m = re.match(r"\s+(.+?)\s{4}REG_SZ\s{4}(.*)$", line)
            if m and m.group(1) == name:
                return m.group(2)
    return None


def regsvr32(*args):
    return wine("regsvr32", *args)


def client_elevated():
    status, out, _ = wine(CLIENT, "elevated")
    m = re.search(r"^elevated (\d)$", out, re.M)
    assert m, "com_client did not run: " + out
    return m.group(1) == "1"


def vb_text(text):
    """A VBScript string expression for `text`."""
    return '"' + text.replace('"', '""').replace("\r\n", '" & vbCrLf & "') + '"'


_japanese_locale = None


def japanese_locale():
    """The environment of a Japanese PC for Wine: Wine takes the ANSI code page from the
    Unix locale, and ja_JP gives 932. Wine's cscript reads a script through that code page
    (it runs no UTF-16 script and its VBScript has no ChrW or AscW), and writes WScript.Echo
    in it. The locale is built here (localedef, Debian's locales package), as the machine
    may have none. None when it cannot be built."""
    global _japanese_locale
    if _japanese_locale is None:
        folder = tempfile.mkdtemp(prefix="com-locale-")
        done = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                               os.path.join(folder, "ja_JP.UTF-8")], capture_output=True)
        _japanese_locale = ({"LOCPATH": folder, "LC_ALL": "ja_JP.UTF-8"}
                            if os.path.isdir(os.path.join(folder, "ja_JP.UTF-8")) else {})
        if not _japanese_locale:
            print("localedef failed:", done.stderr.decode(errors="replace"))
    return _japanese_locale or None


class ComCase(unittest.TestCase):
    dll = STUB_DLL

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def run_client(self, mode, fields, env=None):
        """com_client MODE over `fields`: (stdout, the fields it wrote back)."""
        write_fields(self.path("in.bin"), fields)
        out = self.path("out.bin")
        status, stdout, stderr = wine(CLIENT, mode, win_path(self.path("in.bin")), win_path(out),
                                      env=env)
        self.assertIn("done 0", stdout, stdout + stderr)
        self.assertEqual(status, 0, stdout + stderr)
        return stdout, read_fields(out)

    def run_vbscript(self, body, env=None):
        """Runs a script saved as a Japanese PC saves it (code page 932) under Wine's
        cscript: (status, standard output, standard error)."""
        locale = japanese_locale()
        if locale is None:
            self.skipTest("no Japanese locale for Wine (localedef of the locales package)")
        script = self.path("client.vbs")
        with open(script, "w", encoding="cp932", newline="\r\n") as f:
            f.write(body)
        return wine("cscript", "//nologo", win_path(script), env={**locale, **(env or {})},
                    encoding="cp932")


def regsvr32_as(limited, *args):
    """regsvr32 ARGS, run elevated (Wine's default) or with the user's limited token."""
    if not limited:
        return regsvr32(*args)
    return wine(CLIENT, "limited", "regsvr32 " + " ".join(args))


def register(dll, limited=False):
    status, out, err = regsvr32_as(limited, "/s", win_path(dll))
    assert status == 0, "regsvr32 /s failed: " + out + err


def unregister(dll, limited=False):
    regsvr32_as(limited, "/u", "/s", win_path(dll))


class Registration(ComCase):
    FULL = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}

    def setUp(self):
        super().setUp()
        for limited in (False, True):
            unregister(self.dll, limited)
            self.addCleanup(unregister, self.dll, limited)
        self.elevated = client_elevated()

    def hives(self, limited):
        """(the hive registration must write, the one it must leave alone)."""
        if self.elevated and not limited:
            return "HKLM", "HKCU"
        return "HKCU", "HKLM"

    def classes(self, hive, below):
        return "{}\\Software\\Classes\\{}".format(self.FULL[hive], below)

    def test_register_writes_the_keys_in_the_hive_of_the_process(self):
        for limited in (False, True):
            with self.subTest(limited=limited):
                self.check_registration(limited)

    def check_registration(self, limited):
        hive, other = self.hives(limited)
        register(self.dll, limited)
        self.addCleanup(unregister, self.dll, limited)
        dll = win_path(self.dll)
        class_key = self.classes(hive, "CLSID\\" + CLSID)
        listing = reg_query(class_key)
        self.assertIsNotNone(listing, class_key)
        expected = [
            (class_key, "(Default)", "clsSendEmail"),
            (class_key + "\\InprocServer32", "(Default)", dll),
            (class_key + "\\InprocServer32", "ThreadingModel", "Apartment"),
            (class_key + "\\ProgID", "(Default)", PROGID),
            (class_key + "\\TypeLib", "(Default)", LIBID),
            (class_key + "\\Version", "(Default)", "10.0"),
        ]
        for key, name, value in expected:
            self.assertEqual(reg_value(listing, key, name), value, listing)
        progid_key = self.classes(hive, PROGID)
        listing = reg_query(progid_key)
        self.assertIsNotNone(listing, progid_key)
        self.assertEqual(reg_value(listing, progid_key + "\\CLSID", "(Default)"), CLSID)
        # Nothing in the other hive.
        for below in ("CLSID\\" + CLSID, PROGID):
            self.assertIsNone(reg_query(self.classes(other, below)))
        # The type library (version keys are hexadecimal: 10.0 is "a.0") and its interface,
        # looked up where clients look (Wine's RegisterTypeLibForUser writes them for the
        # machine).
        typelib = "HKEY_CLASSES_ROOT\\TypeLib\\" + LIBID
        listing = reg_query(typelib)
        self.assertIsNotNone(listing, typelib)
        self.assertEqual(reg_value(listing, typelib + "\\a.0", "(Default)"), "Hikyaku")
        self.assertEqual(reg_value(listing, typelib + "\\a.0\\0\\win64", "(Default)"), dll)
        interface = "HKEY_CLASSES_ROOT\\Interface\\" + IID
        listing = reg_query(interface)
        self.assertIsNotNone(listing, interface)
        self.assertEqual(reg_value(listing, interface, "(Default)"), "_clsSendEmail")
        self.assertEqual(reg_value(listing, interface + "\\TypeLib", "(Default)"), LIBID)
        self.assertEqual(reg_value(listing, interface + "\\ProxyStubClsid32", "(Default)"),
                         OLEAUTOMATION_MARSHALER)
        # The class is found by its program identifier and created from there. (Wine's COM
        # reads the machine's classes only: per-user classes are Windows's merge.)
        if hive == "HKLM":
            status, stdout, stderr = wine(CLIENT, "dispatch-errors")
            self.assertIn("ProgID names the class: yes", stdout, stdout + stderr)
            self.assertIn("CoCreateInstance 0x00000000", stdout)
        unregister(self.dll, limited)

    def test_unregister_removes_every_key(self):
        for limited in (False, True):
            with self.subTest(limited=limited):
                self.check_unregistration(limited)

    def check_unregistration(self, limited):
        hive, _ = self.hives(limited)
        register(self.dll, limited)
        keys = [self.classes(hive, "CLSID\\" + CLSID), self.classes(hive, PROGID),
                "HKEY_CLASSES_ROOT\\TypeLib\\" + LIBID, "HKEY_CLASSES_ROOT\\Interface\\" + IID]
        if hive == "HKLM":  # Wine's HKEY_CLASSES_ROOT is the machine's classes alone
            keys += ["HKEY_CLASSES_ROOT\\CLSID\\" + CLSID, "HKEY_CLASSES_ROOT\\" + PROGID]
        for key in keys:
            self.assertIsNotNone(reg_query(key), key)
        status, out, err = regsvr32_as(limited, "/u", "/s", win_path(self.dll))
        self.assertEqual(status, 0, out + err)
        for key in keys:
            status, out, err = wine("reg", "query", key)
            self.assertNotEqual(status, 0, key + ": " + out)
            self.assertNotIn(CLSID, out)
        # The class can no longer be made.
        status, stdout, stderr = wine(CLIENT, "dispatch-errors")
        self.assertIn("CLSIDFromProgID 0x800401f3", stdout, stdout + stderr)  # CO_E_CLASSSTRING
        self.assertIn("CoCreateInstance 0x80040154", stdout)                  # REGDB_E_CLASSNOTREG
        # Unregistering what is not registered is no error.
        status, out, err = regsvr32_as(limited, "/u", "/s", win_path(self.dll))
        self.assertEqual(status, 0, out + err)

    def test_register_without_silent_reports_success(self):
        status, out, err = regsvr32(win_path(self.dll))
        self.assertEqual(status, 0, out + err)
        self.assertIn("Successfully registered", out + err)
        self.assertIsNotNone(reg_query("HKEY_CLASSES_ROOT\\" + PROGID))
        status, out, err = regsvr32("/u", win_path(self.dll))
        self.assertEqual(status, 0, out + err)
        self.assertIn("Successfully unregistered", out + err)
        self.assertIsNone(reg_query("HKEY_CLASSES_ROOT\\" + PROGID))

    def test_dll_needs_no_runtime_files(self):
        system = {"kernel32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "user32.dll",
                  "gdi32.dll", "comctl32.dll", "ws2_32.dll", "wsock32.dll", "secur32.dll",
                  "crypt32.dll", "shell32.dll", "msvcrt.dll", "ucrtbase.dll", "version.dll",
                  "shlwapi.dll", "bcrypt.dll", "ntdll.dll", "rpcrt4.dll", "uxtheme.dll"}
        for dll in filter(None, [STUB_DLL, REAL_DLL]):
            with self.subTest(dll=dll):
                dump = subprocess.run([OBJDUMP, "-p", dll], capture_output=True, text=True,
                                      check=True).stdout
                names = {n.lower() for n in re.findall(r"DLL Name: (\S+)", dump)}
                self.assertTrue(names, dump[:2000])
                self.assertLessEqual(names, system)
                self.assertFalse([n for n in names if n.startswith("lib")])
                exports = set(re.findall(r"^\s+\[\s*\d+\] (\S+)$", dump, re.M))
                self.assertLessEqual({"DllRegisterServer", "DllUnregisterServer",
                                      "DllGetClassObject", "DllCanUnloadNow"}, exports)

    def test_version_resource(self):
        out = self.path("version.bin")
        status, stdout, stderr = wine(CLIENT, "version", win_path(self.dll), win_path(out))
        self.assertEqual(status, 0, stdout + stderr)
        product, description, version, fixed = read_fields(out)
        self.assertEqual(product, "Hikyaku")
        self.assertEqual(description, "メール送信コンポーネント")
        self.assertRegex(version, r"^\d+\.\d+\.\d+$")
        self.assertEqual(fixed, version + ".0")


class StubCalls(ComCase):
    @classmethod
    def setUpClass(cls):
        unregister(STUB_DLL)
        register(STUB_DLL)

    @classmethod
    def tearDownClass(cls):
        unregister(STUB_DLL)

    def stub_env(self, outcome="0"):
        return {"HIKYAKU_STUB_RECORD": win_path(self.path("record.bin")),
                "HIKYAKU_STUB_OUTCOME": outcome}

    def recorded(self):
        return read_fields(self.path("record.bin"))

    def check_created(self, stdout):
        self.assertIn("CLSIDFromProgID 0x00000000", stdout)
        self.assertIn("ProgID names the class: yes", stdout)
        self.assertIn("CoCreateInstance 0x00000000", stdout)

    def test_table_call_passes_the_twelve_texts_in_order(self):
        stdout, back = self.run_client("table", ARGUMENTS + OPTIONS, env=self.stub_env("7"))
        self.check_created(stdout)
        self.assertIn("SendEmail 0x00000000", stdout)
        self.assertEqual(back[0], "7")
        self.assertEqual(self.recorded()[:12], ARGUMENTS)

    def test_dispatch_call_passes_the_twelve_texts_in_order(self):
        stdout, back = self.run_client("dispatch", ARGUMENTS + OPTIONS, env=self.stub_env("9"))
        self.check_created(stdout)
        self.assertIn("Invoke SendEmail 0x00000000", stdout)
        self.assertIn("outcome 9 (VARIANT type 3)", stdout)  # VT_I4
        self.assertEqual(self.recorded()[:12], ARGUMENTS)
        self.assertEqual(self.recorded()[12:], OPTIONS)

    def test_null_texts_arrive_empty(self):
        fields = ["<null>"] * 17
        fields[1] = "25"
        stdout, back = self.run_client("table", fields, env=self.stub_env())
        self.assertIn("SendEmail 0x00000000", stdout)
        self.assertEqual(self.recorded(), [""] + ["25"] + [""] * 15)
        self.assertEqual(back, ["0", "", "", "", "", ""])

    def test_outcomes_come_back(self):
        for mode in ("table", "dispatch"):
            for outcome in ("0", "1", "10", "14", "-1", "2147483647", "-2147483648"):
                with self.subTest(mode=mode, outcome=outcome):
                    stdout, back = self.run_client(mode, ARGUMENTS + OPTIONS,
                                                   env=self.stub_env(outcome))
                    self.assertEqual(back[0], outcome)
                    self.assertIn("outcome " + outcome, stdout)

    def test_a_throwing_job_is_outcome_1_not_a_failed_call(self):
        for mode, call in (("table", "SendEmail"), ("dispatch", "Invoke SendEmail")):
            with self.subTest(mode=mode):
                stdout, back = self.run_client(mode, ARGUMENTS + OPTIONS,
                                               env=self.stub_env("throw"))
                self.assertIn(call + " 0x00000000", stdout)
                self.assertEqual(back[0], "1")

    def test_properties_round_trip_and_the_password_is_never_read_back(self):
        for mode in ("table", "dispatch"):
            with self.subTest(mode=mode):
                stdout, back = self.run_client(mode, ARGUMENTS + OPTIONS, env=self.stub_env())
                self.assertEqual(back[1:], [OPTIONS[0], OPTIONS[1], "", OPTIONS[3], OPTIONS[4]])
                # The password reached the job all the same.
                self.assertEqual(self.recorded()[12:], OPTIONS)

    def test_dispatch_refuses_bad_calls(self):
        status, stdout, stderr = wine(CLIENT, "dispatch-errors", env=self.stub_env())
        self.assertIn("done 0", stdout, stdout + stderr)
        for line in ("GetTypeInfoCount 0x00000000", "type infos 1", "GetTypeInfo 0x00000000",
                     "type info names _clsSendEmail",
                     "unknown name 0x80020006",        # DISP_E_UNKNOWNNAME
                     "name in other case 0x00000000", "dispid 1",
                     "eleven arguments 0x8002000e"):   # DISP_E_BADPARAMCOUNT
            self.assertIn(line + "\n", stdout)
        # The call with a missing argument never reached the job.
        self.assertFalse(os.path.exists(self.path("record.bin")))

    def test_dll_can_unload_only_when_nothing_is_held(self):
        status, stdout, stderr = wine(CLIENT, "unload")
        self.assertIn("done 0", stdout, stdout + stderr)
        for line in ("CoGetClassObject 0x00000000",
                     "DllCanUnloadNow with the class object held 0x00000001",
                     "CreateInstance 0x00000000",
                     "CreateInstance aggregated 0x80040110",  # CLASS_E_NOAGGREGATION
                     "LockServer(TRUE) 0x00000000",
                     "DllCanUnloadNow with a lock and an object 0x00000001",
                     "DllCanUnloadNow with a lock 0x00000001",
                     "DllCanUnloadNow with nothing held 0x00000000"):
            self.assertIn(line + "\n", stdout)
        # And after a call through the table.
        stdout, _ = self.run_client("table", ARGUMENTS + OPTIONS, env=self.stub_env())
        self.assertIn("DllCanUnloadNow with the object alive 0x00000001", stdout)
        self.assertIn("DllCanUnloadNow after release 0x00000000", stdout)

    def test_vbscript_passes_the_twelve_texts_and_gets_the_outcome(self):
        arguments = VB_ARGUMENTS
        body = ('Set mail = CreateObject("{}")\n'.format(PROGID) +
                "result = mail.SendEmail(" + ", ".join(vb_text(a) for a in arguments) + ")\n"
                'WScript.Echo "outcome " & result & " " & TypeName(result)\n')
        status, stdout, stderr = self.run_vbscript(body, env=self.stub_env("8"))
        self.assertIn("outcome 8 Long\n", stdout, stdout + stderr)
        self.assertEqual(status, 0, stdout + stderr)
        self.assertEqual(self.recorded()[:12], arguments)

    def test_vbscript_properties(self):
        lines = ['Set mail = CreateObject("{}")'.format(PROGID)]
        for name, value in zip(("Security", "UserName", "Password", "CAFile", "Charset"),
                               OPTIONS):
            lines.append("mail.{} = {}".format(name, vb_text(value)))
        lines.append("result = mail.SendEmail(" + ", ".join(['""'] * 12) + ")")
        for name in ("Security", "UserName", "Password", "CAFile", "Charset"):
            lines.append('WScript.Echo "{0} [" & mail.{0} & "]"'.format(name))
        status, stdout, stderr = self.run_vbscript("\n".join(lines) + "\n", env=self.stub_env())
        got = dict(re.findall(r"^(\w+) \[(.*)\]$", stdout, re.M))
        self.assertEqual(got,
                         {"Security": OPTIONS[0], "UserName": OPTIONS[1], "Password": "",
                          "CAFile": OPTIONS[3], "Charset": OPTIONS[4]}, stdout + stderr)
        self.assertEqual(self.recorded()[12:], OPTIONS)


@unittest.skipUnless(REAL_DLL and os.path.exists(REAL_DLL),
                     "the real Hikyaku.dll is not built yet (no job for Windows)")
class RealMail(ComCase):
    dll = REAL_DLL

    @classmethod
    def setUpClass(cls):
        unregister(REAL_DLL)
        register(REAL_DLL)

    @classmethod
    def tearDownClass(cls):
        unregister(REAL_DLL)

    # JIS X 0208 text: the reader of the received mail (Python's iso-2022-jp codec) knows
    # no NEC row-13 characters such as ①, which the encoding tests cover.
    SUBJECT = "月次報告７月分"
    FROM_NAME = "山田太郎"
    BODY = "こんにちは。\r\n今月の報告を送ります。\r\n"
    ATTACHMENT = bytes(range(256)) * 40 + "添付".encode("utf-8")

    def mail_arguments(self, port):
        attachment = self.path("報告.bin")
        with open(attachment, "wb") as f:
            f.write(self.ATTACHMENT)
        return ["127.0.0.1", str(port), "taro@example.jp", self.FROM_NAME, "hanako@example.jp",
                self.SUBJECT, self.BODY, win_path(attachment), "0", "1", "1", "30"]

    def check_received(self, peer):
        from smtp_peer import spaced, unpadded
        received, = peer.wait_for(1)
        self.assertEqual(received.mail_from, "taro@example.jp")
        self.assertEqual(received.rcpt_tos, ["hanako@example.jp"])
        self.assertEqual(spaced(received.subject), spaced(self.SUBJECT))
        self.assertEqual(spaced(received.from_name), self.FROM_NAME)
        self.assertEqual(unpadded(received.body).replace("\r\n", "\n"),
                         unpadded(self.BODY).replace("\r\n", "\n"))
        [(name, data)] = received.attachments
        self.assertEqual(data, self.ATTACHMENT)
        # The name is written in the wire's code page, undecoded (no folder in front).
        self.assertIn(b'name="' + "報告.bin".encode("cp932") + b'"', received.raw)

    def test_table_client_delivers_a_japanese_mail_with_an_attachment(self):
        from smtp_peer import SmtpPeer
        with SmtpPeer() as peer:
            stdout, back = self.run_client("table",
                                           self.mail_arguments(peer.port) + ["", "", "", "", ""])
            self.assertIn("SendEmail 0x00000000", stdout)
            self.assertEqual(back[0], "0", stdout)
            self.check_received(peer)

    def test_the_utf8_form_through_the_table(self):
        # The Charset property: the characters the classic form cannot carry arrive exactly.
        import email
        import email.policy
        from smtp_peer import SmtpPeer
        subject = "月次報告 ①㈱髙﨑 😀"
        with SmtpPeer() as peer:
            arguments = self.mail_arguments(peer.port)
            arguments[5] = subject
            stdout, back = self.run_client("table", arguments + ["", "", "", "", "utf-8"])
            self.assertEqual(back[0], "0", stdout)
            self.assertEqual(back[5], "utf-8")
            received, = peer.wait_for(1)
        strict = email.message_from_bytes(received.raw, policy=email.policy.strict)
        self.assertEqual(str(strict["Subject"]), subject)
        self.assertEqual(strict["From"].addresses[0].display_name, self.FROM_NAME)
        self.assertEqual([name for name, _ in received.attachments], ["報告.bin"])
        self.assertEqual(received.text_part().get_content_charset(), "utf-8")

    def test_vbscript_delivers_a_japanese_mail_with_an_attachment(self):
        from smtp_peer import SmtpPeer
        with SmtpPeer() as peer:
            arguments = self.mail_arguments(peer.port)
            body = ('Set mail = CreateObject("{}")\n'.format(PROGID) +
                    "result = mail.SendEmail(" + ", ".join(vb_text(a) for a in arguments) +
                    ")\nWScript.Echo \"outcome \" & result\n")
            status, stdout, stderr = self.run_vbscript(body)
            self.assertIn("outcome 0\n", stdout, stdout + stderr)
            self.check_received(peer)


# Wine's 32-bit programs: a 64-bit prefix keeps them in SysWOW64, as Windows does.
REGSVR32_32 = "C:\\windows\\syswow64\\regsvr32.exe"
CSCRIPT_32 = "C:\\windows\\syswow64\\cscript.exe"


class BothViews(RealMail):
    """The 64-bit and the 32-bit Hikyaku.dll registered side by side, each in its own
    registry view, as an installer leaves them: 32-bit hosts (SysWOW64\\cscript.exe, 32-bit
    Office) load the one, 64-bit hosts the other."""

    @classmethod
    def setUpClass(cls):
        cls.unregister_both()
        register(REAL_DLL)
        cls.register32()

    @classmethod
    def tearDownClass(cls):
        cls.unregister_both()

    @staticmethod
    def register32():
        status, out, err = wine(REGSVR32_32, "/s", win_path(REAL_DLL32))
        assert status == 0, "32-bit regsvr32 /s failed: " + out + err

    @staticmethod
    def unregister_both():
        unregister(REAL_DLL)
        wine(REGSVR32_32, "/u", "/s", win_path(REAL_DLL32))

    def server_of(self, view):
        key = "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\" + CLSID + "\\InprocServer32"
        status, out, err = wine("reg", "query", key, "/ve", "/reg:" + view)
        if status != 0:
            return None
        m = re.search(r"REG_SZ\s{4}(.*)$", out, re.M)
        return m.group(1).strip() if m else None

    def run_vbscript32(self, body):
        locale = japanese_locale()
        if locale is None:
            self.skipTest("no Japanese locale for Wine (localedef of the locales package)")
        script = self.path("client32.vbs")
        with open(script, "w", encoding="cp932", newline="\r\n") as f:
            f.write(body)
        return wine(CSCRIPT_32, "//nologo", win_path(script), env=locale, encoding="cp932")

    def send_body(self, port):
        arguments = self.mail_arguments(port)
        return ('Set mail = CreateObject("{}")\n'.format(PROGID) +
                "result = mail.SendEmail(" + ", ".join(vb_text(a) for a in arguments) +
                ")\nWScript.Echo \"outcome \" & result\n")

    def test_each_dll_is_registered_in_its_own_view(self):
        self.assertEqual(self.server_of("64"), win_path(REAL_DLL))
        self.assertEqual(self.server_of("32"), win_path(REAL_DLL32))
        # The one type library names both files, each for its platform.
        typelib = "HKEY_CLASSES_ROOT\\TypeLib\\" + LIBID
        listing = reg_query(typelib)
        self.assertIsNotNone(listing, typelib)
        self.assertEqual(reg_value(listing, typelib + "\\a.0\\0\\win64", "(Default)"),
                         win_path(REAL_DLL))
        self.assertEqual(reg_value(listing, typelib + "\\a.0\\0\\win32", "(Default)"),
                         win_path(REAL_DLL32))

    def test_32_bit_cscript_delivers_a_japanese_mail_with_an_attachment(self):
        from smtp_peer import SmtpPeer
        with SmtpPeer() as peer:
            status, stdout, stderr = self.run_vbscript32(self.send_body(peer.port))
            self.assertIn("outcome 0\n", stdout, stdout + stderr)
            self.check_received(peer)

    def test_64_bit_cscript_still_reaches_the_64_bit_dll(self):
        from smtp_peer import SmtpPeer
        with SmtpPeer() as peer:
            status, stdout, stderr = self.run_vbscript(self.send_body(peer.port))
            self.assertIn("outcome 0\n", stdout, stdout + stderr)
            self.check_received(peer)

    def test_unregistering_one_leaves_the_other(self):
        from smtp_peer import SmtpPeer
        try:
            wine(REGSVR32_32, "/u", "/s", win_path(REAL_DLL32))
            self.assertIsNone(self.server_of("32"))
            self.assertEqual(self.server_of("64"), win_path(REAL_DLL))
            # The program identifier, shared by both views, still names the class for the
            # 64-bit hosts, which still send.
            self.assertIsNotNone(reg_query("HKEY_CLASSES_ROOT\\" + PROGID))
            with SmtpPeer() as peer:
                status, stdout, stderr = self.run_vbscript(self.send_body(peer.port))
                self.assertIn("outcome 0\n", stdout, stdout + stderr)
                self.check_received(peer)
            self.register32()
            unregister(REAL_DLL)
            self.assertIsNone(self.server_of("64"))
            self.assertEqual(self.server_of("32"), win_path(REAL_DLL32))
            with SmtpPeer() as peer:
                status, stdout, stderr = self.run_vbscript32(self.send_body(peer.port))
                self.assertIn("outcome 0\n", stdout, stdout + stderr)
                self.check_received(peer)
            # The last one gone, nothing is left.
            wine(REGSVR32_32, "/u", "/s", win_path(REAL_DLL32))
            for key in ("HKEY_CLASSES_ROOT\\" + PROGID, "HKEY_CLASSES_ROOT\\TypeLib\\" + LIBID):
                self.assertIsNone(reg_query(key), key)
        finally:
            self.unregister_both()
            register(REAL_DLL)
            self.register32()


if __name__ == "__main__":
    unittest.main()
