#!/usr/bin/python3
"""Writes the re2c input of the line matchers from the pattern table.

    generate_line_matchers.py message_tables.cpp line_matchers.re

Reads every {MessageType_..., R"(...)"} entry of Bootrom::messagePatterns and translates
each pattern from Boost's Perl syntax into a re2c rule, mechanically and narrowly: what
it does not know it refuses (the build fails) rather than guess. It knows literal
characters, a backslash before a special character or a slash, ".", bracket expressions
of literals, ranges and "[:digit:]" (negated or not), groups "(...)" and "(?:...)",
alternation, and the greedy quantifiers "*", "+", "?", "{n}", "{n,}", "{n,m}".

Each pattern gives two functions: one that only tells whether the whole line matches,
and one that also gives its capture groups. The groups are s-tags, which re2c resolves
by the leftmost greedy path: the texts a backtracking matcher such as Boost gives.
"""

import re
import sys

TABLE = re.compile(r"messagePatterns\s*=\s*\{(.*?)\n\};", re.S)
ENTRY = re.compile(r'\{\s*(MessageType_\w+)\s*,\s*R"\((.*?)\)"\s*\}', re.S)

# Boost's character classes that a bracket expression may name, as byte sets (the
# classifier's patterns are matched in the "C" locale).
CLASSES = {"digit": "0-9"}
SPECIAL = set(".[]{}()\\*+?|^$")


class Refused(Exception):
    pass


def byte(c):
    return "\\x%02x" % ord(c)


class Translator:
    """One pattern's rule: `plain` without tags, `tagged` with a start and end tag
    around each capture group."""

    def __init__(self, pattern, prefix):
        self.p = pattern
        self.pos = 0
        self.prefix = prefix
        self.groups = 0

    def fail(self, what):
        raise Refused("%s at offset %d of %r" % (what, self.pos, self.p))

    def peek(self):
        return self.p[self.pos] if self.pos < len(self.p) else ""

    def translate(self):
        plain, tagged = self.alternation()
        if self.pos != len(self.p):
            self.fail("unbalanced parenthesis")
        return plain, tagged

    def alternation(self):
        branches = [self.sequence()]
        while self.peek() == "|":
            self.pos += 1
            branches.append(self.sequence())
        if len(branches) == 1:
            return branches[0]
        return tuple("(" + " | ".join(b[i] for b in branches) + ")" for i in (0, 1))

    def sequence(self):
        parts = []
        while self.peek() not in ("", "|", ")"):
            atom = self.atom()
            parts.append(self.quantified(atom))
        if not parts:
            return ('""', '""')
        return tuple(" ".join(part[i] for part in parts) for i in (0, 1))

    def atom(self):
        c = self.peek()
        if c == "(":
            return self.group()
        if c == "[":
            text = self.bracket()
            return (text, text)
        if c == ".":
            self.pos += 1
            return ("[^]", "[^]")  # Boost's "." takes every byte, line ends included
        if c == "\\":
            nxt = self.p[self.pos + 1:self.pos + 2]
            if not (nxt in SPECIAL or nxt == "/"):
                self.fail("escape \\%s" % nxt)
            self.pos += 2
            return ('"%s"' % byte(nxt), '"%s"' % byte(nxt))
        if c in SPECIAL:
            self.fail("%r" % c)
        self.pos += 1
        return ('"%s"' % byte(c), '"%s"' % byte(c))

    def group(self):
        self.pos += 1
        capturing = not self.p.startswith("?", self.pos)
        if not capturing:
            if not self.p.startswith("?:", self.pos):
                self.fail("group flags or look-around")
            self.pos += 2
        else:
            self.groups += 1
            number = self.groups
        plain, tagged = self.alternation()
        if self.peek() != ")":
            self.fail("unclosed group")
        self.pos += 1
        if not capturing:
            return ("(" + plain + ")", "(" + tagged + ")")
        return ("(" + plain + ")",
                "(@%s%ds (%s) @%s%de)" % (self.prefix, number, tagged, self.prefix, number))

    def bracket(self):
        self.pos += 1
        negated = self.peek() == "^"
        if negated:
            self.pos += 1
        items = []
        first = True
        while True:
            c = self.peek()
            if c == "":
                self.fail("unclosed bracket")
            if c == "]" and not first:
                self.pos += 1
                break
            first = False
            if self.p.startswith("[:", self.pos):
                end = self.p.find(":]", self.pos + 2)
                name = self.p[self.pos + 2:end] if end > 0 else ""
                if name not in CLASSES:
                    self.fail("class [:%s:]" % name)
                items.append(CLASSES[name])
                self.pos = end + 2
                continue
            if c in "[\\":
                self.fail("%r in a bracket" % c)
            self.pos += 1
            if self.peek() == "-" and self.p[self.pos + 1:self.pos + 2] not in ("]", ""):
                last = self.p[self.pos + 1]
                if last in "[\\":
                    self.fail("range ending in %r" % last)
                items.append(byte(c) + "-" + byte(last))
                self.pos += 2
            else:
                items.append(byte(c))
        return "[" + ("^" if negated else "") + "".join(items) + "]"

    def quantified(self, atom):
        c = self.peek()
        if c in ("*", "+", "?"):
            self.pos += 1
            suffix = c
        elif c == "{":
            m = re.compile(r"\{(\d+)(,(\d*))?\}").match(self.p, self.pos)
            if not m:
                self.fail("brace that is not a repeat")
            self.pos = m.end()
            suffix = m.group(0)
        else:
            return atom
        if self.peek() in ("?", "+", "*", "{"):
            self.fail("lazy, possessive or repeated quantifier")
        return tuple("(%s)%s" % (atom[i], suffix) for i in (0, 1))


