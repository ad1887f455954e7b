"""bootrom.fleet on real Dask clusters of worker processes on 127.0.0.1: the bytes of
bootrom-classify --summary on the same arguments, on a local cluster, with a worker killed
while its task runs, and on a scheduler and workers started as their own programs; and
the command's errors."""
import glob
import gzip
import os
import pty
import select
import shutil
import signal
import subprocess
import threading
import time
import psutil
import pytest

import bootrom
from bootrom import fleet
from conftest import TOOL, run_tool

pytestmark = pytest.mark.cluster

PYTHON = "/usr/bin/python3"
FLEET = [PYTHON, "-m", "bootrom.fleet"]


def run_fleet(*arguments, **options):
    return subprocess.run([*FLEET, *map(str, arguments)], capture_output=True, check=False,
                          **options)


@pytest.fixture(scope="module")
def captures(tmp_path_factory):
    """300 small generated captures in a tree of folders, and the folder."""
    folder = tmp_path_factory.mktemp("fleet")
    writer = os.environ["BOOTROM_CORPUS_WRITER"]
    kinds = ["download", "field", "download"]
    for n in range(300):
        path = folder / f"station-{n % 3}" / f"day-{n % 7}" / f"engine-{n:03}.log"
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([writer, kinds[n % 3], str(40 + n % 50), str(n), str(path)], check=True)
    return folder


@pytest.fixture(scope="module")
def client():
    """A client of a local cluster of three worker processes."""
    from distributed import Client
    with fleet.local_cluster(3) as cluster, Client(cluster, set_as_default=False) as c:
        yield c


@pytest.mark.parametrize("partitions", [0, 1, 7, 300], ids=lambda n: f"partitions={n}")
def test_local_cluster_gives_the_tools_bytes(client, captures, partitions):
    # A folder, a file also below it, and a glob, as the tool gets them from a shell.
    folder = f"{captures}/"
    extra = captures / "station-1" / "day-1" / "engine-001.log"
    pattern = str(captures / "station-2" / "*" / "engine-01*.log")
    summary = fleet.summarise([folder, extra, pattern], client=client, partitions=partitions)
    tool = run_tool("--summary", "json", "-r", folder, extra,
                    *sorted(glob.glob(pattern)))
    assert summary.text == tool.stdout.decode()
    assert summary["totals"]["captures"] == 300
    assert summary.exit_status == tool.returncode


def test_a_local_cluster_listens_on_loopback_only(client):
    listening = [(process.pid, c.laddr) for process in [psutil.Process(),
                                                        *psutil.Process().children(True)]
                 for c in process.connections("inet") if c.status == psutil.CONN_LISTEN]
    assert len({pid for pid, _ in listening}) >= 4  # the scheduler's process and 3 workers
    assert all(address.ip == "127.0.0.1" for _, address in listening), listening


def feed_fifo(fifo, content):
    with open(fifo, "wb") as writer:
        writer.write(content)


def readers_of(fifo):
    """The processes below this one that hold `fifo` open."""
    found = set()
    for process in psutil.Process().children(recursive=True):
        try:
            for fd in os.listdir(f"/proc/{process.pid}/fd"):
                if os.readlink(f"/proc/{process.pid}/fd/{fd}") == str(fifo):
                    found.add(process.pid)
        except OSError:
            pass
    return found


def wait_for(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(f"not within {seconds} s")


def test_a_worker_killed_while_its_task_runs_changes_nothing(client, captures, tmp_path,
                                                            corpus):
    # A FIFO among the captures holds its partition's task in a read until this test
    # writes it: the worker reading it is killed, Dask runs the task again elsewhere.
    fifo = tmp_path / "live-engine.log"
    os.mkfifo(fifo)
    content = corpus("download", 300, 9).read_bytes()
    paths = [captures, fifo]
    keep_open = os.open(fifo, os.O_RDWR)  # readers' opens return; their reads wait
    result = {}
    run = threading.Thread(
        target=lambda: result.update(summary=fleet.summarise(paths, client=client)))
    run.start()
    try:
        killed = wait_for(lambda: readers_of(fifo))
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: readers_of(fifo) - killed)
    finally:
        os.write(keep_open, content)
        os.close(keep_open)
        run.join(60)
    assert not run.is_alive()

    feeding = threading.Thread(target=feed_fifo, args=(fifo, content))
    feeding.start()
    tool = run_tool("--summary", "json", "-r", captures, fifo)
    feeding.join()
    assert result["summary"].text == tool.stdout.decode()
    assert result["summary"]["totals"]["captures"] == 301


