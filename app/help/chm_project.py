# SPDX-License-Identifier: MIT
"""Writes the HTML Help project of the help pages, for chmcmd to compile into Tansaku.chm:

  Tansaku.hhp   the project: options, the window, the file list
  Tansaku.hhc   the table of contents: each page (in the order of the pages' own link
                bar, index.html first) with its headings that carry an anchor
  Tansaku.hhk   the index: the pages' titles and those headings, sorted by their text

The pages are copied beside the project, as the help file holds them under the names the
project lists. The viewer reads the table of contents, the index and the project's title
in the ANSI code page of the help file's language (Japanese, 0x411: code page 932), so
those three are written in it; the pages stay as they are (UTF-8, which their <meta> line
names).

Usage: chm_project.py PAGES_FOLDER OUTPUT_FOLDER"""

import html
import os
import re
import shutil
import sys

TITLE = "Tansaku ヘルプ"
NAME = "Tansaku"
LANGUAGE = "0x411 Japanese"
ENCODING = "cp932"

HEADING = re.compile(r'<h([23])><a name="([^"]+)"></a>(.*?)</h\1>', re.S)
PAGE_TITLE = re.compile(r"<title>(.*?)</title>", re.S)
LINK_BAR = re.compile(r'<a href="([a-z0-9_-]+\.html)">')


def text_of(fragment):
    """The plain text of an HTML fragment: tags dropped, entities read, spaces joined."""
    return " ".join(html.unescape(re.sub(r"<[^>]+>", "", fragment)).split())


def read_page(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def page_order(folder, names):
    """index.html, then the pages in the order its link bar names them, then any other."""
    order = ["index.html"] if "index.html" in names else []
    if order:
        bar = read_page(folder, "index.html").split("<hr>", 1)[0]
        for name in LINK_BAR.findall(bar):
            if name in names and name not in order:
                order.append(name)
    return order + sorted(n for n in names if n not in order)


def page_title(text, name):
    m = PAGE_TITLE.search(text)
    title = text_of(m.group(1)) if m else name
    # "Tansaku ヘルプ - 目次" names the page "目次" in the help's own contents.
    prefix = TITLE + " - "
    return title[len(prefix):] if title.startswith(prefix) else title


def entry(name, local, indent):
    pad = "  " * indent
    return (f'{pad}<LI> <OBJECT type="text/sitemap">\n'
            f'{pad}  <param name="Name" value="{html.escape(name)}">\n'
            f'{pad}  <param name="Local" value="{html.escape(local)}">\n'
            f'{pad}  </OBJECT>\n')


def sitemap(body, properties=""):
    return ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML>\n<HEAD>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=shift_jis">\n'
            '</HEAD>\n<BODY>\n'
            f"{properties}<UL>\n{body}</UL>\n</BODY>\n</HTML>\n")


# The contents' tree with lines and a folder picture per page.
TREE_PROPERTIES = ('<OBJECT type="text/site properties">\n'
                   '  <param name="Window Styles" value="0x800025">\n'
                   '</OBJECT>\n')


def write(path, text, encoding):
    # The viewer's files end their lines as Windows does.
    with open(path, "w", encoding=encoding, newline="\r\n") as f:
        f.write(text)


def main(pages, out):
    names = sorted(n for n in os.listdir(pages) if n.endswith(".html"))
    if not names:
        sys.exit(f"chm_project.py: no .html pages in {pages}")
    contents, keywords = [], []
    for name in page_order(pages, names):
        text = read_page(pages, name)
        title = page_title(text, name)
        keywords.append((title, name))
        contents.append(entry(title, name, 0))
        headings = HEADING.findall(text)
        if headings:
            contents.append("<UL>\n")
            level = "2"
            for depth, anchor, caption in headings:
                if depth == "3" and level == "2":
                    contents.append("<UL>\n")
                elif depth == "2" and level == "3":
                    contents.append("</UL>\n")
                level = depth
                caption = text_of(caption)
                contents.append(entry(caption, f"{name}#{anchor}", int(depth) - 1))
                keywords.append((caption, f"{name}#{anchor}"))
            if level == "3":
                contents.append("</UL>\n")
            contents.append("</UL>\n")
    keywords.sort(key=lambda k: (k[0], k[1]))

    os.makedirs(out, exist_ok=True)
    for name in names:
        shutil.copyfile(os.path.join(pages, name), os.path.join(out, name))
    write(os.path.join(out, NAME + ".hhc"), sitemap("".join(contents), TREE_PROPERTIES), ENCODING)
    write(os.path.join(out, NAME + ".hhk"),
          sitemap("".join(entry(k, local, 0) for k, local in keywords)), ENCODING)
    files = "\n".join(page_order(pages, names))
    write(os.path.join(out, NAME + ".hhp"), f"""[OPTIONS]
Compatibility=1.1 or later
Compiled file={NAME}.chm
Contents file={NAME}.hhc
Index file={NAME}.hhk
Default topic=index.html
Default Window=main
Display compile progress=No
Full-text search=Yes
Language={LANGUAGE}
Title={TITLE}

[WINDOWS]
main="{TITLE}","{NAME}.hhc","{NAME}.hhk","index.html","index.html",,,,,0x63520,,0x387e,,,,,,,,0

[FILES]
{files}
""", ENCODING)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
