"""A firmware download read from a serial port with pyserial and classified as it comes:
the example of docs/python.md, run against a socat pseudo-terminal pair whose far end
plays the sample capture as an engine would write it."""

import subprocess
import threading
import time

import pytest
import serial  # Debian: python3-serial

import bootrom
from conftest import SAMPLE


@pytest.fixture
def engine_port(tmp_path):
    """The near end of a pty pair; the far end writes the sample download, line by line."""
    near, far = tmp_path / "ttyNear", tmp_path / "ttyFar"
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={near}",
                              f"pty,raw,echo=0,link={far}"])
    while not (near.exists() and far.exists()):
        time.sleep(0.01)

    def engine():
        with serial.Serial(str(far), 115200) as port:
            for line in SAMPLE.read_bytes().splitlines(keepends=True):
                port.write(line)
                time.sleep(0.005)

    writer = threading.Thread(target=engine)
    writer.start()
    yield str(near)
    writer.join()
    socat.terminate()
    socat.wait()


def test_firmware_download_over_serial(engine_port, tmp_path):
    console = bootrom.Console()
    log = tmp_path / "console.log"
    records = []
    with serial.Serial(engine_port, 115200, timeout=0.2) as port, open(log, "wb") as saved:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            data = port.read(4096)
            saved.write(data)
            records += console.feed(data)
            if any(r.type == bootrom.MessageType.DeepSleepLeave for r in records):
                break
    records += console.close()

    uploads = [r.submatches[0] for r in records if r.type == bootrom.MessageType.UploadingFile]
    assert uploads == ["/fw/engine/main.bin", "/fw/engine/panel/ui.bin", "/fw/engine/panel/ui.bin"]
    report = bootrom.report(log)
    assert report.verdict == "succeeded" and report.exit_status == 0
    assert records == bootrom.classify_file(log)
