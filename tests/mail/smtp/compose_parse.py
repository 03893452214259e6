"""Reads a composed message with Python's own email parser and writes what it decodes.

    compose_parse.py MESSAGE OUTDIR

Writes, in OUTDIR, texts as UTF-16LE (with line ends as LF): subject and from_name (without
the spaces at their ends), from_addr, to, body (the text part, empty when there is none),
content_type; and for attachment k: att<k>.name (UTF-16LE) and att<k>.bin (the decoded
bytes); count holds the number of attachments in ASCII. Exits non-zero when the parser reports a defect.
"""
import email
import email.policy
import os
import sys


def put(outdir, name, text):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(text.replace("\r\n", "\n").encode("utf-16-le"))


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    # Header words carry a space on each side; readers drop it at the ends of a value.
    put(outdir, "subject", str(msg["subject"]).strip())
    sender = msg["from"].addresses[0]
    put(outdir, "from_name", sender.display_name.strip())
    put(outdir, "from_addr", sender.username + "@" + sender.domain)
    put(outdir, "to", str(msg["to"]))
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
    defects = list(msg.defects)
    for part in msg.walk():
        defects += part.defects
    if defects:
        print("defects:", defects, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
