#!/usr/bin/python3
"""Makes a tool's manual page from its page in docs/, so that the two cannot drift: the
page is the one source, and the manual takes the sections listed for the tool below.

    make_manpage.py TOOL DOCS_PAGE VERSION CHANGELOG OUTPUT [--file PATH:WHAT ...]

TOOL names the entry in PAGES. VERSION is the project's; CHANGELOG (Debian's format)
gives the date of the manual's footer, from its newest entry, which must be of VERSION:
a new version without its changelog entry does not build. --file adds an entry to a
FILES section, e.g. the
installed module's path.

The Markdown this reads is the subset our pages use: headings, paragraphs, lists (- and
1.), code blocks indented by four, tables, code spans, **bold** and [links](target),
which keep only their text.
"""
import argparse
import email.utils
import os
import re
import sys

# What each manual holds: its one-line description and, in order, the page's sections it
# takes with the manual's heading for each. "Usage" gives the synopsis (its code block)
# and the start of the description (its prose). A section of another page of docs/ is
# named "PAGE#Heading"; a heading "SECTION/Title" is a subsection of SECTION, so that a
# fact kept on another page (the report's exit codes) is in the manual all the same.
PAGES = {
    "bootrom-classify": {
        "description": "classify the boot-ROM messages of a console capture, pipe or serial port",
        "sections": [
            ("Usage", "DESCRIPTION"),
            ("Options", "OPTIONS"),
            ("Usage errors", "USAGE ERRORS"),
            ("Inputs", "INPUTS"),
            ("The raw log", "THE RAW LOG"),
            ("Exit status", "EXIT STATUS"),
            ("report.md#Exit status with `--report`", "EXIT STATUS/With --report"),
            ("Examples", "EXAMPLES"),
        ],
        "see_also": ["wex2-host(1)"],
    },
    "wex2-host": {
        "description": "load the maintenance module and play a scenario against it",
        "sections": [
            ("Usage", "DESCRIPTION"),
            ("Options", "OPTIONS"),
            ("Scenarios", "SCENARIOS"),
            ("Output", "OUTPUT"),
            ("Unloading", "UNLOADING"),
            ("Exit codes", "EXIT STATUS"),
        ],
        "see_also": ["bootrom-classify(1)"],
    },
}

# Paragraphs written for the project's developers, not for a manual's reader.
DEVELOPER_NOTE = re.compile(
    r"^(This table is the one list of the options on this page|The list is `report_exit\.h`'s)")

# Characters outside ASCII that our pages use, by their groff names.
GLYPHS = {"–": r"\(en", "—": r"\(em", "×": r"\(mu", "…": r"\&...", "°": r"\(de",
          "→": r"\(->", "’": r"\(cq", "‘": r"\(oq", "“": r"\(lq", "”": r"\(rq"}

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
BULLET = re.compile(r"^(\s*)(- |\d+\. )(.*)$")
CHANGELOG_HEAD = re.compile(r"^\S+ \(([^)]+)\)")
CHANGELOG_SIGN = re.compile(r"^ -- .+?  (.+)$")


