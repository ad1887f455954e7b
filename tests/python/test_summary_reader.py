"""bootrom.merge reads summaries from elsewhere as the tool does: a summary that breaks a
rule of its format raises MergeError naming the rule, and a document nested to any depth
cannot take the interpreter down."""
import copy
import subprocess
import sys
import textwrap

import pytest

import bootrom
from conftest import console_captures


@pytest.fixture(scope="module")
def made_summary():
    return dict(bootrom.summary(console_captures()[:1]))


@pytest.fixture
def summary(made_summary):
    return copy.deepcopy(made_summary)


def test_a_deep_document_is_refused_and_the_interpreter_lives_on():
    # In a process of its own: a crash there is this test's failure, not the suite's end.
    script = textwrap.dedent("""
        import bootrom
        text = '{"summary": 1, "files": ' + '[' * 100000 + ']' * 100000 + '}'
        try:
            bootrom.merge([text])
        except bootrom.MergeError as e:
            print("refused:", e)
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    assert "nested deeper than 16 levels" in run.stdout


@pytest.mark.parametrize("change, says", [
    (lambda c: c.update(lines=-1000), "captures[0].lines: -1000 is not a count"),
    (lambda c: c["content"].update(crc32="-1"), "is not eight hexadecimal digits"),
    (lambda c: c["days"].append({"day": "2026-12-22\x1b]0;owned\x07", "sessions": 0,
                                 "succeeded": 0}), "is not a day"),
])
def test_a_summary_that_breaks_a_rule_is_refused(summary, change, says):
    change(summary["captures"][0])
    with pytest.raises(bootrom.MergeError) as caught:
        bootrom.merge([summary])
    assert says in str(caught.value)
    assert "\x1b" not in str(caught.value)
