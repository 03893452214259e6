# SPDX-License-Identifier: MIT
"""The hikyaku program over a secure connection to aiosmtpd on loopback: STARTTLS and TLS
from the first byte, the login, the certificate checks, IPv6; what arrives decodes to what
was given, and the password shows nowhere. Run against the Linux program or hikyaku.exe
under Wine (program_under_test.py)."""

import base64
import ctypes
import datetime
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_under_test import (STATUS_ON_STANDARD_ERROR, WINDOWS, command,  # noqa: E402
                                native_path, posix_only)
from smtp_peer import spaced, unpadded  # noqa: E402
from tls_peer import (PASSWORD, USER, ClosingPeer, TlsPeer, make_authority,  # noqa: E402
                      make_dated_certificate, make_server_certificate)


class Certificates:
    """Made once for the run: our authority, a stranger's, and server certificates."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        self.authority = make_authority(d, "test-ca")
        stranger = make_authority(d, "stranger-ca")
        names = ["DNS:localhost", "IP:127.0.0.1", "IP:::1"]
        self.server = make_server_certificate(d, "server", self.authority, names)
        self.stranger_server = make_server_certificate(d, "stranger", stranger, names)
        self.other_name = make_server_certificate(d, "other", self.authority,
                                                  ["DNS:mail.example.org"])
        # Its common name is "localhost", its one alternative name an address: it does not
        # name the host localhost (only the alternative names count).
        self.common_name_only = make_server_certificate(d, "localhost", self.authority,
                                                        ["IP:127.0.0.1"])
        now = datetime.datetime.now(datetime.timezone.utc)
        day = datetime.timedelta(days=1)
        self.expired = make_dated_certificate(d, "expired", self.authority, names,
                                              now - 3 * day, now - day)
        self.not_yet_valid = make_dated_certificate(d, "future", self.authority, names,
                                                    now + day, now + 3 * day)
        self.self_signed = make_dated_certificate(d, "self", None, names, now - day, now + day)
        with open(os.path.join(d, "empty.pem"), "wb"):
            pass
        self.empty_ca = os.path.join(d, "empty.pem")
        self.garbage_ca = os.path.join(d, "garbage.pem")
        with open(self.garbage_ca, "wb") as f:
            f.write(b"-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
                    b"-----END CERTIFICATE-----\n")


CERTS = None


def setUpModule():
    global CERTS
    CERTS = Certificates()


def tearDownModule():
    CERTS.dir.cleanup()


class Base(unittest.TestCase):
    def run_program(self, port, *extra, server="127.0.0.1", env=None, body="本文です。\n2 行目",
                    ca=True, ca_file=None):
        args = command(["--server", server, "--port", str(port), "--from", "taro@example.jp",
                "--to", "hanako@example.jp", "--subject", "暗号化の試験", "--body", body,
                "--timeout", "20", "--no-gui"] + list(extra))
        if ca:
            args += ["--ca-file", native_path(ca_file or CERTS.authority[0])]
        full_env = dict(os.environ)
        full_env.pop("DISPLAY", None)
        full_env.pop("WAYLAND_DISPLAY", None)
        full_env.update(env or {})
        process = subprocess.Popen(args, env=full_env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        # No process's command line holds the password, while it runs.
        try:
            with open("/proc/{}/cmdline".format(process.pid), "rb") as f:
                self.assertNotIn(PASSWORD.encode("utf-8"), f.read())
        except FileNotFoundError:
            pass
        out, err = process.communicate(timeout=120)
        # Neither the password nor the AUTH lines that carry it.
        plain = base64.b64encode(b"\0" + USER.encode() + b"\0" + PASSWORD.encode("utf-8"))
        for secret in (PASSWORD.encode("utf-8"), plain,
                       base64.b64encode(PASSWORD.encode("utf-8"))):
            self.assertNotIn(secret, out + err)
        self.assertNotIn(PASSWORD.encode("utf-8"), " ".join(args).encode("utf-8"))
        return process.returncode, err.decode("utf-8", "replace")

    def login_env(self):
        return {"HIKYAKU_PASSWORD": PASSWORD}


class SecureMailArrives(Base):
    def check_mail(self, peer, login):
        [mail] = peer.messages
        self.assertEqual(spaced(mail.subject), "暗号化の試験")
        self.assertEqual(unpadded(mail.body), "本文です。\r\n2 行目")
        self.assertEqual(mail.rcpt_tos, ["hanako@example.jp"])
        self.assertEqual(peer.logins, [USER.encode()] if login else [None])

    def test_starttls_then_auth_plain(self):
        with TlsPeer("starttls", CERTS.server, login=True) as peer:
            status, err = self.run_program(peer.port, "--starttls", "--user", USER,
                                           env=self.login_env())
            self.assertEqual(status, 0, err)
            self.check_mail(peer, True)
            # EHLO before STARTTLS and again inside TLS.
            self.assertEqual(len(peer.ehlos), 2)
            if STATUS_ON_STANDARD_ERROR:
                self.assertIn("TLS で接続しました", err)

    def test_tls_from_the_first_byte(self):
        with TlsPeer("tls", CERTS.server) as peer:
            status, err = self.run_program(peer.port, "--tls")
            self.assertEqual(status, 0, err)
            self.check_mail(peer, False)

    def test_auth_login_when_only_that_is_offered(self):
        with TlsPeer("tls", CERTS.server, login=True, mechanisms=("LOGIN",)) as peer:
            with tempfile.NamedTemporaryFile("w", encoding="utf-8", delete=False) as f:
                f.write(PASSWORD + "\n")
            self.addCleanup(os.unlink, f.name)
            os.chmod(f.name, 0o600)
            status, err = self.run_program(peer.port, "--tls", "--user", USER,
                                           "--password-file", native_path(f.name))
            self.assertEqual(status, 0, err)
            self.check_mail(peer, True)

    def test_a_server_on_ipv6_loopback(self):
        with TlsPeer("starttls", CERTS.server, host="::1") as peer:
            status, err = self.run_program(peer.port, "--starttls", server="::1")
            self.assertEqual(status, 0, err)
            self.check_mail(peer, False)

    def test_plain_mode_on_ipv6_loopback_keeps_helo(self):
        with TlsPeer("plain", host="::1") as peer:
            status, err = self.run_program(peer.port, server="[::1]", ca=False)
            self.assertEqual(status, 0, err)
            self.assertEqual(peer.ehlos, [])  # HELO, as without options
            self.assertEqual(len(peer.messages), 1)


class SecureConnectionFails(Base):
    def test_failures(self):
        cases = [
            # (what, server, program options, outcome)
            ("no STARTTLS offered", lambda: TlsPeer("plain"), ["--starttls"], 13),
            ("unknown authority", lambda: TlsPeer("starttls", CERTS.stranger_server),
             ["--starttls"], 13),
            ("wrong host name", lambda: TlsPeer("tls", CERTS.other_name), ["--tls"], 13),
            ("wrong password", lambda: TlsPeer("starttls", CERTS.server, login=True),
             ["--starttls", "--user", USER], 14),
            ("AUTH not offered", lambda: TlsPeer("tls", CERTS.server, login=True,
                                                 mechanisms=()),
             ["--tls", "--user", USER], 14),
            ("closed in the handshake", ClosingPeer, ["--tls"], 13),
            # A handshake that never ends is one more wait of the watchdog: not sent.
            ("silent in the handshake", lambda: ClosingPeer(silent=True),
             ["--tls", "--timeout", "2"], 1),
        ]
        for what, make, options, outcome in cases:
            with self.subTest(what):
                env = {"HIKYAKU_PASSWORD": "wrong-" + PASSWORD} if "--user" in options else None
                with make() as peer:
                    status, err = self.run_program(peer.port, *options, env=env)
                    self.assertEqual(status, outcome, err)
                    self.assertNotIn("wrong-" + PASSWORD, err)
                    # Nothing of the mail went out, in plain text or otherwise.
                    self.assertEqual(getattr(peer, "messages", []), [])
                    self.assertNotIn("MAIL FROM", err)


@posix_only("Schannel asks the Windows certificate store")
class SystemAuthorities(Base):
    """Without --ca-file the server's authority must be one of the system's: found in a
    hashed certificate folder (SSL_CERT_DIR), or in a bundle file (SSL_CERT_FILE) where
    the folder has no hashed entries."""

    def folder(self, hashed):
        folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        with open(CERTS.authority[0], "rb") as f:
            pem = f.read()
        with open(os.path.join(folder, "test-ca.pem"), "wb") as f:
            f.write(pem)
        if hashed:
            subprocess.run(["openssl", "rehash", folder], check=True, capture_output=True)
        return folder

    def test_where_the_authority_is_found(self):
        empty = self.folder(hashed=False)
        cases = [
            # (what, environment, outcome)
            ("hashed folder", {"SSL_CERT_DIR": self.folder(hashed=True),
                               "SSL_CERT_FILE": os.path.join(empty, "none.pem")}, 0),
            ("bundle, folder without hashes", {"SSL_CERT_DIR": empty,
                                               "SSL_CERT_FILE": CERTS.authority[0]}, 0),
            ("bundle beside another hashed folder",
             {"SSL_CERT_DIR": self.folder(hashed=True) + ":" + empty,
              "SSL_CERT_FILE": CERTS.authority[0]}, 0),
            ("neither holds it", {"SSL_CERT_DIR": empty,
                                  "SSL_CERT_FILE": os.path.join(empty, "none.pem")}, 13),
        ]
        for what, env, outcome in cases:
            with self.subTest(what):
                with TlsPeer("starttls", CERTS.server) as peer:
                    status, err = self.run_program(peer.port, "--starttls", env=env, ca=False)
                    self.assertEqual(status, outcome, err)
                    self.assertEqual(len(peer.messages), 1 if outcome == 0 else 0)
class CertificateVerdicts(Base):
    """Each reason a certificate is refused is named in the status; the outcome is 13."""

    def test_each_reason_is_named(self):
        cases = [
            # (what, certificate, --server, words of the status)
            ("common name only", CERTS.common_name_only, "localhost", "サーバー名と一致しません"),
            ("wrong host name", CERTS.other_name, "127.0.0.1", "サーバー名と一致しません"),
            ("expired", CERTS.expired, "127.0.0.1", "有効期限が切れています"),
            ("not yet valid", CERTS.not_yet_valid, "127.0.0.1", "まだ有効になっていません"),
            ("self-signed", CERTS.self_signed, "127.0.0.1", "自己署名"),
            ("unknown authority", CERTS.stranger_server, "127.0.0.1",
             "信頼できる認証局のものではありません"),
        ]
        for what, certificate, server, words in cases:
            with self.subTest(what):
                with TlsPeer("tls", certificate) as peer:
                    status, err = self.run_program(peer.port, "--tls", server=server)
                    self.assertEqual(status, 13, err)
                    self.assertEqual(peer.messages, [])
                    if STATUS_ON_STANDARD_ERROR:
                        self.assertIn(words, err)

    def test_the_common_name_counts_for_nothing_beside_the_alternative_names(self):
        # The same certificate is good for the address it names.
        with TlsPeer("tls", CERTS.common_name_only) as peer:
            status, err = self.run_program(peer.port, "--tls", server="127.0.0.1")
            self.assertEqual(status, 0, err)


class UnusableCaFile(Base):
    def test_an_empty_or_garbage_ca_file_is_refused_before_connecting(self):
        for what, ca_file in (("empty", CERTS.empty_ca), ("garbage", CERTS.garbage_ca)):
            with self.subTest(what):
                with ClosingPeer(silent=True) as peer:
                    status, err = self.run_program(peer.port, "--starttls", ca_file=ca_file)
                    self.assertEqual(status, 12, err)
                    self.assertEqual(peer.accepted, 0)
                    if STATUS_ON_STANDARD_ERROR:
                        self.assertIn("証明書がありません", err)


def _may_trace(pid, as_nobody):
    """Whether a process of the same user may trace `pid` (PTRACE_SEIZE): the kernel lets
    no one without CAP_SYS_PTRACE trace a process that is not dumpable."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
    checker = os.fork()
    if checker == 0:
        try:
            if as_nobody:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            os._exit(0 if libc.ptrace(0x4206, pid, None, None) == 0 else 1)  # PTRACE_SEIZE
        finally:
            os._exit(2)
    _, status = os.waitpid(checker, 0)
    return os.WEXITSTATUS(status) == 0


