# SPDX-License-Identifier: MIT
"""libhikyaku from Python's ctypes, against a real SMTP server (aiosmtpd on 127.0.0.1):
the UTF-8 call, the interface table, and a small C program over the same library."""

import ctypes
import os
import subprocess
import tempfile
import unittest

from smtp_peer import SmtpPeer, spaced, unpadded

LIBRARY = os.environ["HIKYAKU_LIBRARY"]
C_PROGRAM = os.environ.get("HIKYAKU_C_PROGRAM", "")

# No display: the job runs its terminal form.
os.environ.pop("DISPLAY", None)
os.environ.pop("WAYLAND_DISPLAY", None)
os.environ.pop("QT_QPA_PLATFORM", None)

lib = ctypes.CDLL(LIBRARY)
lib.HikyakuSendEmail.restype = ctypes.c_int32
lib.HikyakuSendEmail.argtypes = [ctypes.c_char_p] * 12
lib.DllCanUnloadNow.restype = ctypes.c_int32


class SendOptions(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("Security", ctypes.c_char_p),
                ("UserName", ctypes.c_char_p), ("Password", ctypes.c_char_p),
                ("CAFile", ctypes.c_char_p)]


lib.HikyakuSendEmailEx.restype = ctypes.c_int32
lib.HikyakuSendEmailEx.argtypes = [ctypes.c_char_p] * 12 + [ctypes.POINTER(SendOptions)]


class Guid(ctypes.Structure):
    _fields_ = [("Data1", ctypes.c_uint32), ("Data2", ctypes.c_uint16),
                ("Data3", ctypes.c_uint16), ("Data4", ctypes.c_uint8 * 8)]


class Text(ctypes.Structure):
    _fields_ = [("units", ctypes.POINTER(ctypes.c_uint16)), ("length", ctypes.c_size_t)]


