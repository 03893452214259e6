# SPDX-License-Identifier: MIT
"""Reads a composed message with Python's own email parser and writes what it decodes.

    compose_parse.py MESSAGE OUTDIR

Writes, in OUTDIR, texts as UTF-16LE (with line ends as LF): subject and from_name (without
the spaces at their ends), from_addr, to (every recipient address, one a line), date (the
moment in ISO form, offset included), message_id, body (the text part, empty when there is
none), content_type; and for attachment k: att<k>.name (UTF-16LE) and att<k>.bin (the
decoded bytes); count holds the number of attachments and parts the number of leaf parts,
in ASCII. Exits non-zero when the parser reports a defect of the message, of a part or of
a header.
"""
import email
import email.policy
import os
import sys

# The display name is written as the quoted string of the From line even when it holds
# encoded words, and Python flags each such word; every other header defect counts.
TOLERATED = ("encoded word inside quoted string",)


def put(outdir, name, text):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(text.replace("\r\n", "\n").encode("utf-16-le"))


def header_defects(part):
    found = []
    for name, value in part.items():
        for defect in getattr(value, "defects", ()):
            if str(defect) not in TOLERATED:
                found.append("%s: %s" % (name, defect))
    return found


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    # Structural defects (a lost boundary, a bad header line) raise here.
    strict = email.policy.default.clone(raise_on_defect=True)
    email.message_from_bytes(raw, policy=strict)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    # Header words carry a space on each side; readers drop it at the ends of a value.
    put(outdir, "subject", str(msg["subject"]).strip())
    senders = msg["from"].addresses
    if len(senders) != 1:
        print("senders:", senders, file=sys.stderr)
        return 1
    sender = senders[0]
    put(outdir, "from_name", sender.display_name.strip())
    put(outdir, "from_addr", sender.username + "@" + sender.domain)
    put(outdir, "to", "\n".join(a.username + "@" + a.domain for a in msg["to"].addresses))
    put(outdir, "date", msg["date"].datetime.isoformat() if msg["date"] else "")
    put(outdir, "message_id", str(msg["message-id"] or ""))
    put(outdir, "content_type", msg.get_content_type() + ";" + str(msg.get_content_charset()))
    body = ""
    attachments = []
    if msg.is_multipart():
        for part in msg.iter_parts():
            if part.get_content_type() == "text/plain":
                body = part.get_content()
            else:
                attachments.append(part)
    else:
        body = msg.get_content()
    put(outdir, "body", body)
    for k, part in enumerate(attachments):
        put(outdir, "att%d.name" % k, part.get_param("name") or "")
        with open(os.path.join(outdir, "att%d.bin" % k), "wb") as f:
            f.write(part.get_payload(decode=True))
    with open(os.path.join(outdir, "count"), "w") as f:
        f.write(str(len(attachments)))
    with open(os.path.join(outdir, "parts"), "w") as f:
        f.write(str(sum(1 for p in msg.walk() if not p.is_multipart())))
    defects = list(msg.defects)
    for part in msg.walk():
        defects += part.defects
        defects += header_defects(part)
    if defects:
        print("defects:", defects, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