def quoted(text):
    """The pattern as a C++ string literal, every byte escaped where it could mislead."""
    return '"' + "".join(c if c.isalnum() or c in " ,.-_'<>!+/[]():|{}*?^$" else
                         "\\%03o" % ord(c) for c in text) + '"'


HEADER = """\
// Generated by generate_line_matchers.py from message_tables.cpp: do not edit.
#include "line_matchers.h"

namespace zib::telvik::quon {

namespace {

using Byte = unsigned char;

"""

FUNCTIONS = """\
// {type_name}
bool matches{index}(const Byte* cursor, const Byte* const limit) {{
  const Byte* marker = nullptr;
  (void)marker;
  /*!re2c:plain{index}
    re2c:tags = 0;
    {plain} {{ return cursor == limit; }}
    * {{ return false; }}
    $ {{ return false; }}
  */
}}

bool captures{index}(const Byte* cursor, const Byte* const limit, const Byte** groups) {{
  const Byte* marker = nullptr;
  (void)marker;
  /*!stags:re2c:tagged{index} format = 'const Byte* @@ = nullptr;\\n'; */
  {declare}
  /*!re2c:tagged{index}
    re2c:tags = 1;
    {tagged} {{
      {store}
      return cursor == limit;
    }}
    * {{ return false; }}
    $ {{ return false; }}
  */
}}

"""

FOOTER = """\
}}  // namespace

const GeneratedMatcher kGeneratedMatchers[] = {{
{entries}
}};
const std::size_t kGeneratedMatcherCount = {count};

}}  // namespace zib::telvik::quon
"""

OPTIONS = """\
/*!re2c
  re2c:api = custom;
  re2c:api:style = free-form;
  re2c:define:YYCTYPE = Byte;
  re2c:define:YYPEEK = "(cursor < limit ? *cursor : 0)";
  re2c:define:YYSKIP = "++cursor;";
  re2c:define:YYBACKUP = "marker = cursor;";
  re2c:define:YYRESTORE = "cursor = marker;";
  re2c:define:YYLESSTHAN = "limit - cursor < @@{len}";
  re2c:define:YYSTAGP = "@@{tag} = cursor;";
  re2c:define:YYSTAGN = "@@{tag} = nullptr;";
  re2c:define:YYSHIFTSTAG = "@@{tag} += @@{shift};";
  re2c:define:YYFILL = "false";
  re2c:eof = 0;
*/

"""


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        table = TABLE.search(f.read())
    if not table:
        sys.exit("%s: no messagePatterns table" % source)
    entries = ENTRY.findall(table.group(1))
    if not entries:
        sys.exit("%s: no patterns in messagePatterns" % source)
    # An entry written in another form (a raw string with a delimiter, a named constant)
    # would otherwise be left without a matcher.
    written = re.findall(r"\{\s*MessageType_\w+\s*,", table.group(1))
    if len(written) != len(entries):
        sys.exit("%s: %d entries in messagePatterns, %d of them read as {MessageType_..., "
                 'R"(...)"}' % (source, len(written), len(entries)))
    text = [HEADER, OPTIONS]
    rows = []
    for index, (type_name, pattern) in enumerate(entries):
        translator = Translator(pattern, "g%d_" % index)
        try:
            plain, tagged = translator.translate()
        except Refused as refused:
            sys.exit("%s: %s: cannot make a matcher: %s" % (source, type_name, refused))
        store = " ".join("groups[%d] = g%d_%ds; groups[%d] = g%d_%de;" %
                         (2 * g, index, g + 1, 2 * g + 1, index, g + 1)
                         for g in range(translator.groups)) or "(void)groups;"
        declare = " ".join("const Byte* g%d_%d%s = nullptr;" % (index, g + 1, end)
                           for g in range(translator.groups) for end in "se")
        text.append(FUNCTIONS.format(index=index, type_name=type_name, declare=declare,
                                     plain=plain, tagged=tagged, store=store))
        rows.append("    {%s, %s, %d, &matches%d, &captures%d}," %
                    (type_name, quoted(pattern), translator.groups, index, index))
    text.append(FOOTER.format(count=len(entries), entries="\n".join(rows)))
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(text))


if __name__ == "__main__":
    main()
