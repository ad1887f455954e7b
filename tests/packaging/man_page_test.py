#!/usr/bin/python3
"""The manual pages: the built ones list the options each tool's --help lists and render
with groff without a warning; and make_manpage.py turns the Markdown it meets into roff
that shows it as written.

    man_page_test.py BOOTROM_CLASSIFY WEX2_HOST MAN_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "docs"))
sys.path.insert(0, os.path.join(ROOT, "packaging", "man"))
import help_matches_docs  # noqa: E402
import make_manpage  # noqa: E402

PROGRAMS = {}
MAN_DIR = None


def groff_warnings(roff):
    run = subprocess.run(["groff", "-ww", "-z", "-man"], input=roff, capture_output=True,
                         text=True, timeout=60)
    return run.stderr


def rendered(roff):
    run = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=200n"], input=roff,
                         capture_output=True, text=True, timeout=60)
    return run.stdout


def option_names(roff):
    """The options the OPTIONS section's entries name, as the reader sees them."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", roff, re.S | re.M).group(1)
    tags = re.findall(r"^\.TP\n(.*)$", section, re.M)
    names = set()
    for tag in tags:
        plain = re.sub(r"\\f[BIR]", "", tag).replace("\\-", "-")
        names.update(re.findall(r"(?<![\w-])(--?[A-Za-z0-9][A-Za-z0-9-]*)", plain))
    return names


class BuiltPages(unittest.TestCase):
    def test_each_page_lists_the_options_of_help(self):
        for tool, program in PROGRAMS.items():
            with self.subTest(tool=tool):
                with open(os.path.join(MAN_DIR, tool + ".1"), encoding="ascii") as f:
                    roff = f.read()
                self.assertEqual(option_names(roff), help_matches_docs.help_options(program))

    def test_each_page_renders_without_a_warning(self):
        for tool in PROGRAMS:
            with self.subTest(tool=tool):
                with open(os.path.join(MAN_DIR, tool + ".1"), encoding="ascii") as f:
                    self.assertEqual(groff_warnings(f.read()), "")


    def test_the_manual_of_bootrom_classify_is_for_an_installed_tool(self):
        with open(os.path.join(MAN_DIR, "bootrom-classify.1"), encoding="ascii") as f:
            shown = rendered(f.read())
        exit_status = re.search(r"^EXIT STATUS\n(.*?)^EXAMPLES\n(.*?)^SEE ALSO", shown,
                                re.S | re.M)
        self.assertIsNotNone(exit_status)
        codes = re.findall(r"^ +(?:\u2022 )?(\d)(?::| {2,})", exit_status.group(1), re.M)
        self.assertEqual(sorted(set(codes)), ["0", "1", "2", "3", "4", "5"])
        commands = re.findall(r"^ +\$ (.*)$", exit_status.group(2), re.M)
        self.assertTrue(commands)
        for command in commands:
            with self.subTest(command=command):
                self.assertNotRegex(command, r"build/|\./run\.sh|examples/")


PAGE = """# tool: a test page

## Usage

    bootrom-classify [OPTIONS] FILE

Reads `--in-file` and **stops**; see [the guide](guide.md#part).

## Options

This table is the one list of the options on this page: it is not for the manual.

| option | effect |
|---|---|
| `-x`, `--ex-act N` | a cell with `a|b` in code, 1–8 × 2 |

## Exit status

.starts with a dot, 'and a quote, and a back\\slash \\fB not a font

- one
- two, with code:

      $ tool -x
      .line

1. first

## Codes

The list is `report_exit.h`'s: a note for the developers.

| code | meaning | more |
|---|---|---|
| 3 | it failed | |
| 4 | cut off | a banner alone |
"""

OTHER_PAGE = """# other

## Elsewhere

Kept on another page.
"""


SPEC = {
    "description": "a test page",
    "sections": [("Usage", "DESCRIPTION"), ("Options", "OPTIONS"), ("Exit status", "EXIT STATUS"),
                 ("Codes", "EXIT STATUS/With --x"), ("other.md#Elsewhere", "NOTES")],
    "see_also": ["wex2-host(1)"],
}


