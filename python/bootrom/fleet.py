"""The fleet summary of many captures on a Dask cluster: the same bytes as
bootrom-classify --summary json on the same arguments.

    python3 -m bootrom.fleet --summary json -o fleet.json ~/captures/     # a local cluster
    python3 -m bootrom.fleet --scheduler tcp://10.0.0.5:8786 --summary html -o fleet.html \
        /srv/captures/ '/srv/visits/2026-12-*.log'

    from bootrom import fleet
    summary = fleet.summarise(["/srv/captures/"], client=client)   # a bootrom.Summary

The captures are listed here, where the command runs (a folder's files as the tool's -r
names them, a glob's matches as a shell gives them), cut into partitions of about equal
bytes, and each partition is summarised by the tool's C++ summary (bootrom.summary's, its
text left unparsed) in a Dask task on a worker; the partial summaries are merged in a tree
of bootrom.merge tasks, which is exact. So the workers must read the captures at the same
paths as this machine (a shared file system), and have the package installed: a relative
path goes with this machine's working folder, and a worker working elsewhere opens it
there (named as given all the same).

Without a client or a scheduler address a distributed.LocalCluster of worker processes on
127.0.0.1 is started (no dashboard unless asked) and stopped at the end.
"""

import argparse
import asyncio
import glob
import json
import logging
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import time
import types

import bootrom

from . import _bootrom, _runs

PROGRAM = "bootrom.fleet"
TOOL = "bootrom-classify"
FORMS = ("text", "json", "html")
TASKS_PER_THREAD = 4  # partitions per worker thread: enough to even out unequal captures
MERGE_FAN_IN = 8  # partial summaries per merge task
CONNECT_TIMEOUT = 10.0  # seconds to reach a scheduler
WORKER_TIMEOUT = 60.0  # seconds that a run waits with no worker at its scheduler
WATCH_SLICE = 0.5  # seconds between looks at the cluster while tasks run
CLOSE_DRAIN = 0.05  # seconds a client's loop runs on after closing: past Dask's 10 ms batches


class VersionError(OSError):
    """A worker whose bootrom package is of another version than the client's: its
    summaries could differ from the tool's, so its work is refused."""


class NoMatchError(FileNotFoundError):
    """A path given that names no file or folder, or a glob that matches none."""

    def __init__(self, path):
        super().__init__(f"'{path}' matches no file or folder")
        self.path = path


class SchedulerError(ConnectionError):
    """A scheduler that could not be reached, or that went away during the run."""


class NoWorkersError(SchedulerError):
    """A scheduler that had no worker for the time a run waits for one."""


# --- Listing the captures -------------------------------------------------------------


def _files_below(folder, problems):
    """Every regular file below `folder` as the tool's -r names it: joined to the folder as
    given, symbolic links to files followed, to folders not; an unreadable folder is a
    problem in the tool's words."""
    files = []
    try:
        with os.scandir(folder) as entries:
            for entry in entries:
                path = os.path.join(folder, entry.name)
                if entry.is_dir() and not entry.is_symlink():
                    files += _files_below(path, problems)
                elif entry.is_file():
                    files.append(path)
    except OSError as error:
        problems.append(f"cannot read the folder '{folder}': {os.strerror(error.errno)}")
    return files


def _byte_order(name):
    return os.fsencode(name)


def list_captures(paths):
    """The captures of `paths` (files, folders, globs) as the tool names them, and the
    tool's messages for folders that could not be read. Raises NoMatchError for a path
    that names nothing."""
    captures, problems = [], []
    for given in paths:
        given = os.fspath(given)
        if os.path.lexists(given):
            matches = [given]
        elif glob.has_magic(given):
            matches = sorted(glob.glob(given, recursive=True), key=_byte_order)
        else:
            matches = []
        if not matches:
            raise NoMatchError(given)
        for path in matches:
            if os.path.isdir(path):
                captures += sorted(_files_below(path, problems), key=_byte_order)
            else:
                captures.append(path)
    return captures, problems


def partitions_of(captures, count):
    """`captures` cut into at most `count` runs in their order, of about equal bytes."""
    sizes = []
    for path in captures:
        try:
            sizes.append(os.stat(path).st_size)
        except OSError:
            sizes.append(0)  # not readable: the task names it
    count = max(1, min(count, len(captures)))
    total, parts, current, done = sum(sizes) or 1, [], [], 0
    for path, size in zip(captures, sizes):
        current.append(path)
        done += size
        if done * count >= total * (len(parts) + 1) and len(parts) < count - 1:
            parts.append(current)
            current = []
    if current:
        parts.append(current)
    return parts