def text(value, keep):
    data = value.encode("utf-16-le")
    units = (ctypes.c_uint16 * max(1, len(data) // 2)).from_buffer_copy(data or b"\0\0")
    keep.append(units)
    return Text(ctypes.cast(units, ctypes.POINTER(ctypes.c_uint16)), len(data) // 2)


SendEmailSlot = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, *([Text] * 12),
                                 ctypes.POINTER(ctypes.c_int32))
ReleaseSlot = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)


class Table(ctypes.Structure):
    _fields_ = [("QueryInterface", ctypes.c_void_p), ("AddRef", ctypes.c_void_p),
                ("Release", ReleaseSlot), ("GetTypeInfoCount", ctypes.c_void_p),
                ("GetTypeInfo", ctypes.c_void_p), ("GetIDsOfNames", ctypes.c_void_p),
                ("Invoke", ctypes.c_void_p), ("SendEmail", SendEmailSlot)]


class Object(ctypes.Structure):
    _fields_ = [("lpVtbl", ctypes.POINTER(Table))]


def utf8(*texts):
    return [t.encode("utf-8") for t in texts]


class Base(unittest.TestCase):
    def setUp(self):
        self.peer = SmtpPeer().__enter__()
        self.addCleanup(self.peer.__exit__, None, None, None)
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def request(self, subject="件名", name="差出人", body="本文", files="", to="hanako@example.jp"):
        return utf8("127.0.0.1", str(self.peer.port), "taro@example.jp", name, to, subject, body,
                    files, "0", "1", "1", "20")


class UtfEightCall(Base):
    def test_mail_arrives_as_given(self):
        blob = os.urandom(2 * 1024 * 1024 + 1)
        path = os.path.join(self.dir.name, "添付.bin")
        with open(path, "wb") as f:
            f.write(blob)
        outcome = lib.HikyakuSendEmail(*self.request(
            subject="Python から送る月次報告", name="鈴木花子",
            body="一行目\r\n..二つの点\r\n三行目", files=path))
        self.assertEqual(outcome, 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(spaced(mail.subject), "Python から送る月次報告")
        self.assertEqual(spaced(mail.from_name), "鈴木花子")
        self.assertEqual(mail.body, "一行目\r\n..二つの点\r\n三行目")
        [(name, data)] = mail.attachments
        self.assertEqual(data, blob)
        self.assertIn("添付.bin".encode("cp932"), mail.raw)

    def test_two_calls_in_a_row_keep_their_own_requests(self):
        self.assertEqual(lib.HikyakuSendEmail(*self.request(subject="一通目", body="最初")), 0)
        self.assertEqual(lib.HikyakuSendEmail(*self.request(subject="二通目", body="次",
                                                            to="jiro@example.jp")), 0)
        first, second = self.peer.wait_for(2)
        self.assertEqual((spaced(first.subject), unpadded(first.body)), ("一通目", "最初"))
        self.assertEqual((spaced(second.subject), unpadded(second.body)), ("二通目", "次"))
        self.assertEqual(second.rcpt_tos, ["jiro@example.jp"])
        self.assertEqual(lib.DllCanUnloadNow(), 0)

    def test_bad_request_is_12_without_a_connection(self):
        missing = os.path.join(self.dir.name, "missing.bin")
        self.assertEqual(lib.HikyakuSendEmail(*self.request(files=missing)), 12)
        self.assertEqual(lib.HikyakuSendEmail(*self.request(subject="a\nb")), 12)
        self.assertEqual(self.peer.helos, [])

    def test_options_refused_before_any_connection(self):
        """An unknown Security value, or a login without TLS, is 12 and sends nothing; no
        options at all (or "none") is the plain conversation of HikyakuSendEmail."""
        def options(security, user=b"", password=b""):
            return SendOptions(ctypes.sizeof(SendOptions), security, user, password, None)
        for refused in (options(b"ssl"), options(b"TLS"), options(b"none", b"taro", b"pw")):
            self.assertEqual(lib.HikyakuSendEmailEx(*self.request(), ctypes.byref(refused)), 12)
        self.assertEqual(self.peer.helos, [])
        self.assertEqual(lib.HikyakuSendEmailEx(*self.request(), None), 0)
        self.assertEqual(lib.HikyakuSendEmailEx(*self.request(), ctypes.byref(options(b"none"))),
                         0)
        self.assertEqual(len(self.peer.helos), 2)  # HELO both times: nothing extended


# The host asks for the terminal form's lines on its standard error (a pipe here), so
# that the tests can tell which form ran.
HOST_SCRIPT = """
import ctypes, sys
class Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32)] + [(n, ctypes.c_char_p) for n in
                ("Security", "UserName", "Password", "CAFile", "Charset", "StatusLines")]
lib = ctypes.CDLL(sys.argv[1])
lib.HikyakuSendEmailEx.restype = ctypes.c_int32
lib.HikyakuSendEmailEx.argtypes = [ctypes.c_char_p] * 12 + [ctypes.POINTER(Options)]
args = [a.encode("utf-8") for a in sys.argv[2:]]
options = Options(ctypes.sizeof(Options), None, None, None, None, None, b"1")
sys.exit(lib.HikyakuSendEmailEx(*args, ctypes.byref(options)))
"""


class Hosts(Base):
    def test_a_display_that_cannot_be_opened_falls_back_to_the_terminal_form(self):
        # Nothing answers on 127.0.0.1:59 (X display 59 is TCP port 6059 on loopback), and a
        # Wayland name that leads nowhere: the host must not be aborted by the toolkit.
        runtime = os.path.join(self.dir.name, "runtime")
        os.mkdir(runtime, 0o700)
        open(os.path.join(runtime, "wayland-gone"), "w").close()
        cases = [{"DISPLAY": "127.0.0.1:59"},
                 {"WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": runtime},
                 {"QT_QPA_PLATFORM": "xcb", "DISPLAY": "127.0.0.1:59"}]
        for extra in cases:
            with self.subTest(**extra):
                env = dict(os.environ, **extra)
                result = subprocess.run(["/usr/bin/python3", "-c", HOST_SCRIPT, LIBRARY] +
                                        [a.decode("utf-8") for a in self.request()],
                                        env=env, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
                self.assertIn("メッセージが送信されました！", result.stderr.decode("utf-8"))
        self.assertEqual(len(self.peer.wait_for(len(cases))), len(cases))

    def host(self, library, extra, cwd=None):
        env = dict(os.environ, **extra)
        result = subprocess.run(["/usr/bin/python3", "-c", HOST_SCRIPT, library] +
                                [a.decode("utf-8") for a in self.request()],
                                env=env, capture_output=True, timeout=60, cwd=cwd)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result.stderr.decode("utf-8")

    def test_the_window_half_is_loaded_from_the_library_folder_only(self):
        done = "メッセージが送信されました！"
        note = "ウィンドウの部品（libhikyaku-gui.so）を読み込めないため、端末で送ります。"
        screen = {"QT_QPA_PLATFORM": "offscreen"}
        # Beside the built library: the dialog, so nothing of the terminal form.
        stderr = self.host(LIBRARY, screen)
        self.assertNotIn(done, stderr)
        self.assertNotIn(note, stderr)
        # A copy of the library alone in a folder: the terminal form, saying why, even
        # with a working plug-in in the current folder; and with a broken one beside it.
        plugin = os.path.join(os.path.dirname(LIBRARY), "hikyaku", "libhikyaku-gui.so")
        alone = os.path.join(self.dir.name, "alone")
        current = os.path.join(self.dir.name, "current")
        os.mkdir(alone)
        os.mkdir(current)
        copy = os.path.join(alone, "libhikyaku.so.1")
        with open(LIBRARY, "rb") as f, open(copy, "wb") as out:
            out.write(f.read())
        for place in (current, os.path.join(current, "hikyaku")):
            os.makedirs(place, exist_ok=True)
            with open(plugin, "rb") as f, open(os.path.join(place, "libhikyaku-gui.so"),
                                               "wb") as out:
                out.write(f.read())
        stderr = self.host(copy, screen, cwd=current)
        self.assertIn(note, stderr)
        self.assertIn(done, stderr)
        os.mkdir(os.path.join(alone, "hikyaku"))
        with open(os.path.join(alone, "hikyaku", "libhikyaku-gui.so"), "wb") as out:
            out.write(b"not a library")
        stderr = self.host(copy, screen)
        self.assertIn(note, stderr)
        self.assertIn(done, stderr)
        self.assertEqual(len(self.peer.wait_for(3)), 3)


class TableCall(Base):
    def get_object(self):
        clsid = Guid.in_dll(lib, "HIKYAKU_CLSID_clsSendEmail")
        iid = Guid.in_dll(lib, "HIKYAKU_IID_clsSendEmailInterface")
        obj = ctypes.c_void_p()
        self.assertEqual(lib.DllGetClassObject(ctypes.byref(clsid), ctypes.byref(iid),
                                               ctypes.byref(obj)), 0)
        return obj

    def test_send_through_the_interface_table(self):
        obj = self.get_object()
        table = ctypes.cast(obj, ctypes.POINTER(Object)).contents.lpVtbl.contents
        keep = []
        texts = [text(t, keep) for t in ("127.0.0.1", str(self.peer.port), "taro@example.jp",
                                         "表から", "hanako@example.jp", "表の件名", "表の本文",
                                         "", "0", "1", "1", "20")]
        outcome = ctypes.c_int32(-1)
        self.assertEqual(table.SendEmail(obj, *texts, ctypes.byref(outcome)), 0)
        self.assertEqual(outcome.value, 0)
        self.assertEqual(table.Release(obj), 0)
        [mail] = self.peer.wait_for(1)
        self.assertEqual(spaced(mail.subject), "表の件名")
        self.assertEqual(spaced(mail.from_name), "表から")
        self.assertEqual(unpadded(mail.body), "表の本文")

    def test_objects_alive_keep_the_library_in_use(self):
        self.assertEqual(lib.DllCanUnloadNow(), 0)
        obj = self.get_object()
        self.assertEqual(lib.DllCanUnloadNow(), 1)
        table = ctypes.cast(obj, ctypes.POINTER(Object)).contents.lpVtbl.contents
        self.assertEqual(table.Release(obj), 0)
        self.assertEqual(lib.DllCanUnloadNow(), 0)


class Registration(unittest.TestCase):
    def test_entry_names_the_library_however_it_was_loaded(self):
        """Loaded by a relative name and registered after the current folder changed (as
        every send job changes it): the entry still names this very library."""
        with tempfile.TemporaryDirectory() as data:
            folder, name = os.path.split(LIBRARY)
            script = ("import ctypes, os\n"
                      "lib = ctypes.CDLL('./{}')\n"
                      "os.chdir('/')\n"
                      "raise SystemExit(lib.DllRegisterServer())\n").format(name)
            env = dict(os.environ, XDG_DATA_HOME=data)
            result = subprocess.run(["/usr/bin/python3", "-c", script], cwd=folder, env=env,
                                    capture_output=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            entry = os.path.join(data, "hikyaku", "components", "Hikyaku.clsSendEmail.component")
            with open(entry, encoding="utf-8") as f:
                [library] = [l[8:] for l in f.read().splitlines() if l.startswith("Library=")]
            self.assertTrue(os.path.isabs(library), library)
            self.assertTrue(os.path.samefile(library, LIBRARY), library)


@unittest.skipUnless(C_PROGRAM, "C program not built")
class CProgram(Base):
    def test_c_program_sends_and_reports_outcomes(self):
        path = os.path.join(self.dir.name, "c.txt")
        with open(path, "wb") as f:
            f.write(b"from C\n")
        result = subprocess.run([C_PROGRAM, str(self.peer.port), path], capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        first, second = self.peer.wait_for(2)
        self.assertEqual(spaced(first.subject), "月次")
        self.assertEqual(spaced(first.from_name), "山田")
        self.assertEqual(first.attachments, [("c.txt", b"from C\n")])
        self.assertEqual(second.from_address, "table@example.jp")
        self.assertEqual(spaced(second.from_name), "表の呼び出し")
        self.assertEqual(spaced(second.subject), "表から")
        self.assertEqual(unpadded(second.body), "表の本文")


if __name__ == "__main__":
    unittest.main()
