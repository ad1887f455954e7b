"""bootrom.parse is Bootrom::parse: the records of the tool's --lines exact (which the
tool's page states to be Bootrom::parse), on the samples and generated consoles."""

import pytest

import bootrom
from conftest import SAMPLE, as_tool_record, console_captures, tool_records


def parsed_as_tool(text):
    return [as_tool_record(r, with_line=False) for r in bootrom.parse(text)]


def tool_without_lines(path):
    return [(None, *rest[1:]) for rest in tool_records(path, "--lines", "exact")]


@pytest.mark.parametrize("path", [p for p in console_captures() if p.suffix != ".gz"],
                         ids=lambda p: p.name)
def test_samples_give_the_tools_exact_records(path):
    assert parsed_as_tool(path.read_bytes()) == tool_without_lines(path)


@pytest.mark.parametrize("kind,size,seed", [("differential", 20000, 1), ("differential", 5000, 7),
                                            ("field", 20000, 3), ("download", 5000, 4)])
def test_generated_consoles_give_the_tools_exact_records(corpus, kind, size, seed):
    path = corpus(kind, size, seed)
    expected = tool_without_lines(path)
    assert expected, "the corpus holds recognised lines"
    assert parsed_as_tool(path.read_bytes()) == expected


def test_str_and_bytes_are_the_same_text():
    raw = SAMPLE.read_bytes() + b"DLM,///Upload '/fw/\xff.bin'. Do not cut power.///\n"
    from_bytes = bootrom.parse(raw)
    assert bootrom.parse(raw.decode("utf-8", "surrogateescape")) == from_bytes
    assert bootrom.parse(bytearray(raw)) == from_bytes
    # A byte that is not UTF-8 comes back unchanged through surrogateescape.
    assert any(b"\xff" in s.encode("utf-8", "surrogateescape")
               for r in from_bytes for s in r.submatches)


def test_records_carry_the_type_as_enum_and_name():
    records = bootrom.parse(SAMPLE.read_bytes())
    assert {r.type.name for r in records} == {r.type_name[len("MessageType_"):] for r in records}
    assert all(bootrom.MessageType(int(r.type)) == r.type for r in records)
    assert records[0].line is None and records[0].time is None
    assert bootrom.parse("") == [] and bootrom.parse("no boot ROM here\n") == []


def test_not_text_is_refused():
    with pytest.raises(TypeError):
        bootrom.parse(42)