# --- The tasks ------------------------------------------------------------------------

# A task's result: the summary's text, its exit status and the tool's messages. Texts stay
# unparsed on the workers: parsing is the client's, once, and only if asked.


def summarise_partition(paths, folder=None, version=None):
    """A task: the summary of one partition, also when some of it could not be read.
    Relative paths are of `folder`, the working folder of the machine that listed them:
    a worker that works elsewhere opens them there, and names them as given. `version`
    is the client's bootrom.__version__: a worker of another one refuses the task."""
    if version is not None and version != bootrom.__version__:
        raise VersionError(
            f"a worker has bootrom {bootrom.__version__} and this client {version}: "
            f"install the same version of the package on every worker")
    if folder is not None and os.path.realpath(folder) == os.path.realpath(os.getcwd()):
        folder = None
    run = _bootrom.summary_json([os.fsencode(p) for p in paths], 1,
                                None if folder is None else os.fsencode(folder))
    if not run.output:
        raise OSError(run.messages.strip())
    return run.output, run.status, run.messages


def merge_partials(*partials):
    """A task: the merge of partial summaries."""
    merged = _runs.merged_run([text for text, _, _ in partials])
    return merged.output, merged.status, "".join(messages for _, _, messages in partials)


def _folder_problems(problems):
    """A partial summary of no capture that names the folders that could not be read."""
    text = json.dumps({"summary": 1, "captures": [],
                             "unreadable": [{"name": "", "message": m} for m in problems]})
    return text, 2, "".join(f"{TOOL}: {m}\n" for m in problems)


# --- The run on a cluster -------------------------------------------------------------


# Every server of a local cluster listens on loopback: besides their own ports, the
# scheduler and each worker serve HTTP (health, metrics; the dashboard when asked), on all
# addresses unless told otherwise.
LOOPBACK_ANY_PORT = "127.0.0.1:0"


def local_cluster(workers=0, dashboard=None):
    """A LocalCluster of `workers` single-threaded worker processes (0: one per core) on
    127.0.0.1, with a dashboard only at the address asked."""
    from distributed import LocalCluster, Nanny

    class LoopbackNanny(Nanny):
        def __init__(self, *arguments, **options):
            options["dashboard_address"] = LOOPBACK_ANY_PORT  # its worker's HTTP server
            super().__init__(*arguments, **options)

    return LocalCluster(n_workers=workers or os.cpu_count(), threads_per_worker=1,
                        processes=True, host="127.0.0.1", worker_class=LoopbackNanny,
                        dashboard_address=dashboard,
                        scheduler_kwargs={"dashboard_address": dashboard or LOOPBACK_ANY_PORT},
                        silence_logs=logging.ERROR)


def connect(address, timeout=CONNECT_TIMEOUT):
    """A client of the scheduler at `address`; SchedulerError when it cannot be reached."""
    from distributed import Client
    try:
        return Client(address, timeout=timeout, set_as_default=False)
    except (OSError, TimeoutError) as error:
        raise SchedulerError(f"cannot reach the scheduler at {address}: {error}") from error


def close_client(client):
    """Closes `client`, and its loop only once the timers that closing armed have fired.

    Closing sends the scheduler its last messages on Dask's batched stream, which then
    waits 10 ms with a timeout. Stopped in the loop's turn where that timeout fires, the
    loop never runs the code that takes the TimeoutError, and asyncio prints "Future
    exception was never retrieved" at exit. So the loop is held running (a second runner
    of it) while the client closes, then given CLOSE_DRAIN seconds, then stopped."""
    from distributed.utils import LoopRunner, sync
    hold = LoopRunner(loop=client.loop)
    hold.start()
    try:
        client.close()
        sync(client.loop, asyncio.sleep, CLOSE_DRAIN)
    finally:
        hold.stop()


def _threads_of(client):
    return sum(client.nthreads().values()) or os.cpu_count()


def _submit_tree(client, captures, problems, partitions):
    """The tasks: one per partition, then merges of MERGE_FAN_IN until one is left. The
    tasks, how many captures each partition task summarises (by key), and the last."""
    leaves = {}
    here = os.getcwd() if any(not os.path.isabs(path) for path in captures) else None
    for part in partitions_of(captures, partitions) if captures else []:
        leaves[client.submit(summarise_partition, part, here, bootrom.__version__,
                             pure=False)] = len(part)
    level = [*leaves, *([_folder_problems(problems)] if problems else [])]
    tasks = list(leaves)
    while len(level) > 1 or not tasks:
        level = [client.submit(merge_partials, *level[i:i + MERGE_FAN_IN], pure=False)
                 for i in range(0, max(len(level), 1), MERGE_FAN_IN)]
        tasks += level
    return tasks, {f.key: n for f, n in leaves.items()}, level[0]


