# SPDX-License-Identifier: MIT
"""Reads a message of the UTF-8 form with Python's email package and compares what it
decodes with what was sent.

    utf8_parse.py MESSAGE EXPECTED_DIR

EXPECTED_DIR holds, as UTF-8: subject, from_name, body (the text as given, its line ends
as CR LF; absent for a blank text), cte (the body's transfer encoding), and for attachment k
att<k>.name and att<k>.bin (the bytes). Prints every difference and exits non-zero when
there is one, or when the parser finds a defect in the message, a part or a header.
"""
import email
import email.header
import email.policy
import email.utils
import os
import re
import sys

# The name= parameter of an attachment carries encoded words inside its quotes for older
# readers; Python flags them there, and only there.
TOLERATED = {
    "content-type": ("encoded word inside quoted string",
                     "missing trailing whitespace after encoded-word"),
}


def expected(folder, name, binary=False):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    return data if binary else data.decode("utf-8")


def raw_header(raw, name):
    """A header's value as it came, unfolded, without the space after its colon."""
    head = re.sub(rb"\r\n([ \t])", rb"\1", raw.split(b"\r\n\r\n", 1)[0])
    for line in head.split(b"\r\n"):
        key, _, value = line.partition(b":")
        if key.lower() == name:
            return value[1:] if value.startswith(b" ") else value
    return b""


def header_defects(part):
    found = []
    for name, value in part.items():
        for defect in getattr(value, "defects", ()):
            if str(defect) not in TOLERATED.get(name.lower(), ()):
                found.append("%s: %s" % (name, defect))
    return found


def main():
    path, folder = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    problems = []
    for number, line in enumerate(raw.split(b"\r\n")):
        if len(line) > 998:
            problems.append("line %d has %d octets" % (number, len(line)))
    strict = email.policy.strict
    msg = email.message_from_bytes(raw, policy=strict)
    parts = list(msg.walk())
    for part in parts:
        problems += ["defect: %s" % d for d in part.defects] + header_defects(part)

    def same(what, got, want):
        if got != want:
            problems.append("%s: got %r, want %r" % (what, got, want))

    same("subject", str(msg["subject"]), expected(folder, "subject"))
    want_name = expected(folder, "from_name")
    # The reading of RFC 2047 (whitespace between encoded words dropped) through the
    # package's own decoder; its address parser keeps that whitespace, so it is asked
    # only for names that fit in one word.
    value = raw_header(raw, b"from")
    decoded = str(email.header.make_header(email.header.decode_header(value.decode("ascii"))))
    if value.startswith(b'"'):
        name = email.utils.parseaddr(decoded)[0]
    else:
        # A phrase of encoded words: its spaces are inside the words, kept as they are.
        name = decoded.rsplit(" <", 1)[0] if " <" in decoded else ""
    same("from name (RFC 2047)", name, want_name)
    if value.count(b"=?") <= 1:
        same("from name", msg["from"].addresses[0].display_name, want_name)

    texts = [p for p in parts if p.get_content_maintype() == "text"]
    files = [p for p in parts if p.get_content_disposition() == "attachment"]
    want_body = expected(folder, "body")
    if want_body is None:
        same("text parts", len(texts), 0)
    else:
        same("text parts", len(texts), 1)
        if texts:
            text = texts[0]
            same("charset", text.get_content_charset(), "utf-8")
            same("transfer encoding", text["content-transfer-encoding"], expected(folder, "cte"))
            body = text.get_payload(decode=True).decode("utf-8")
            # Lines of text end with a line break, which a delimiter takes for its own;
            # base64 carries the text exactly.
            if not msg.is_multipart() and expected(folder, "cte") != "base64":
                want_body += "\r\n"
            same("body", body, want_body)
    k = 0
    while expected(folder, "att%d.name" % k) is not None:
        if k >= len(files):
            problems.append("attachment %d missing" % k)
            break
        same("attachment %d name" % k, files[k].get_filename(), expected(folder, "att%d.name" % k))
        same("attachment %d bytes" % k, files[k].get_payload(decode=True),
             expected(folder, "att%d.bin" % k, True))
        k += 1
    same("attachments", len(files), k)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
