#!/usr/bin/env python3
"""Holds wex2-host's --json timeline to its schema in docs/: every sample scenario is run
(and the built-in one), plainly and with --verbose --trace 1 --strict, and every line
must be one object the schema allows; the sequence numbers count up from 1, the times
never go back, and the run ends with its closing record, whose exit status is the one
the process ended with.

    timeline_schema_test.py HOST MODULE SCHEMA SCENARIO...
"""
import json
import subprocess
import sys

import jsonschema

VARIANTS = [[], ["--verbose", "--trace", "1", "--strict"]]

# Objects the schema must refuse, so that a schema which allows anything fails here.
REFUSED = [
    {"event": "link", "message": "quoni: session opened by KELS", "seq": 1, "us": 0},
    {"event": "update", "observer": "A", "value": True, "us": 0},
    {"event": "update", "observer": "A", "value": "true", "seq": 1, "us": 0},
    {"event": "engine", "callback": "connectionLost", "args": [], "seq": 1, "us": 0},
    {"event": "engine", "callback": "connectionLost", "args": [], "delivered": False,
     "seq": 1, "us": 0},
    {"event": "expect", "line": 3, "expected": "nothing", "met": False, "seq": 1, "us": 0},
    {"event": "end", "module": "kept", "fatal": 0, "failed": [], "strictFailures": [],
     "exit": 0, "seq": 1, "us": 0},
    {"event": "shrug", "seq": 1, "us": 0},
]


def check_run(validator, command):
    run = subprocess.run(command, capture_output=True, text=True, timeout=120)
    where = " ".join(command)
    lines = run.stdout.splitlines()
    if not lines:
        return [f"{where}: wrote nothing (exit {run.returncode}): {run.stderr}"]
    faults = []
    last_us = 0
    for number, line in enumerate(lines, start=1):
        record = json.loads(line)
        for error in validator.iter_errors(record):
            faults.append(f"{where}: line {number}: {error.message}: {line}")
        if record.get("seq") != number:
            faults.append(f"{where}: line {number} has seq {record.get('seq')}")
        if record.get("us", -1) < last_us:
            faults.append(f"{where}: line {number}: time went back: {line}")
        last_us = record.get("us", last_us)
    closing = json.loads(lines[-1])
    if closing.get("event") != "end":
        faults.append(f"{where}: the last line is not the end record: {lines[-1]}")
    elif closing.get("exit") != run.returncode:
        faults.append(f"{where}: ended with {run.returncode}, the end record says {lines[-1]}")
    events = [json.loads(line)["event"] for line in lines]
    if events.count("end") != 1:
        faults.append(f"{where}: {events.count('end')} end records")
    return faults


def main():
    host, module, schema_path, *scenarios = sys.argv[1:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    faults = [f"the schema allows {record}" for record in REFUSED if validator.is_valid(record)]
    for scenario in [None, *scenarios]:
        for variant in VARIANTS:
            command = [host, module, "--json", *variant]
            if scenario:
                command += ["--scenario", scenario]
            faults += check_run(validator, command)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
