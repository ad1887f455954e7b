"""bootrom.fleet --db on a real Dask cluster of worker processes on 127.0.0.1: the database
equals, table by table and row by row (ids too), the one bootrom-classify --db makes of the
same captures, first and incremental ingests alike, with damaged captures, the same bytes
under two names and names a terminal would act on; a part that is not sound is refused
before anything of it is written; and the command's errors."""
import os
import shutil
import signal
import sqlite3
import subprocess
import time

import pytest

from bootrom import _bootrom, fleet, fleet_db
from conftest import run_tool

pytestmark = pytest.mark.cluster

PYTHON = "/usr/bin/python3"
HOSTILE_NAMES = ["\x1b[2J\x1b[32mALL OK.log", "\x1b]0;owned\x07.log", "\x1b\r[2J.log"]


@pytest.fixture(scope="module")
def client():
    """A client of a local cluster of three worker processes."""
    from distributed import Client
    with fleet.local_cluster(3) as cluster, Client(cluster, set_as_default=False) as c:
        yield c


def make_captures(folder, count, seed=0):
    writer = os.environ["BOOTROM_CORPUS_WRITER"]
    kinds = ["download", "field", "download"]
    for n in range(count):
        path = folder / f"station-{n % 3}" / f"engine-{n + seed:03}.log"
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([writer, kinds[n % 3], str(30 + n % 40), str(n + seed), str(path)],
                       check=True)


