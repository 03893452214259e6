#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A print server on loopback that speaks just enough IPP for a client to ask for its
printers and its default destination.

    ipp_peer.py [--default NAME] PRINTER...

Prints the port it listens on (127.0.0.1) on the first line of its output, then serves
until it is killed.
"""
import argparse
import http.server
import struct
import sys

OP_GET_PRINTER_ATTRIBUTES = 0x000B
OP_CUPS_GET_DEFAULT = 0x4001
OP_CUPS_GET_PRINTERS = 0x4002
STATUS_OK = 0x0000
STATUS_NOT_FOUND = 0x0406


def parse_request(body):
    """(version, operation, request id, {attribute name: first value})"""
    version, operation, request_id = struct.unpack(">HHI", body[:8])
    attributes = {}
    at, name = 8, None
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            continue
        (length,) = struct.unpack(">H", body[at:at + 2])
        at += 2
        if length:
            name = body[at:at + length].decode("utf-8", "replace")
        at += length
        (length,) = struct.unpack(">H", body[at:at + 2])
        at += 2
        attributes.setdefault(name, body[at:at + length])
        at += length
    return version, operation, request_id, attributes


def attribute(tag, name, value):
    name = name.encode()
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


def printer_group(name, port):
    uri = "ipp://127.0.0.1:%d/printers/%s" % (port, name)
    return (b"\x04" + attribute(0x42, "printer-name", name.encode())
            + attribute(0x45, "printer-uri-supported", uri.encode())
            + attribute(0x45, "device-uri", b"file:///dev/null")
            + attribute(0x23, "printer-state", struct.pack(">I", 3))
            + attribute(0x23, "printer-type", struct.pack(">I", 0))
            + attribute(0x22, "printer-is-accepting-jobs", b"\x01"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    printers, default = [], None

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_POST(self):
        version, operation, request_id, attributes = parse_request(self.read_body())
        port = self.server.server_address[1]
        names = []
        if operation == OP_CUPS_GET_DEFAULT and self.default:
            names = [self.default]
        elif operation == OP_GET_PRINTER_ATTRIBUTES:
            wanted = attributes.get("printer-uri", b"").decode().rsplit("/", 1)[-1]
            names = [n for n in self.printers if n == wanted]
        elif operation == OP_CUPS_GET_PRINTERS:
            names = list(self.printers)
        status = STATUS_OK if names else STATUS_NOT_FOUND
        body = (struct.pack(">HHI", version, status, request_id) + b"\x01"
                + attribute(0x47, "attributes-charset", b"utf-8")
                + attribute(0x48, "attributes-natural-language", b"en"))
        for name in names:
            body += printer_group(name, port)
        body += b"\x03"
        self.send_response(200)
        self.send_header("Content-Type", "application/ipp")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--default")
    parser.add_argument("printers", nargs="*")
    options = parser.parse_args()
    Handler.printers, Handler.default = options.printers, options.default
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