class Generator(unittest.TestCase):
    def render(self, page=PAGE):
        roff = make_manpage.manpage("tool", page, "9.9.9", "2026-01-02", spec=SPEC,
                                    other_page={"other.md": OTHER_PAGE}.__getitem__)
        return roff, rendered(roff)

    def test_shown_as_written(self):
        roff, shown = self.render()
        cases = [
            ("name", "tool - a test page"),
            ("synopsis", "bootrom-classify [OPTIONS] FILE"),
            ("code span and bold", "Reads --in-file and stops; see the guide."),
            ("option entry", "-x, --ex-act N"),
            ("a pipe inside code stays in its cell", "a cell with a|b in code, 1–8 × 2"),
            ("a leading dot is text", ".starts with a dot, 'and a quote"),
            ("backslashes are text", "back\\slash \\fB not a font"),
            ("code block inside a list item", "$ tool -x"),
            ("a dot in a code block is text", ".line"),
            ("footer", "kels-maintenance 9.9.9"),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.assertIn(text, shown)
        self.assertNotIn("not for the manual", shown)
        self.assertNotIn("a note for the developers", shown)
        self.assertEqual(groff_warnings(roff), "")

    def test_lists_subsections_and_sections_of_other_pages(self):
        _, shown = self.render()
        cases = [
            # An item's text on its bullet's line, as man shows a list.
            ("bullet", r"^ +\u2022 one$"),
            ("second bullet", r"^ +\u2022 two, with code:$"),
            ("numbered", r"^ +1\. +first$"),
            ("subsection", r"^   With --x$"),
            ("a row without its empty cell", r"^ +3 +it failed$"),
            ("a row with its other cells named", r"^ +4 +cut off; more: a banner alone$"),
            ("a section of another page", r"^NOTES\n +Kept on another page\.$"),
        ]
        for what, pattern in cases:
            with self.subTest(what):
                self.assertRegex(shown, re.compile(pattern, re.M))

    def test_code_hyphens_are_minus_signs(self):
        roff, _ = self.render()
        self.assertIn(r"\fB\-x\fR, \fB\-\-ex\-act N\fR", roff)

    def test_a_missing_section_is_refused(self):
        with self.assertRaises(SystemExit) as refused:
            self.render(PAGE.replace("## Options", "## Choices"))
        self.assertIn("no section 'Options'", str(refused.exception))


class Changelog(unittest.TestCase):
    def run_generator(self, version):
        with tempfile.TemporaryDirectory() as tmp:
            changelog = os.path.join(tmp, "changelog")
            with open(changelog, "w", encoding="utf-8") as f:
                f.write("kels-maintenance (1.2.0) unstable; urgency=medium\n\n  * New.\n\n"
                        " -- Team <team@example.com>  Sat, 02 Jan 2027 10:00:00 +0000\n")
            page = os.path.join(ROOT, "docs", "bootrom-classify.md")
            out = os.path.join(tmp, "page.1")
            run = subprocess.run([sys.executable, make_manpage.__file__, "bootrom-classify",
                                  page, version, changelog, out],
                                 capture_output=True, text=True, timeout=60)
            head = ""
            if run.returncode == 0:
                with open(out, encoding="ascii") as f:
                    head = f.read()
            return run, head

    def test_the_date_comes_from_the_entry_of_the_version(self):
        run, roff = self.run_generator("1.2.0")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn('.TH BOOTROM-CLASSIFY 1 "2027-01-02" "kels-maintenance 1.2.0"', roff)

    def test_a_version_without_its_entry_does_not_build(self):
        run, _ = self.run_generator("1.3.0")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("not of the project's version 1.3.0", run.stderr)


if __name__ == "__main__":
    PROGRAMS = {"bootrom-classify": sys.argv[1], "wex2-host": sys.argv[2]}
    MAN_DIR = sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=1)
