"""The fleet's database made on a Dask cluster: the database bootrom-classify --db makes of
the same captures, table by table.

    python3 -m bootrom.fleet --db fleet.sqlite ~/captures/        # a local cluster
    python3 -m bootrom.fleet --scheduler tcp://10.0.0.5:8786 --db /srv/fleet.sqlite /srv/captures/

    from bootrom import fleet_db
    status, messages = fleet_db.ingest("fleet.sqlite", ["/srv/captures/"], client=client)

The captures are listed here as bootrom.fleet lists them (a folder as the tool's -r), and
the database says which need reading (a capture known by its name, size and modification
time is not read again). Those are cut into partitions of about equal bytes; a task on a
worker ingests its partition into a database of its own, as the tool would, and returns
its bytes: the classified captures with all their rows. This process is the one writer: it
takes each part in, in the partitions' order and one transaction each, checked as a
database read back is, so that the captures get the ids, names and rows that one ingest of
them all gives. A stop or a failure between parts leaves the parts taken in so far.
"""

import os
import queue
import sys
import tempfile

from . import _bootrom, fleet

PART_NAME = "part.sqlite"


def ingest_partition(paths, folder=None):
    """A task: the captures `paths` ingested into a new database; (its bytes, the tool's
    messages, how many could not be read, whether all went well). Relative paths are of
    `folder`, the working folder of the machine that listed them."""
    if folder is not None and os.path.realpath(folder) == os.path.realpath(os.getcwd()):
        folder = None
    with tempfile.TemporaryDirectory(prefix="bootrom-fleet-part-") as place:
        part = os.path.join(place, PART_NAME)
        messages, unreadable, ok = _bootrom.fleet_db_part(
            os.fsencode(part), [os.fsencode(p) for p in paths],
            None if folder is None else os.fsencode(folder))
        data = b""
        if os.path.exists(part):
            with open(part, "rb") as file:
                data = file.read()
    return data, messages, unreadable, ok


def _results_in_order(client, futures, worker_timeout):
    """Each task's result in the order of `futures`, as soon as it and those before it are
    done; SchedulerError when the scheduler goes away or has no worker for too long."""
    from distributed.utils import CancelledError
    ended = queue.SimpleQueue()
    for future in futures:
        future.add_done_callback(ended.put)
    watch = fleet._WorkerWatch(client, worker_timeout)
    for future in futures:
        while not future.done():
            try:
                ended.get(timeout=fleet.WATCH_SLICE)
            except queue.Empty:
                watch.check()
        if future.status == "cancelled":
            raise fleet._lost(client)
        try:
            yield future.result()
        except CancelledError as error:
            raise fleet._lost(client) from error


def _absorb(writer, data, messages, unreadable, ok, place):
    """One part taken in from its bytes, through a file of its own; the writer's messages."""
    if not data:
        return messages  # nothing could be read: the task's messages say why
    part = os.path.join(place, PART_NAME)
    with open(part, "wb") as file:
        file.write(data)
    try:
        return writer.absorb(os.fsencode(part), messages, unreadable, ok)
    finally:
        os.remove(part)


def ingest(database, paths, client=None, workers=0, partitions=0, dashboard=None,
           progress=None, worker_timeout=fleet.WORKER_TIMEOUT, messages=None):
    """`paths` (files, folders, globs) ingested into the fleet database `database` on Dask;
    the exit status the tool's ingest gives (0, or 2 when a capture was damaged or
    unreadable), and the tool's messages as bytes, also written to `messages` (a binary
    stream) as they come. client and the rest as for bootrom.fleet.summarise; progress
    is called with (parts taken in, parts, captures taken in, captures, seconds).
    Raises NoMatchError for a path that names nothing, OSError for a database that cannot
    be used, SchedulerError as summarise does."""
    import time
    told = []

    def tell(text):
        told.append(text)
        if messages is not None and text:
            messages.write(text)
            messages.flush()

    captures, problems = fleet.list_captures(paths)
    database = os.fspath(database)
    to_read, unchanged, planned, listed = _bootrom.fleet_db_plan(
        os.fsencode(database), [os.fsencode(c) for c in captures], [])
    tell(planned + "".join(f"{fleet.TOOL}: {m}\n" for m in problems).encode(
        "utf-8", "surrogateescape"))
    to_read = [os.fsdecode(path) for path in to_read]
    writer = _bootrom.FleetWriter(os.fsencode(database), unchanged)
    ok = listed and not problems
    if to_read:
        own = None
        if client is None:
            from distributed import Client
            own = fleet.local_cluster(workers, dashboard)
            client = Client(own, set_as_default=False)
        try:
            here = os.getcwd() if any(not os.path.isabs(p) for p in to_read) else None
            parts = fleet.partitions_of(
                to_read, partitions or fleet.TASKS_PER_THREAD * fleet._threads_of(client))
            futures = [client.submit(ingest_partition, part, here, pure=False)
                       for part in parts]
            start, done = time.monotonic(), 0
            with tempfile.TemporaryDirectory(
                    prefix="bootrom-fleet-", dir=os.path.dirname(os.path.abspath(database))
            ) as place:
                for n, (data, said, unreadable, part_ok) in enumerate(
                        _results_in_order(client, futures, worker_timeout)):
                    tell(_absorb(writer, data, said, unreadable, part_ok, place))
                    ok = ok and part_ok and bool(data)
                    done += len(parts[n])
                    if progress:
                        progress(n + 1, len(parts), done, len(to_read), time.monotonic() - start)
        finally:
            if own is not None:
                fleet.close_client(client)
                own.close()
    status, line = writer.finish()
    tell(line)
    return (status if ok else 2), b"".join(told)


def main(options):
    """bootrom.fleet --db: the ingest, its messages on standard error; the exit status."""
    client = None
    try:
        if options.scheduler:
            fleet.list_captures(options.paths)  # a path naming nothing is told first
            client = fleet.connect(options.scheduler, options.timeout)
        progress = fleet.terminal_progress(sys.stderr) if sys.stderr.isatty() else None
        status, _ = ingest(options.db, options.paths, client=client, workers=options.workers,
                           partitions=options.partitions, dashboard=options.dashboard,
                           progress=progress, worker_timeout=options.worker_timeout,
                           messages=sys.stderr.buffer)
        return status
    except OSError as error:
        print(f"{fleet.PROGRAM}: {error}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        # A part is taken in whole or not at all: the signal is seen between two.
        print(f"{fleet.PROGRAM}: stopped: '{options.db}' holds the parts taken in before",
              file=sys.stderr)
        return 2
    finally:
        if client is not None:
            fleet.close_client(client)
