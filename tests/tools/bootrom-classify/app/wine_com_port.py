"""What the Wine tests of the serial port share: a COM port of the Wine prefix linked to a
pseudo-terminal, whose other end plays the engine's console, and the tool's output read
as it comes.

    with ComPort(8) as port:
        process = subprocess.Popen(["wine", tool, "--serial", port.name], ...)
        if port.wait_until_raw(process, deadline):
            os.write(port.master, b"DLM,DEEPSLEEP IN\\r\\n")
            output = read_until(process, b"\\n", deadline)
"""
import os
import pty
import select
import termios
import time


class ComPort:
    def __init__(self, number):
        self.name = f"COM{number}"
        self.link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", f"com{number}")

    def __enter__(self):
        self.master, self.slave = pty.openpty()
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.symlink(os.ttyname(self.slave), self.link)
        return self

    def __exit__(self, *_):
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.close(self.master)
        os.close(self.slave)

    def wait_until_raw(self, process, deadline):
        """Whether the tool set the port up raw (the two ends share their settings, so a CR
        then reaches it as it was sent) before `deadline` and while it runs."""
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > deadline or process.poll() is not None:
                return False
            time.sleep(0.05)
        return True


def read_until(process, needle, deadline, output=b""):
    """The tool's standard output until it holds `needle`, ends, or `deadline` passes."""
    while needle not in output and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.1)
        if ready:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            output += chunk
    return output
