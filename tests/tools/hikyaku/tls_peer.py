# SPDX-License-Identifier: MIT
"""Certificates made with the openssl command for the tests of the secure connection, and
aiosmtpd servers on loopback that speak STARTTLS, TLS from the first byte, and AUTH."""

import os
import socket
import ssl
import subprocess
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from smtp_peer import Received, free_port

USER = "taro"
PASSWORD = "秘密-pass-7f3c"


def _openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, capture_output=True)


def make_authority(folder, name):
    """A self-signed certificate authority: (certificate file, key file)."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
             "/CN=" + name, "-keyout", key, "-out", cert, "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
             cwd=folder)
    return cert, key


def make_server_certificate(folder, name, authority, alt_names):
    """A server certificate signed by `authority` for the given subjectAltName entries."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    request = os.path.join(folder, name + ".csr")
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=" + ",".join(alt_names) + "\n")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", key,
             "-out", request, cwd=folder)
    _openssl("x509", "-req", "-in", request, "-CA", authority[0], "-CAkey", authority[1],
             "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", cert, cwd=folder)
    return cert, key


def make_dated_certificate(folder, name, authority, alt_names, not_before, not_after):
    """A server certificate valid from `not_before` to `not_after` (datetimes), signed by
    `authority`, or by its own key when `authority` is None (self-signed). The openssl
    command of Debian 12 cannot set dates in the past or the future, the cryptography
    module can."""
    import ipaddress

    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID

    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    if authority is None:
        issuer, signing_key = subject, key
    else:
        with open(authority[0], "rb") as f:
            issuer = x509.load_pem_x509_certificate(f.read()).subject
        with open(authority[1], "rb") as f:
            signing_key = serialization.load_pem_private_key(f.read(), password=None)
    entries = []
    for entry in alt_names:
        kind, value = entry.split(":", 1)
        entries.append(x509.DNSName(value) if kind == "DNS"
                       else x509.IPAddress(ipaddress.ip_address(value)))
    certificate = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
                   .public_key(key.public_key()).serial_number(x509.random_serial_number())
                   .not_valid_before(not_before).not_valid_after(not_after)
                   .add_extension(x509.SubjectAlternativeName(entries), critical=False)
                   .sign(signing_key, hashes.SHA256()))
    cert, key_file = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    with open(cert, "wb") as f:
        f.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(key_file, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    return cert, key_file


def server_context(certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*certificate)
    return context


class _Handler:
    def __init__(self, peer):
        self.peer = peer

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        with self.peer.lock:
            self.peer.ehlos.append(hostname)
        return responses

    async def handle_DATA(self, server, session, envelope):
        with self.peer.lock:
            self.peer.messages.append(Received(session.host_name, envelope.mail_from,
                                               list(envelope.rcpt_tos),
                                               envelope.original_content))
            self.peer.logins.append(session.auth_data)
        return "250 OK"


def _authenticator(server, session, envelope, mechanism, auth_data):
    good = (isinstance(auth_data, LoginPassword) and auth_data.login == USER.encode()
            and auth_data.password == PASSWORD.encode("utf-8"))
    return AuthResult(success=good, handled=False, auth_data=auth_data.login if good else None)


class TlsPeer:
    """An aiosmtpd server: mode "starttls" (offers STARTTLS, requires it), "tls" (TLS from
    the first byte), or "plain"; with login when `login` is set (only PLAIN, only LOGIN
    or both, by `mechanisms`)."""

    def __init__(self, mode, certificate=None, login=False, mechanisms=("PLAIN", "LOGIN"),
                 host="127.0.0.1"):
        self.lock = threading.Lock()
        self.messages, self.ehlos, self.logins = [], [], []
        self.port = free_port()
        kwargs = dict(hostname=host, port=self.port, data_size_limit=64 * 1024 * 1024,
                      auth_exclude_mechanism=[m for m in ("PLAIN", "LOGIN")
                                              if m not in mechanisms])
        if login:
            kwargs.update(authenticator=_authenticator, auth_required=True)
        if mode == "starttls":
            kwargs.update(tls_context=server_context(certificate), require_starttls=True)
        elif mode == "tls":
            # aiosmtpd does not count TLS from the first byte as TLS for AUTH; it is.
            kwargs.update(ssl_context=server_context(certificate), auth_require_tls=False)
        self._controller = Controller(_Handler(self), **kwargs)

    def __enter__(self):
        self._controller.start()
        return self

    def __exit__(self, *exc):
        self._controller.stop()
        return False


class ClosingPeer:
    """Accepts on loopback, reads what the client sends first (its TLS hello) and closes;
    or, with `silent`, keeps the connection open and says nothing."""

    def __init__(self, silent=False):
        self.silent = silent
        self.held = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.accepted = 0
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted += 1
            if self.silent:
                self.held.append(conn)
                continue
            conn.settimeout(5)
            try:
                conn.recv(4096)
            except OSError:
                pass
            conn.close()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.sock.close()
        for conn in self.held:
            conn.close()
        return False