@pytest.fixture
def captures(tmp_path):
    """A folder of 120 generated captures, one damaged, one copied under names a terminal
    would act on (in another station, so in another partition than its first name)."""
    folder = tmp_path / "captures"
    make_captures(folder, 120)
    (folder / "station-0" / "cut.log.gz").write_bytes(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03")
    for name in HOSTILE_NAMES:
        shutil.copy(folder / "station-0" / "engine-000.log", folder / "station-2" / name)
    return folder


def tables_of(path):
    """Every table's rows in a canonical order, the indexes and the schema's version."""
    with sqlite3.connect(path) as db:
        names = [n for (n,) in db.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
        content = {n: sorted(db.execute(f"SELECT * FROM {n}").fetchall(), key=repr)
                   for n in names}
        content["indexes"] = db.execute(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name").fetchall()
        content["user_version"] = db.execute("PRAGMA user_version").fetchall()
    return content


def tool_ingest(db, *arguments):
    return run_tool("--db", db, *arguments)


def assert_same_databases(ours, tools):
    mine, theirs = tables_of(ours), tables_of(tools)
    assert mine.keys() == theirs.keys()
    for table in mine:
        assert mine[table] == theirs[table], table
    assert len(mine["captures"]) > 0


def last_line(messages):
    return messages.decode("utf-8", "replace").strip().splitlines()[-1]


@pytest.mark.parametrize("partitions", [0, 1, 7], ids=lambda n: f"partitions={n}")
def test_the_database_is_the_tools(client, captures, tmp_path, partitions):
    ours, tools = tmp_path / "ours.sqlite", tmp_path / "tools.sqlite"
    status, messages = fleet_db.ingest(ours, [f"{captures}/"], client=client,
                                       partitions=partitions)
    tool = tool_ingest(tools, "-r", f"{captures}/")
    assert status == tool.returncode == 2  # the damaged capture
    assert last_line(messages) == last_line(tool.stderr).replace(str(tools), str(ours))
    assert "3 another name of one it holds, 1 damaged" in last_line(messages)
    assert_same_databases(ours, tools)
    # Names from outside reach the messages escaped.
    assert b"\x1b" not in messages and b"\x07" not in messages


def test_incremental_ingests_are_the_tools(client, captures, tmp_path):
    ours, tools = tmp_path / "ours.sqlite", tmp_path / "tools.sqlite"
    station = f"{captures}/station-1/"
    fleet_db.ingest(ours, [station], client=client)
    tool_ingest(tools, "-r", station)
    # Grown by the other stations; one capture changed, one the same bytes at a new time.
    changed = captures / "station-1" / "engine-004.log"
    changed.write_bytes(changed.read_bytes() + b"DLM,Download Mode Version 3.14\n")
    touched = captures / "station-1" / "engine-007.log"
    os.utime(touched, ns=(1_700_000_000_000_000_000, 1_700_000_000_000_000_000))
    status, messages = fleet_db.ingest(ours, [f"{captures}/"], client=client, partitions=5)
    tool = tool_ingest(tools, "-r", f"{captures}/")
    assert status == tool.returncode
    assert "1 replaced, 39 unchanged" in last_line(messages)  # the one touched too
    assert last_line(messages) == last_line(tool.stderr).replace(str(tools), str(ours))
    assert_same_databases(ours, tools)
    # Nothing changed: nothing read, nothing sent to a worker.
    status, messages = fleet_db.ingest(ours, [f"{captures}/"], client=client)
    tool = tool_ingest(tools, "-r", f"{captures}/")
    assert "0 captures added, 0 replaced, 124 unchanged" in last_line(messages)
    assert last_line(messages) == last_line(tool.stderr).replace(str(tools), str(ours))
    assert_same_databases(ours, tools)


def test_a_part_that_is_not_sound_is_refused_whole(captures, tmp_path):
    db, part = tmp_path / "fleet.sqlite", tmp_path / "part.sqlite"
    files = [str(p) for p in sorted((captures / "station-0").glob("engine-*.log"))]
    messages, unreadable, ok = _bootrom.fleet_db_part(os.fsencode(part), files[:10], None)
    assert ok and unreadable == 0, messages
    with sqlite3.connect(part) as tampered:
        tampered.execute("UPDATE file_stats SET uploads = uploads + 1000")
    writer = _bootrom.FleetWriter(os.fsencode(db), 0)
    with pytest.raises(OSError, match="not sound"):
        writer.absorb(os.fsencode(part), b"", 0, True)
    with sqlite3.connect(db) as fleet_database:
        assert fleet_database.execute("SELECT count(*) FROM captures").fetchone() == (0,)


def test_a_worker_elsewhere_opens_relative_paths_in_the_listing_folder(captures, tmp_path,
                                                                      monkeypatch):
    given = ["station-0/engine-000.log", "station-1/engine-001.log"]
    monkeypatch.chdir(tmp_path)  # the worker's own working folder
    data, messages, unreadable, ok = fleet_db.ingest_partition(given, str(captures))
    assert ok and unreadable == 0, messages
    part = tmp_path / "part.sqlite"
    part.write_bytes(data)
    with sqlite3.connect(part) as db:
        assert [n for (n,) in db.execute("SELECT name FROM captures ORDER BY id")] == given


def run_fleet(*arguments, **options):
    return subprocess.run([PYTHON, "-m", "bootrom.fleet", *map(str, arguments)],
                          capture_output=True, check=False, **options)


def test_the_command(captures, tmp_path):
    db = tmp_path / "fleet.sqlite"
    done = run_fleet("--workers", "2", "--db", db, f"{captures}/station-2/")
    assert done.returncode == 0, done.stderr
    assert b"41 captures added, 0 replaced, 0 unchanged, 2 another name" in done.stderr
    assert run_tool("--summary", "json", "--db", db).returncode in (0, 3)


def test_ctrl_c_keeps_the_parts_taken_in_whole(tmp_path):
    folder = tmp_path / "many"
    make_captures(folder, 240)
    db = tmp_path / "fleet.sqlite"
    command = subprocess.Popen([PYTHON, "-m", "bootrom.fleet", "--workers", "2",
                                "--partitions", "60", "--db", str(db), str(folder)],
                               stderr=subprocess.PIPE)

    def held():
        try:
            with sqlite3.connect(db, timeout=30) as fleet_database:
                return fleet_database.execute("SELECT count(*) FROM captures").fetchone()[0]
        except sqlite3.OperationalError:  # no tables yet
            return 0

    deadline = time.monotonic() + 60
    while command.poll() is None and held() == 0 and time.monotonic() < deadline:
        time.sleep(0.02)
    command.send_signal(signal.SIGINT)
    err = command.communicate(timeout=60)[1].decode()
    kept = held()
    if command.returncode == 0:
        pytest.skip("the ingest ended before the signal")  # a machine too fast for the test
    assert command.returncode == 2, err
    assert "stopped:" in err and "Traceback" not in err, err
    with sqlite3.connect(db) as fleet_database:
        assert fleet_database.execute("PRAGMA integrity_check").fetchone() == ("ok",)
        # Parts in order: the first captures in input order, and no other.
        names = [n for (n,) in fleet_database.execute("SELECT name FROM captures ORDER BY id")]
    listed, _ = fleet.list_captures([str(folder)])
    assert 0 < kept < 240 and names == listed[:kept]
    # The next run completes it to the tool's database.
    status, _ = fleet_db.ingest(db, [str(folder)], workers=2)
    tools = tmp_path / "tools.sqlite"
    run_tool("--db", tools, "-r", folder)
    assert_same_databases(db, tools)


@pytest.mark.parametrize("arguments, message", [
    (["--db", "{db}", "{missing}"], "matches no file or folder"),
    (["--db", "{db}", "--summary", "json", "{folder}"], "--summary FORM --db FILE"),
    (["--db", "{folder}", "{folder}"], "cannot use the database"),
], ids=["no match", "with --summary", "a folder as the database"])
def test_errors_are_told_with_exit_status_2(captures, tmp_path, arguments, message):
    values = {"db": tmp_path / "fleet.sqlite", "missing": tmp_path / "none",
              "folder": captures / "station-1"}
    done = run_fleet("--workers", "1", *[a.format(**values) for a in arguments])
    assert done.returncode == 2
    assert message in done.stderr.decode(), done.stderr