def escape(text):
    """Text as roff reads it literally: backslashes doubled, the glyphs above named."""
    text = text.replace("\\", r"\e")
    out = []
    for c in text:
        if c in GLYPHS:
            out.append(GLYPHS[c])
        elif ord(c) > 127:
            out.append(r"\[u%04X]" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def code(text):
    # In code a hyphen is a minus sign (an option's), which roff must not hyphenate.
    return escape(text).replace("-", r"\-")


INLINE = re.compile(r"`([^`]*)`|\*\*(.+?)\*\*|\[([^\]]*)\]\([^)]*\)")


def inline(text):
    """A line of Markdown as roff: code spans and bold in bold, links as their text."""
    out = []
    pos = 0
    for m in INLINE.finditer(text):
        out.append(escape(text[pos:m.start()]))
        if m.group(1) is not None:
            out.append(r"\fB" + code(m.group(1)) + r"\fR")
        elif m.group(2) is not None:
            out.append(r"\fB" + inline(m.group(2)) + r"\fR")
        else:
            out.append(inline(m.group(3)))
        pos = m.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def text_line(roff):
    """A line of running text: one that starts with a dot or quote would be a request."""
    return r"\&" + roff if roff[:1] in (".", "'") else roff


def cells(row):
    """The cells of a table row; a '|' inside a code span belongs to its cell."""
    text = row.strip().strip("|")
    found, current, in_code = [], [], False
    for c in text:
        if c == "`":
            in_code = not in_code
        if c == "|" and not in_code:
            found.append("".join(current).strip())
            current = []
        else:
            current.append(c)
    found.append("".join(current).strip())
    return found


def sections_of(lines):
    """The page's second-level sections by heading, each a list of its lines."""
    found, current = {}, None
    for line in lines:
        m = HEADING.match(line)
        if m and len(m.group(1)) == 2:
            current = found.setdefault(m.group(2), [])
        elif m and len(m.group(1)) == 1:
            current = None
        elif current is not None:
            current.append(line)
    return found


def blocks(lines):
    """Splits a section into ("para"|"code"|"table"|"item", ...) blocks."""
    result = []
    para, item_indent = [], None
    i = 0

    def flush():
        if para:
            result.append(("para", " ".join(s.strip() for s in para)))
            para.clear()

    while i < len(lines):
        line = lines[i]
        if not line.strip():
            flush()
            i += 1
            continue
        indent = len(line) - len(line.lstrip())
        code_indent = 4 if item_indent is None else item_indent + 4
        if not para and indent >= code_indent:
            body = []
            while i < len(lines) and (not lines[i].strip() or
                                      len(lines[i]) - len(lines[i].lstrip()) >= code_indent):
                body.append(lines[i][code_indent:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            result.append(("code", body))
            continue
        if line.lstrip().startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].lstrip().startswith("|"):
                rows.append(cells(lines[i]))
                i += 1
            result.append(("table", rows))
            continue
        bullet = BULLET.match(line)
        if bullet:
            flush()
            item_indent = len(bullet.group(1)) + len(bullet.group(2))
            result.append(("item", bullet.group(2).strip()))
            para.append(bullet.group(3))
            i += 1
            continue
        if item_indent is not None and indent < item_indent and not para:
            item_indent = None
            result.append(("end_items", None))
        para.append(line)
        i += 1
    flush()
    return result


def render_blocks(found, out):
    in_items = False
    item_opened = False  # an item's bullet was written, its first paragraph not yet
    for kind, value in found:
        opened, item_opened = item_opened, False
        if kind == "para":
            if DEVELOPER_NOTE.match(value):
                continue
            if not in_items:
                out.append(".PP")
            elif not opened:
                out.append(".IP")
            out.append(text_line(inline(value)))
            out.append("")
        elif kind == "item":
            # The item's first paragraph follows on the bullet's line: nothing between.
            in_items = True
            out.append(r".IP \(bu 2" if value == "-" else ".IP %s 4" % value)
            item_opened = True
        elif kind == "end_items":
            in_items = False
        elif kind == "code":
            out.append(".RS 4" if not in_items else ".RS")
            out.append(".nf")
            out.extend(text_line(escape(line)) for line in value)
            out.append(".fi")
            out.append(".RE")
        elif kind == "table":
            in_items = False
            header, rows = value[0], value[2:]
            for row in rows:
                out.append(".TP")
                out.append(text_line(inline(row[0])))
                if len(row) == 2:
                    out.append(text_line(inline(row[1])))
                else:
                    # The first column after the key says what the row means; the others
                    # are named by their headers, and left out where empty.
                    parts = [row[1]] + ["%s: %s" % (h, c)
                                        for h, c in zip(header[2:], row[2:]) if c]
                    out.append(text_line(inline("; ".join(parts))))
    while out and out[-1] == "":
        out.pop()


def release_of(changelog):
    """The version and the date (YYYY-MM-DD) of the changelog's newest entry."""
    version = date = None
    with open(changelog, encoding="utf-8") as f:
        for line in f:
            head = CHANGELOG_HEAD.match(line)
            sign = CHANGELOG_SIGN.match(line.rstrip("\n"))
            if head and version is None:
                version = head.group(1)
            elif sign and version is not None:
                date = email.utils.parsedate_to_datetime(sign.group(1)).strftime("%Y-%m-%d")
                break
    if not version or not date:
        raise SystemExit(f"{changelog}: no entry with a version and a signed date")
    return version, date


def manpage(tool, page_text, version, date, files=(), spec=None, other_page=None):
    """The manual of TOOL in roff; SPEC, in the form of PAGES' entries, defaults to TOOL's.
    OTHER_PAGE(name) gives the text of another page of docs/, for sections named
    "PAGE#Heading"."""
    spec = spec or PAGES[tool]
    pages = {None: sections_of(page_text.splitlines())}
    out = [
        r'.\" The manual of %s, made from its page in docs/ by make_manpage.py.' % tool,
        '.TH %s 1 "%s" "kels-maintenance %s" "User Commands"' % (tool.upper(), date, version),
        ".SH NAME",
        r"%s \- %s" % (code(tool), escape(spec["description"])),
        # Left-aligned and unhyphenated: the text is full of options and paths.
        ".ad l",
        ".nh",
    ]
    for source, title in spec["sections"]:
        name, heading = source.split("#", 1) if "#" in source else (None, source)
        if name not in pages:
            if other_page is None:
                raise SystemExit(f"{tool}: no page {name} to take '{heading}' from")
            pages[name] = sections_of(other_page(name).splitlines())
        sections = pages[name]
        if heading not in sections:
            raise SystemExit(f"{tool}: the page {name or 'of the tool'} has no section "
                             f"'{heading}'")
        found = blocks(sections[heading])
        if heading == "Usage":
            synopsis = [b for b in found if b[0] == "code"]
            if not synopsis:
                raise SystemExit(f"{tool}: the Usage section has no code block")
            out += [".SH SYNOPSIS", ".nf"]
            out += [text_line(code(line.strip())) for line in synopsis[0][1] if line.strip()]
            out.append(".fi")
            found = [b for b in found if b is not synopsis[0]]
        if "/" in title:
            out.append('.SS "%s"' % code(title.split("/", 1)[1]))
        else:
            out.append(".SH " + title)
        render_blocks(found, out)
    if files:
        out.append(".SH FILES")
        for path, what in files:
            out += [".TP", r"\fI%s\fR" % code(path), text_line(escape(what))]
    out += [".SH SEE ALSO", ", ".join(r"\fB%s\fR(%s)" % tuple(code(s).rstrip(")").split("("))
                                      for s in spec["see_also"])]
    out.append("")
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool", choices=sorted(PAGES))
    parser.add_argument("page")
    parser.add_argument("version")
    parser.add_argument("changelog")
    parser.add_argument("output")
    parser.add_argument("--file", action="append", default=[], metavar="PATH:WHAT")
    args = parser.parse_args(argv)
    version, date = release_of(args.changelog)
    if version != args.version:
        raise SystemExit(f"{args.changelog}: the newest entry is of {version}, not of the "
                         f"project's version {args.version}: add its entry")
    def other_page(name):
        with open(os.path.join(os.path.dirname(args.page), name), encoding="utf-8") as f:
            return f.read()

    with open(args.page, encoding="utf-8") as f:
        text = manpage(args.tool, f.read(), version, date,
                       [tuple(entry.split(":", 1)) for entry in args.file],
                       other_page=other_page)
    with open(args.output, "wb") as f:
        f.write(text.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
