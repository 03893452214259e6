# SPDX-License-Identifier: MIT
"""Receives one mail on a free port of 127.0.0.1 (Debian's aiosmtpd) for a test in
another process: prints the port, waits for the mail, writes what a mail client would
show into the output folder (body, subject, from, to as UTF-8), then exits.

    /usr/bin/python3 smtp_capture.py OUT_DIR [TIMEOUT_SECONDS]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                                "hikyaku"))
from smtp_peer import SmtpPeer  # noqa: E402


def main():
    out = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    with SmtpPeer() as peer:
        print(peer.port, flush=True)
        try:
            [mail] = peer.wait_for(1, timeout=timeout)
        except AssertionError:
            return 1
        texts = {
            "body": mail.body,
            "subject": mail.subject,
            "from": mail.mail_from,
            "to": ",".join(mail.rcpt_tos),
            "charset": mail.text_part().get_content_charset() or "",
        }
        for name, text in texts.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
