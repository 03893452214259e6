#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""TLS servers on 127.0.0.1 for the Schannel session's tests, and the runner of the test program.

    tls_peer.py RUNNER... PROGRAM [ARGUMENTS...]

Makes a test CA (root and intermediate), a server certificate and some unusable CA files
with openssl in a temporary folder, starts the servers below on free ports, runs the rest
of the command line (wine-run.sh PREFIX PROGRAM ...) with their ports and files in the
environment, passes its output and exit status on, and stops the servers.

Servers (environment variable: port):
  TLS_PEER_ECHO     echoes what it decrypts; its bytes leave in pieces of random size, so
                    that records and handshake messages arrive split and joined
  TLS_PEER_GREET    sends two lines in one burst right after the handshake, then the
                    closing alert, and keeps the connection open until the client closes
  TLS_PEER_EXPIRED  the echo server with a certificate of the same chain that has expired
  TLS_PEER_FUTURE   the same, with a certificate valid only from 2090
  TLS_PEER_CN_ONLY  the same, with a certificate whose common name is localhost and whose
                    only alternative name is 127.0.0.1
  TLS_PEER_SELF     the echo server with a self-signed certificate (localhost, 127.0.0.1)
  TLS_PEER_DROP     the same two lines, then closes the connection without the alert
  TLS_PEER_HANGUP   reads the client's first bytes and closes: no handshake
  TLS_PEER_TLS10    speaks TLS 1.0 only (absent when this OpenSSL cannot)
  TLS_PEER_ASK      plain TCP: given the client port of an echo connection as a line,
                    answers how it ended: "clean" (closing alert), "abrupt" or "open"
