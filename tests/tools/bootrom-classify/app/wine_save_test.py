#!/usr/bin/env python3
"""The Windows build's --save from a COM port, under Wine: the prefix's COM8 is a link to
a pseudo-terminal, the log goes into a folder (a dated name made there), and the tool is
killed once the records are out.

    wine_save_test.py build/windows/bin/bootrom-classify.exe

Passes when the folder holds one dated file with every byte sent, unchanged, after the
kill.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from wine_com_port import ComPort, read_until

SENT = (b"DLM,DEEPSLEEP IN\r\n\x00\xff not text \x1b[2K\r\n"
        b"DLM,[a.bin] 35%\rDLM,[a.bin] OK\r\n")
LAST_RECORD = b'MessageType_FileProgress "a.bin" "OK" [ok]'


def main():
    tool = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="bootrom-wine-save-")
    saved = b""
    with ComPort(8) as port:
        process = subprocess.Popen(["wine", tool, "--serial", port.name, "--baud", "9600",
                                    "--save", folder],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 120
            if not port.wait_until_raw(process, deadline):
                print("the tool never set the port up:", process.stderr.read())
                return 1
            os.write(port.master, SENT)
            output = read_until(process, LAST_RECORD, deadline)
            names = os.listdir(folder)
            path = os.path.join(folder, names[0]) if len(names) == 1 else None
            while path and saved != SENT and time.monotonic() < deadline:
                with open(path, "rb") as f:
                    saved = f.read()
                time.sleep(0.05)
        finally:
            process.kill()
            process.wait()
    names = os.listdir(folder)
    failed = []
    if LAST_RECORD not in output:
        failed.append("records missing: %r" % output)
    if len(names) != 1 or not re.fullmatch(r"bootrom-console-\d{8}-\d{6}\.log", names[0]):
        failed.append("not one dated file: %s" % names)
    else:
        with open(os.path.join(folder, names[0]), "rb") as f:
            saved = f.read()
        if saved != SENT:
            failed.append("the log after the kill is not what was sent: %r" % saved)
    shutil.rmtree(folder, ignore_errors=True)
    for failure in failed:
        print(failure)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