def dask_command(name, module):
    found = shutil.which(name)
    return [found] if found else [PYTHON, "-m", f"distributed.cli.{module}"]


def start_scheduler(folder):
    """A dask-scheduler on 127.0.0.1, a program of its own: the process and its address."""
    address_file = folder / "scheduler.json"
    process = subprocess.Popen(
        [*dask_command("dask-scheduler", "dask_scheduler"), "--host", "127.0.0.1", "--port",
         "0", "--no-dashboard", "--dashboard-address", "127.0.0.1:0",
         "--scheduler-file", str(address_file)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: address_file.exists() and address_file.stat().st_size > 0)
    except TimeoutError:
        process.kill()
        raise
    return process, __import__("json").loads(address_file.read_text())["address"]


@pytest.fixture(scope="module")
def scheduler(tmp_path_factory):
    """The address of a dask-scheduler with two dask-worker processes, programs of their
    own on 127.0.0.1, the workers working in a folder of their own."""
    folder = tmp_path_factory.mktemp("scheduler")
    process, address = start_scheduler(folder)
    started = [process]
    try:
        started.append(subprocess.Popen(
            [*dask_command("dask-worker", "dask_worker"), address, "--nworkers", "2",
             "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard",
             "--dashboard-address", "127.0.0.1:0"],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        with fleet.connect(address) as c:
            c.wait_for_workers(2, timeout=30)
        yield address
    finally:
        for process in reversed(started):
            process.terminate()
            process.wait(30)


@pytest.fixture
def lonely_scheduler(tmp_path):
    """A dask-scheduler on 127.0.0.1 that has no worker: the process and its address."""
    process, address = start_scheduler(tmp_path)
    try:
        yield process, address
    finally:
        process.kill()
        process.wait(30)


@pytest.mark.parametrize("form", ["json", "text", "html"])
def test_an_explicit_scheduler_gives_the_tools_bytes(scheduler, captures, tmp_path, form):
    written, expected = tmp_path / f"fleet.{form}", tmp_path / f"tool.{form}"
    done = run_fleet("--scheduler", scheduler, "--summary", form, "-o", written, captures)
    tool = run_tool("--summary", form, "-o", expected, "-r", captures)
    assert done.returncode == tool.returncode, done.stderr
    assert written.read_bytes() == expected.read_bytes()
    # The tool's own note, and no progress when standard error is no terminal.
    assert done.stderr == tool.stderr.replace(bytes(expected), bytes(written))


def test_relative_paths_reach_workers_that_work_elsewhere(scheduler, captures):
    # The workers work in a folder of their own; the names stay those given.
    relative = f"{captures.name}/station-1"
    tool = subprocess.run([TOOL, "--summary", "json", "-r", relative], cwd=captures.parent,
                          capture_output=True, check=False)
    done = run_fleet("--scheduler", scheduler, "--summary", "json", relative,
                     cwd=captures.parent)
    assert done.returncode == tool.returncode, done.stderr
    assert done.stdout == tool.stdout
    assert f'"name": "{captures.name}/station-1/'.encode() in done.stdout


@pytest.mark.parametrize("end", ["no-worker", "scheduler-gone"])
def test_a_run_on_a_cluster_that_cannot_go_on_says_so_with_exit_status_2(
        lonely_scheduler, captures, end):
    process, address = lonely_scheduler
    timeout = "2" if end == "no-worker" else "600"
    run = subprocess.Popen([*FLEET, "--scheduler", address, "--worker-timeout", timeout,
                            "--summary", "json", str(captures)],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if end == "scheduler-gone":
        time.sleep(3)  # connected, its tasks waiting for a worker
        process.kill()
    try:
        out, err = run.communicate(timeout=60)
    finally:
        run.kill()
    expected = {"no-worker": f"bootrom.fleet: no worker at the scheduler at {address} for 2 s",
                "scheduler-gone": f"bootrom.fleet: lost the scheduler at {address}"}[end]
    assert err.decode().startswith(expected), err
    assert b"Traceback" not in err and b"exception" not in err, err
    assert (run.returncode, out) == (2, b"")


def test_progress_is_shown_on_a_terminal(scheduler, captures):
    controller, terminal = pty.openpty()
    process = subprocess.Popen([*FLEET, "--scheduler", scheduler, "--summary", "json",
                                "--partitions", "30", str(captures)],
                               stdout=subprocess.DEVNULL, stderr=terminal)
    os.close(terminal)
    shown = b""
    while select.select([controller], [], [], 30)[0]:
        try:
            piece = os.read(controller, 4096)
        except OSError:  # the terminal's other end closed
            break
        if not piece:
            break
        shown += piece
    os.close(controller)
    assert process.wait(30) == run_tool("--summary", "json", "-r", captures).returncode
    last = shown.rstrip().split(b"\r")[-1]
    assert b"tasks" in last and b"captures/s" in last, shown
    assert last.startswith(b"bootrom.fleet: 35 of 35 tasks, 300 of 300 captures"), shown


def test_a_capture_that_cannot_be_read_is_named_and_the_rest_summarised(tmp_path, corpus):
    good = corpus("download", 200, 3)
    broken = tmp_path / "cut-off.log.gz"
    broken.write_bytes(gzip.compress(corpus("field", 200, 4).read_bytes())[:-40])
    paths = [good, broken, corpus("field", 100, 5)]
    done = run_fleet("--workers", "2", "--summary", "json", *paths)
    tool = run_tool("--summary", "json", *paths)
    assert done.stdout == tool.stdout
    assert done.returncode == tool.returncode == 2
    assert f"'{broken}'".encode() in done.stderr
    assert done.stdout.count(b'"name": ') >= 2  # the others summarised


@pytest.mark.parametrize("arguments, message", [
    (["--scheduler", "tcp://127.0.0.1:9", "--timeout", "1"],
     b"bootrom.fleet: cannot reach the scheduler at tcp://127.0.0.1:9"),
    (["--scheduler", "tcp://127.0.0.1:9"], b"bootrom.fleet: '{missing}' matches no file"),
    ([], b"bootrom.fleet: '{missing}' matches no file"),
], ids=["unreachable-scheduler", "nothing-matches-before-connecting", "nothing-matches"])
def test_errors_are_told_with_exit_status_2(tmp_path, corpus, arguments, message):
    missing = str(tmp_path / "week-*" / "*.log")
    paths = [corpus("download", 50, 1)] + ([missing] if b"missing" in message else [])
    # The words of each error, not a wall-clock bound: an unreachable scheduler after the
    # listing would say "cannot reach", not "matches no file"; a hang fails the timeout.
    done = run_fleet(*arguments, *paths, timeout=120)
    assert done.returncode == 2
    assert done.stderr.startswith(message.replace(b"{missing}", missing.encode())), done.stderr
    assert done.stdout == b""


def test_a_worker_of_another_version_is_refused(lonely_scheduler, captures, tmp_path):
    # A real worker process whose package says another version, as one left behind when
    # the others were upgraded.
    _, address = lonely_scheduler
    preload = tmp_path / "old_bootrom.py"
    preload.write_text("import bootrom\nbootrom.__version__ = '0.0.1'\n")
    worker = subprocess.Popen(
        [*dask_command("dask-worker", "dask_worker"), address, "--nworkers", "1",
         "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard",
         "--dashboard-address", "127.0.0.1:0", "--preload", str(preload)],
        cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with fleet.connect(address) as c:
            c.wait_for_workers(1, timeout=30)
        done = run_fleet("--scheduler", address, "--summary", "json", captures)
    finally:
        worker.terminate()
        worker.wait(30)
    assert done.returncode == 2 and done.stdout == b""
    assert (f"a worker has bootrom 0.0.1 and this client {bootrom.__version__}: install the "
            "same version").encode() in done.stderr, done.stderr
