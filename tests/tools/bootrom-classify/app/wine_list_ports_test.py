#!/usr/bin/env python3
"""The Windows build's --list-ports under Wine, with the prefix's COM8 a link to a
pseudo-terminal of the host.

    wine_list_ports_test.py build/windows/bin/bootrom-classify.exe

Wine enters in the registry's SERIALCOMM map the ports it found when its device manager
started (here COM1 for /dev/ttyS0), not a dosdevices link made later: so the test checks
first that the tool lists what Wine's own map holds (read here with `wine reg`), the same
names as text and as JSON Lines, and says whether Wine listed the new link; then it enters
COM8 in the map as a Windows serial driver would, and checks that COM8 is listed and that
--serial opens it by the name listed.
"""
import json
import os
import subprocess
import sys
import time

from wine_com_port import ComPort, read_until

MAP = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
ENTRY = r"\Device\Serial8"


def run(args):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def wine_map():
    """The names of Wine's SERIALCOMM map: the data of its REG_SZ values."""
    query = run(["wine", "reg", "query", MAP])
    names = set()
    for line in query.stdout.decode(errors="replace").splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "REG_SZ":
            names.add(parts[2])
    return names


def listed(tool):
    """The ports the tool lists, from its text and from its JSON Lines (which must agree)."""
    text = run(["wine", tool, "--list-ports"])
    jsonl = run(["wine", tool, "--list-ports", "--format", "jsonl"])
    in_text = [line.split(":")[0] for line in text.stdout.decode().splitlines()]
    in_json = [json.loads(line)["port"] for line in jsonl.stdout.decode().splitlines()]
    if in_text != in_json:
        raise AssertionError(f"text lists {in_text}, JSON Lines {in_json}")
    expected_status = 0 if in_text else 1
    if text.returncode != expected_status or jsonl.returncode != expected_status:
        raise AssertionError(f"exit {text.returncode} and {jsonl.returncode} with ports {in_text}")
    return in_text, jsonl.stdout.decode()


def reads_a_record(tool, port):
    """--serial PORT, the name as listed, gets the record of a line written to the pty."""
    process = subprocess.Popen(["wine", tool, "--serial", port.name], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120
        if not port.wait_until_raw(process, deadline):
            return b"(the tool never set the port up)"
        os.write(port.master, b"DLM,DEEPSLEEP IN\r\n")
        return read_until(process, b"\n", deadline)
    finally:
        process.kill()
        process.wait()


def main():
    tool = sys.argv[1]
    with ComPort(8) as port:
        try:
            return checked(tool, port)
        finally:
            run(["wine", "reg", "delete", MAP, "/v", ENTRY, "/f"])


def checked(tool, port):
    ports, _ = listed(tool)
    known = wine_map()
    if not known <= set(ports):
        print(f"Wine's map holds {sorted(known)}, the tool lists {ports}")
        return 1
    print(f"Wine's map: {sorted(known)}; listed: {ports}; the linked COM8 "
          f"{'is' if 'COM8' in ports else 'is not'} listed before it is in the map")
    run(["wine", "reg", "add", MAP, "/v", ENTRY, "/t", "REG_SZ", "/d", "COM8", "/f"])
    ports, lines = listed(tool)
    if "COM8" not in ports:
        print("COM8 in the map but not listed:", lines)
        return 1
    record = reads_a_record(tool, port)
    if record != b"1: MessageType_DeepSleepEnter\n":
        print("--serial COM8 gave:", record.decode(errors="replace"))
        return 1
    print(lines, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