Files (Windows paths): TLS_PEER_CA (the root that signed the chain), TLS_PEER_OTHER_CA (an
unrelated root), TLS_PEER_SELF_CERT (the self-signed certificate), TLS_PEER_EMPTY_CA (no certificate), TLS_PEER_BROKEN_CA (a damaged block),
TLS_PEER_DIR (the folder itself, which also holds the root as "認証局.pem").
"""

import os
import random
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import warnings

HOST = "127.0.0.1"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    """A root, an intermediate and a server certificate (the server's file holds the
    intermediate too, as servers send it), and an unrelated root."""
    # Wine's crypt32 now and then rejects a valid ECDSA signature on a certificate (seen
    # on fresh keys at random, on roots and intermediates alike): the keys that sign
    # certificates are RSA; the servers' own keys are EC, as the handshake checks those.
    def key(name, signs=False):
        if signs:
            openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                    "-out", name, cwd=folder)
        else:
            openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-out", name, cwd=folder)

    def root(name, subject):
        key(name + ".key", signs=True)
        openssl("req", "-x509", "-new", "-key", name + ".key", "-out", name + ".pem",
                "-days", "3650", "-subj", subject,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)

    def signed(name, subject, issuer, extensions, signs=False):
        key(name + ".key", signs)
        openssl("req", "-new", "-key", name + ".key", "-out", name + ".csr", "-subj", subject,
                cwd=folder)
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write(extensions)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem",
                "-CAkey", issuer + ".key", "-CAcreateserial", "-days", "3650",
                "-extfile", name + ".ext", "-out", name + ".pem", cwd=folder)

    # Runs share the Wine prefix and its system stores: each run's certificates have names
    # of their own, and every certificate names its issuer's key, so that no certificate
    # of another run can pass for an issuer. The servers' names are in their alternative
    # names only.
    tag = os.urandom(4).hex()
    root("ca", "/CN=Hikyaku Test Root CA " + tag)
    root("other-ca", "/CN=Hikyaku Unrelated Test CA " + tag)
    signed("intermediate", "/CN=Hikyaku Test Intermediate CA " + tag, "ca",
           "basicConstraints=critical,CA:TRUE,pathlen:0\n"
           "keyUsage=critical,keyCertSign,cRLSign\n"
           "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n", signs=True)
    server_extensions = ("basicConstraints=critical,CA:FALSE\n"
                         "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n"
                         "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    signed("server", "/CN=Hikyaku Test Server " + tag, "intermediate", server_extensions)

    # The same server certificate, but valid only in 2020.
    key("expired.key")
    openssl("req", "-new", "-key", "expired.key", "-out", "expired.csr",
            "-subj", "/CN=Hikyaku Expired Test Server " + tag, cwd=folder)
    with open(os.path.join(folder, "index.txt"), "w"):
        pass
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
                "serial = serial\ndefault_md = sha256\npolicy = anything\n"
                "unique_subject = no\n[anything]\ncommonName = supplied\n")
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "intermediate.pem",
            "-keyfile", "intermediate.key", "-in", "expired.csr", "-out", "expired.pem",
            "-startdate", "20200101000000Z", "-enddate", "20201231000000Z",
            "-extfile", "server.ext", "-notext", cwd=folder)

    # The same again, valid only from 2090.
    key("future.key")
    openssl("req", "-new", "-key", "future.key", "-out", "future.csr",
            "-subj", "/CN=Hikyaku Future Test Server " + tag, cwd=folder)
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "intermediate.pem",
            "-keyfile", "intermediate.key", "-in", "future.csr", "-out", "future.pem",
            "-startdate", "20900101000000Z", "-enddate", "20901231000000Z",
            "-extfile", "server.ext", "-notext", cwd=folder)

    # Common name "localhost", but its one alternative name is the address 127.0.0.1.
    signed("cn-only", "/CN=localhost", "intermediate",
           server_extensions.replace("DNS:localhost,IP:127.0.0.1,IP:::1", "IP:127.0.0.1"))

    # A self-signed server certificate, as small private servers have.
    key("self.key", signs=True)
    openssl("req", "-x509", "-new", "-key", "self.key", "-out", "self.pem", "-days", "3650",
            "-subj", "/CN=Hikyaku Self-signed Test Server " + tag,
            "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
            cwd=folder)

    for chain, parts in (("chain.pem", ("server.pem", "intermediate.pem")),
                         ("expired-chain.pem", ("expired.pem", "intermediate.pem")),
                         ("future-chain.pem", ("future.pem", "intermediate.pem")),
                         ("cn-only-chain.pem", ("cn-only.pem", "intermediate.pem"))):
        with open(os.path.join(folder, chain), "w") as out:
            for name in parts:
                with open(os.path.join(folder, name)) as f:
                    out.write(f.read())
    # The root again under a Japanese name (the program makes the name itself).
    with open(os.path.join(folder, "ca.pem"), "rb") as f, \
            open(os.path.join(folder, "認証局.pem"), "wb") as out:
        out.write(f.read())
    with open(os.path.join(folder, "empty.pem"), "w") as f:
        f.write("This file holds no certificate.\n")
    with open(os.path.join(folder, "broken.pem"), "w") as f:
        f.write("-----BEGIN CERTIFICATE-----\nMIIB*not base64*\n-----END CERTIFICATE-----\n")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Endings:
    """How each echo connection ended, by the client's port."""

    def __init__(self):
        self._lock = threading.Condition()
        self._by_port = {}

    def set(self, port, how):
        with self._lock:
            self._by_port[port] = how
            self._lock.notify_all()

    def wait(self, port, seconds=10):
        deadline = time.monotonic() + seconds
        with self._lock:
            while self._by_port.get(port, "open") == "open":
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._lock.wait(left)
            return self._by_port.get(port, "open")


