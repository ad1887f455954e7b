#!/usr/bin/env python3
"""The Windows build's --serial through the Win32 communications API, under Wine: the
prefix's COM7 is a link to a pseudo-terminal, whose other end plays the engine's console.

    wine_serial_test.py build/windows/bin/bootrom-classify.exe

Passes when the tool sets the port up raw and every record of the lines written arrives
while the port is still open.
"""
import os
import subprocess
import sys
import time

from wine_com_port import ComPort, read_until

EXPECTED = (b'1: MessageType_DeepSleepEnter\n'
            b'2: MessageType_FileProgress "a.bin" "35%"\n'
            b'2: MessageType_FileProgress "a.bin" "OK" [ok]\n')


def main():
    tool = sys.argv[1]
    with ComPort(7) as port:
        process = subprocess.Popen(["wine", tool, "--serial", port.name, "--baud", "9600"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 120
            if not port.wait_until_raw(process, deadline):
                print("the tool never set the port up")
                return 1
            os.write(port.master, b"DLM,DEEPSLEEP IN\r\nDLM,[a.bin] 35%\rDLM,[a.bin] OK\r\n")
            output = read_until(process, EXPECTED, deadline)
        finally:
            process.kill()
            process.wait()
    if EXPECTED not in output:
        print("records missing; the tool wrote:", output.decode(errors="replace"))
        return 1
    print(output.decode(errors="replace"), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