def _address_of(client):
    return client.scheduler.address if client.scheduler is not None else "the scheduler"


def _lost(client):
    return SchedulerError(f"lost the scheduler at {_address_of(client)}: the run is cut short")


class _WorkerWatch:
    """Tells a run that has had no worker for `timeout` seconds (from the client's view of
    the scheduler, which it refreshes every few seconds)."""

    def __init__(self, client, timeout):
        self.client, self.timeout, self.alone_since = client, timeout, None

    def check(self):
        if self.client.status in ("closing", "closed"):
            raise _lost(self.client)
        if self.client.scheduler_info().get("workers"):
            self.alone_since = None
            return
        now = time.monotonic()
        self.alone_since = self.alone_since or now
        if now - self.alone_since >= self.timeout:
            raise NoWorkersError(
                f"no worker at the scheduler at {_address_of(self.client)} for "
                f"{self.timeout:g} s: the run is cut short")


def _wait(client, tasks, captures_of, progress, worker_timeout):
    """Waits for every task, telling `progress` as each ends; SchedulerError when the
    scheduler goes away or has no worker for `worker_timeout` seconds."""
    ended = queue.SimpleQueue()
    for future in tasks:
        future.add_done_callback(ended.put)
    watch = _WorkerWatch(client, worker_timeout)
    start, done, counted = time.monotonic(), 0, 0
    while done < len(tasks):
        try:
            future = ended.get(timeout=WATCH_SLICE)
        except queue.Empty:
            watch.check()
            continue
        if future.status == "cancelled":  # the client lost its scheduler
            raise _lost(client)
        done += 1
        counted += captures_of.get(future.key, 0)
        if progress:
            progress(done, len(tasks), counted, sum(captures_of.values()),
                     time.monotonic() - start)


def run_fleet(paths, client=None, workers=0, partitions=0, dashboard=None, progress=None,
              worker_timeout=WORKER_TIMEOUT):
    """summarise() without parsing the result: (text, exit status, the tool's messages)."""
    from distributed.utils import CancelledError
    captures, problems = list_captures(paths)
    own = None
    if client is None:
        from distributed import Client
        own = local_cluster(workers, dashboard)
        client = Client(own, set_as_default=False)
    try:
        tasks, captures_of, final = _submit_tree(
            client, captures, problems, partitions or TASKS_PER_THREAD * _threads_of(client))
        _wait(client, tasks, captures_of, progress, worker_timeout)
        try:
            return final.result()
        except CancelledError as error:  # lost after the last task ended
            raise _lost(client) from error
    finally:
        if own is not None:
            close_client(client)
            own.close()


def summarise(paths, client=None, workers=0, partitions=0, dashboard=None, progress=None,
              worker_timeout=WORKER_TIMEOUT):
    """The fleet summary of `paths` (files, folders, globs) on Dask: a bootrom.Summary, the
    same text as bootrom-classify --summary json on the same arguments (a folder as -r).

    client: a distributed.Client; without one a local cluster of `workers` processes
    (0: one per core) is started and stopped. partitions: tasks of summaries (0: four per
    worker thread). progress: called as tasks end, with (tasks done, tasks, captures done,
    captures, seconds). Captures that cannot be read are in the summary's "unreadable"
    (exit_status 2) and the rest is summarised; raises NoMatchError for a path that names
    nothing, before any cluster starts, SchedulerError when the scheduler goes away and
    NoWorkersError when it has had no worker for `worker_timeout` seconds."""
    text, status, messages = run_fleet(paths, client, workers, partitions, dashboard, progress,
                                       worker_timeout)
    return _runs.Summary(types.SimpleNamespace(output=text, status=status, messages=messages))


# --- The command ----------------------------------------------------------------------


def find_tool():
    """bootrom-classify: $BOOTROM_CLASSIFY, else the build tree's beside the package
    (build/<preset>/bin), else the one on PATH."""
    named = os.environ.get("BOOTROM_CLASSIFY")
    if named:
        return named
    beside = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))), "bin", TOOL)
    if os.access(beside, os.X_OK):
        return beside
    return shutil.which(TOOL)