@unittest.skipIf(WINDOWS, "Linux: a process that may not be dumped may not be traced either")
class NoCoreDumpWithAPassword(unittest.TestCase):
    """While the program holds a password it cannot be dumped, which shows as a process of
    the same user being refused to trace it. As root, both run as nobody."""

    def traceable_while_waiting(self, login):
        args = command(["--server", "127.0.0.1", "--from", "taro@example.jp", "--to",
                        "hanako@example.jp", "--tls", "--timeout", "5", "--no-gui"])
        env = dict(os.environ, HIKYAKU_PASSWORD=PASSWORD)
        if login:
            args += ["--user", USER]
        root = os.geteuid() == 0
        if root:
            args = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + args
        with ClosingPeer(silent=True) as peer:
            args += ["--port", str(peer.port)]
            process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            try:
                # Once the connection is made the password has been read long before.
                deadline = time.monotonic() + 20
                while peer.accepted == 0 and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(peer.accepted, 1)
                return _may_trace(process.pid, root)
            finally:
                process.wait(timeout=60)

    def test_not_dumpable_while_it_holds_a_password(self):
        if not self.traceable_while_waiting(login=False):
            self.skipTest("this system lets no process trace another of its user")
        self.assertFalse(self.traceable_while_waiting(login=True))


class PasswordRules(Base):
    def test_password_file_that_others_may_read_is_refused(self):
        with tempfile.NamedTemporaryFile("w", delete=False) as f:
            f.write(PASSWORD)
        self.addCleanup(os.unlink, f.name)
        os.chmod(f.name, 0o644)  # under Wine: Everyone may read
        status, err = self.run_program(1, "--tls", "--user", USER, "--password-file",
                                       native_path(f.name))
        self.assertEqual(status, 66, err)
        self.assertIn("持ち主以外も読み書きできます", err)
        if not WINDOWS:
            self.assertIn("chmod 600", err)

    def test_password_as_an_argument_is_refused(self):
        result = subprocess.run(command(["--server", "127.0.0.1", "--from", "a@b", "--to",
                                         "c@d", "--tls", "--user", USER, "--password", "x"]),
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 64)
        self.assertIn("HIKYAKU_PASSWORD", result.stderr.decode("utf-8"))

    def test_login_without_tls_is_refused(self):
        result = subprocess.run(command(["--server", "127.0.0.1", "--from", "a@b", "--to",
                                         "c@d", "--user", USER]),
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 64)
        self.assertIn("--starttls", result.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
