#!/usr/bin/python3
"""The pattern table's translation for re2c: syntax it does not translate fails with the
pattern's type named, a table it cannot find fails, and what it writes re2c accepts."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else None


def table(*patterns):
    rows = "\n".join('    {MessageType_T%d, R"(%s)"},' % (i, p) for i, p in enumerate(patterns))
    return ("const std::map<MessageType, std::string> Bootrom::messagePatterns = {\n"
            + rows + "\n};\n")


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def run_on(self, text):
        source = os.path.join(self.dir, "tables.cpp")
        out = os.path.join(self.dir, "matchers.re")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        result = subprocess.run(["/usr/bin/python3", GENERATOR, source, out],
                                capture_output=True, text=True)
        return result, out

    def test_refuses_syntax_it_does_not_translate(self):
        for pattern in [r"DLM,\d+", r"DLM,.*?x", r"(?i)dlm", r"^DLM", r"DLM$", r"(a)\1",
                        r"[[:alpha:]]+", r"a{2", r"[a\]]", r"(?=x).*", r"a**", r"a+?",
                        r"(a", r"a)", r"[abc", r"\x41"]:
            with self.subTest(pattern=pattern):
                result, out = self.run_on(table("DLM,ok", pattern))
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("MessageType_T1: cannot make a matcher", result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_fails_without_a_table_or_with_an_entry_it_cannot_read(self):
        unread = table("DLM,ok").replace("\n};", '\n    {MessageType_T9, R"x(DLM)x"},\n};')
        for text in ["int x;\n", "const std::map<MessageType, std::string> "
                                 "Bootrom::messagePatterns = {\n};\n", unread]:
            with self.subTest(text=text):
                result, _ = self.run_on(text)
                self.assertNotEqual(result.returncode, 0)

    def test_re2c_accepts_what_it_writes(self):
        re2c = shutil.which("re2c")
        if re2c is None:
            self.skipTest("re2c is not installed")
        result, out = self.run_on(table(r"ECODE,E([[:digit:]]+),([[:digit:]]+).*",
                                        r"(?:DLM|EXT),\[([^/]*)\] (.*)",
                                        r'(?:DLM|EXT),<{10,} a\.b"c >{2}[^a-c-]?.*',
                                        r"(x|y)*z"))
        self.assertEqual(result.returncode, 0, result.stderr)
        compiled = subprocess.run([re2c, "-W", "-Werror", "-Wno-nondeterministic-tags", out,
                                   "-o", out + ".cpp"], capture_output=True, text=True)
        self.assertEqual(compiled.returncode, 0, compiled.stderr)
        with open(out + ".cpp", encoding="utf-8") as f:
            generated = f.read()
        # The table's texts travel into the code, where the library checks them.
        self.assertIn(r'"(?:DLM|EXT),\134[([^/]*)\134] (.*)"', generated)
        self.assertIn("MessageType_T3, ", generated)


if __name__ == "__main__":
    unittest.main()