def _write(text, form, output):
    """The summary in `form` to `output` (None: standard output): JSON on standard output
    is the merged text itself; the rest is the tool's --merge of it, which writes a file
    and its note as the tool does. The exit status of the writing."""
    if form == "json" and output is None:
        sys.stdout.write(text)
        sys.stdout.flush()
        return 0
    tool = find_tool()
    if tool is None:
        print(f"{PROGRAM}: {TOOL} not found (set BOOTROM_CLASSIFY or put it on PATH)",
              file=sys.stderr)
        return 2
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8",
                                     errors="surrogateescape") as merged:
        merged.write(text)
        merged.flush()
        command = [tool, "--merge", "--summary", form, merged.name]
        if output is not None:
            command += ["-o", output]
        sys.stdout.flush()
        return subprocess.run(command, check=False).returncode


def terminal_progress(stream):
    """A progress line redrawn on a terminal: tasks done of all, captures per second."""

    def show(done, tasks, counted, captures, seconds):
        rate = counted / seconds if seconds > 0 else 0.0
        stream.write(f"\r{PROGRAM}: {done} of {tasks} tasks, {counted} of {captures} captures,"
                     f" {rate:.0f} captures/s\x1b[K")
        if done == tasks:
            stream.write("\n")
        stream.flush()

    return show


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}",
        description="The fleet summary of captures (files, folders, globs) on a Dask cluster: "
        "the bytes of bootrom-classify --summary on the same captures.")
    parser.add_argument("paths", nargs="+", metavar="PATHS")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="run on this cluster (its workers read the captures at the same "
                        "paths); without it a local cluster of worker processes on 127.0.0.1")
    parser.add_argument("--workers", type=int, default=0, metavar="N",
                        help="the local cluster's worker processes (default: one per core)")
    parser.add_argument("--partitions", type=int, default=0, metavar="N",
                        help=f"summary tasks (default: {TASKS_PER_THREAD} per worker thread)")
    parser.add_argument("--summary", choices=FORMS, help="the form written (default: text)")
    parser.add_argument("--db", metavar="FILE",
                        help="add the captures to the fleet database FILE instead, as "
                        "bootrom-classify --db does (see bootrom.fleet_db)")
    parser.add_argument("-o", "--output", metavar="FILE", help="write to FILE")
    parser.add_argument("--dashboard", metavar="ADDRESS",
                        help="the local cluster's dashboard at ADDRESS (default: none)")
    parser.add_argument("--timeout", type=float, default=CONNECT_TIMEOUT, metavar="SECONDS",
                        help="how long to try reaching the scheduler")
    parser.add_argument("--worker-timeout", type=float, default=WORKER_TIMEOUT,
                        metavar="SECONDS",
                        help="how long to wait while the scheduler has no worker "
                        f"(default {WORKER_TIMEOUT:g})")
    return parser.parse_args(argv)


def main(argv=None):
    from distributed import KilledWorker
    options = _arguments(argv)
    if options.db is not None:
        if options.summary is not None or options.output is not None:
            print(f"{PROGRAM}: --db adds captures to the database; its summary is "
                  f"{TOOL} --summary FORM --db FILE", file=sys.stderr)
            return 2
        from . import fleet_db
        try:
            return fleet_db.main(options)
        except KilledWorker as error:
            print(f"{PROGRAM}: {error}", file=sys.stderr)
            return 2
    options.summary = options.summary or "text"
    client = None
    try:
        if options.scheduler:
            list_captures(options.paths)  # a path naming nothing is told before connecting
            client = connect(options.scheduler, options.timeout)
        progress = terminal_progress(sys.stderr) if sys.stderr.isatty() else None
        text, status, messages = run_fleet(
            options.paths, client=client, workers=options.workers,
            partitions=options.partitions, dashboard=options.dashboard, progress=progress,
            worker_timeout=options.worker_timeout)
    except (OSError, KilledWorker) as error:
        # No match, no scheduler or no worker, or a task that failed: a run of the tool
        # that failed, or one whose workers died each time it ran.
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        if isinstance(error, SchedulerError):
            # Told: closing a client that is still trying to reconnect makes Dask log the
            # cancelled attempt as an error, with its traceback.
            logging.disable(logging.ERROR)
        return 2
    finally:
        if client is not None:
            close_client(client)
    sys.stderr.write(messages)
    written = _write(text, options.summary, options.output)
    return status if written == 0 else written


if __name__ == "__main__":
    # Run as bootrom.fleet, so that the tasks' functions are sent by their module's name.
    from bootrom.fleet import main as fleet_main
    sys.exit(fleet_main())
