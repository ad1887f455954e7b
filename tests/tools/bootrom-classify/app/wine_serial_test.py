#!/usr/bin/env python3
"""The Windows build's --serial through the Win32 communications API, under Wine: the
prefix's COM7 is a link to a pseudo-terminal, whose other end plays the engine's console.

    wine_serial_test.py build/windows/bin/bootrom-classify.exe

Passes when the tool sets the port up raw and every record of the lines written arrives
while the port is still open.
"""
import os
import pty
import select
import subprocess
import sys
import termios
import time

EXPECTED = (b'1: MessageType_DeepSleepEnter\n'
            b'2: MessageType_FileProgress "a.bin" "35%"\n'
            b'2: MessageType_FileProgress "a.bin" "OK" [ok]\n')


def main():
    tool = sys.argv[1]
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com7")
    master, slave = pty.openpty()
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    process = subprocess.Popen(["wine", tool, "--serial", "COM7", "--baud", "9600"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    output = b""
    try:
        # Once the tool has set the port up raw (the two ends share their settings), a
        # CR reaches it as it was sent.
        deadline = time.monotonic() + 120
        while termios.tcgetattr(master)[3] & termios.ICANON:
            if time.monotonic() > deadline or process.poll() is not None:
                print("the tool never set the port up")
                return 1
            time.sleep(0.05)
        os.write(master, b"DLM,DEEPSLEEP IN\r\nDLM,[a.bin] 35%\rDLM,[a.bin] OK\r\n")
        while EXPECTED not in output and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    break
                output += chunk
    finally:
        process.kill()
        process.wait()
        os.remove(link)
        os.close(master)
        os.close(slave)
    if EXPECTED not in output:
        print("records missing; the tool wrote:", output.decode(errors="replace"))
        return 1
    print(output.decode(errors="replace"), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