def listen(receive_buffer=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    s.bind((HOST, 0))
    s.listen(16)
    return s


def serve(listener, handle):
    def loop():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=handle, args=(conn,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return listener.getsockname()[1]


def send_in_pieces(conn, data, rng):
    """Sends the bytes in pieces of random size (a few bytes up to several records), with
    Nagle off, so that the client meets split and joined records."""
    at = 0
    while at < len(data):
        size = rng.choice((1, 3, 7, 60, 300, 1500, 5000, 20000, 70000))
        conn.sendall(data[at:at + size])
        at += size
        if size < 100:
            time.sleep(0.001)


def echo_handler(context, endings):
    def handle(conn):
        rng = random.Random(conn.getpeername()[1])
        port = conn.getpeername()[1]
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)
        endings.set(port, "open")

        def flush():
            data = outgoing.read()
            if data:
                send_in_pieces(conn, data, rng)

        def fill():
            data = conn.recv(65536)
            if not data:
                raise EOFError
            incoming.write(data)

        try:
            while True:
                try:
                    tls.do_handshake()
                    flush()
                    break
                except ssl.SSLWantReadError:
                    flush()
                    fill()
            while True:
                try:
                    data = tls.read(65536)
                except ssl.SSLWantReadError:
                    flush()
                    fill()
                    continue
                except ssl.SSLZeroReturnError:
                    endings.set(port, "clean")
                    return
                if not data:
                    endings.set(port, "clean")
                    return
                tls.write(data)
                flush()
        except (EOFError, OSError, ssl.SSLError):
            endings.set(port, "abrupt")
        finally:
            conn.close()

    return handle


def greet_handler(context, alert=True):
    def handle(conn):
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)
        try:
            while True:
                try:
                    tls.do_handshake()
                    break
                except ssl.SSLWantReadError:
                    conn.sendall(outgoing.read())
                    data = conn.recv(65536)
                    if not data:
                        return
                    incoming.write(data)
            # The handshake's last bytes, two records and the closing alert leave together.
            tls.write(b"220 first line\r\n")
            tls.write(b"250 second line\r\n")
            if not alert:
                conn.sendall(outgoing.read())
                return  # dropped without the closing alert
            try:
                tls.unwrap()
            except ssl.SSLWantReadError:
                pass
            conn.sendall(outgoing.read())
            # The connection stays open until the client closes it, so that only the alert
            # can end the client's stream.
            conn.settimeout(30)
            while conn.recv(65536):
                pass
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()

    return handle


def hangup_handler(conn):
    try:
        conn.recv(100)
    except OSError:
        pass
    conn.close()


def plain_handler(context):
    def handle(conn):
        try:
            with context.wrap_socket(conn, server_side=True) as tls:
                tls.recv(100)
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()

    return handle


def ask_handler(endings):
    def handle(conn):
        try:
            line = b""
            while not line.endswith(b"\n"):
                data = conn.recv(100)
                if not data:
                    return
                line += data
            conn.sendall(endings.wait(int(line.strip())).encode() + b"\n")
        except (OSError, ValueError):
            pass
        finally:
            conn.close()

    return handle


def tls10_context(folder):
    """A server context for TLS 1.0 only, or None where this OpenSSL cannot make one."""
    try:
        warnings.simplefilter("ignore", DeprecationWarning)  # TLS 1.0 is the point here
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.load_cert_chain(os.path.join(folder, "chain.pem"),
                                os.path.join(folder, "server.key"))
        return context
    except (ssl.SSLError, ValueError, AttributeError):
        return None


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="tls-peer-") as folder:
        make_certificates(folder)
        def context_for(chain, key):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(folder, chain), os.path.join(folder, key))
            return context

        context = context_for("chain.pem", "server.key")
        endings = Endings()
        env = dict(os.environ)
        # A small receive buffer, so that a client that sends much meets a full socket.
        env["TLS_PEER_ECHO"] = str(serve(listen(32768), echo_handler(context, endings)))
        env["TLS_PEER_EXPIRED"] = str(serve(listen(), echo_handler(
            context_for("expired-chain.pem", "expired.key"), endings)))
        env["TLS_PEER_FUTURE"] = str(serve(listen(), echo_handler(
            context_for("future-chain.pem", "future.key"), endings)))
        env["TLS_PEER_CN_ONLY"] = str(serve(listen(), echo_handler(
            context_for("cn-only-chain.pem", "cn-only.key"), endings)))
        env["TLS_PEER_SELF"] = str(serve(listen(), echo_handler(
            context_for("self.pem", "self.key"), endings)))
        env["TLS_PEER_GREET"] = str(serve(listen(), greet_handler(context)))
        env["TLS_PEER_DROP"] = str(serve(listen(), greet_handler(context, alert=False)))
        env["TLS_PEER_HANGUP"] = str(serve(listen(), hangup_handler))
        env["TLS_PEER_ASK"] = str(serve(listen(), ask_handler(endings)))
        old = tls10_context(folder)
        if old is not None:
            env["TLS_PEER_TLS10"] = str(serve(listen(), plain_handler(old)))
        for name, file in (("CA", "ca.pem"), ("OTHER_CA", "other-ca.pem"), ("SELF_CERT", "self.pem"),
                           ("EMPTY_CA", "empty.pem"), ("BROKEN_CA", "broken.pem")):
            env["TLS_PEER_" + name] = windows_path(os.path.join(folder, file))
        env["TLS_PEER_DIR"] = windows_path(folder)
        sys.stdout.flush()
        return subprocess.run(command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
