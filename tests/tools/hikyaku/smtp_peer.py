# SPDX-License-Identifier: MIT
"""A real SMTP server on 127.0.0.1 for end-to-end tests: Debian's aiosmtpd, started on a
free port in a thread of the test process. What it receives is kept raw and parsed with
Python's own email package, so a test compares what a mail client would show."""

import asyncio
import email
import email.policy
import socket
import threading
import time

from aiosmtpd.controller import Controller


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def spaced(text):
    """A header text as a reader sees it: runs of spaces count as one, none at either end.
    (Encoded words are written with a space on each side, which decoding keeps.)"""
    return " ".join(text.split())


def unpadded(body):
    """A body without the line ends after its last line: a single-part message ends with
    the body's own CR LF plus the empty line that the end-of-data sequence leaves."""
    return body.rstrip("\r\n")


class Received:
    def __init__(self, helo, mail_from, rcpt_tos, raw, mail_options=()):
        self.helo = helo
        self.mail_options = list(mail_options)  # the parameters of MAIL FROM
        self.mail_from = mail_from
        self.rcpt_tos = rcpt_tos
        self.raw = raw
        self.message = email.message_from_bytes(raw, policy=email.policy.default)

    @property
    def subject(self):
        return str(self.message["Subject"])

    @property
    def from_name(self):
        return self.message["From"].addresses[0].display_name

    @property
    def from_address(self):
        return self.message["From"].addresses[0].addr_spec

    def text_part(self):
        if self.message.is_multipart():
            for part in self.message.iter_parts():
                if part.get_content_maintype() == "text" and not part.get_filename():
                    return part
            return None
        return self.message

    @property
    def body(self):
        part = self.text_part()
        return part.get_content() if part is not None else None

    @property
    def attachments(self):
        """(file name, bytes) of every attachment, in order."""
        if not self.message.is_multipart():
            return []
        return [(p.get_filename(), p.get_payload(decode=True))
                for p in self.message.iter_parts() if p.get_filename() is not None]


class _Handler:
    def __init__(self, peer):
        self.peer = peer

    async def handle_HELO(self, server, session, envelope, hostname):
        session.host_name = hostname
        with self.peer.lock:
            self.peer.helos.append(hostname)
        return "250 {}".format(server.hostname)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A test may act between the client's RCPT TO and the server's answer.
        if self.peer.on_rcpt is not None:
            await asyncio.get_running_loop().run_in_executor(None, self.peer.on_rcpt)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        received = Received(session.host_name, envelope.mail_from, list(envelope.rcpt_tos),
                            envelope.original_content, envelope.mail_options)
        with self.peer.lock:
            self.peer.messages.append(received)
        return "250 OK"


class SmtpPeer:
    """with SmtpPeer() as peer: ... peer.port ... peer.wait_for(1)"""

    def __init__(self):
        self.lock = threading.Lock()
        self.messages = []
        self.helos = []
        self.on_rcpt = None  # called (in a worker thread) before each RCPT TO is answered
        self.port = free_port()
        self._controller = Controller(_Handler(self), hostname="127.0.0.1", port=self.port,
                                      data_size_limit=64 * 1024 * 1024)

    def __enter__(self):
        self._controller.start()
        return self

    def __exit__(self, *exc):
        self._controller.stop()
        return False

    def wait_for(self, count, timeout=10.0):
        """The first `count` messages, once they have arrived (they arrive before the
        client is told 250, so this normally returns at once)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if len(self.messages) >= count:
                    return list(self.messages[:count])
            time.sleep(0.02)
        raise AssertionError("expected {} message(s), got {}".format(count, len(self.messages)))
