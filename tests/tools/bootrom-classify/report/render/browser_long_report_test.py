#!/usr/bin/env python3
"""The HTML download report of long captures in headless Chromium, as a person finds their
way in them: generated captures of a flashing station (ConsoleCorpus::stationCapture) of
250 and of 20,000 sessions.

250 sessions: every session is on the page, the succeeded ones collapsed; the index links
to each, and a link to a collapsed one opens it; "failed sessions only" hides the others.
20,000 sessions: the page stays within a small size per session, has a row per session
and draws in full only the first sessions that did not succeed, says how many it left out,
and renders. The time to render it, beside the time for the sample's page in the same
browser, is printed and written to OUT_DIR/render-times.txt; the only bound on it is a
generous one for "renders at all", as the machine is shared.

With KELS_BROWSER=off (the sanitizers' builds, whose tool makes the same pages as the
default build's) only the tool's runs and the page's size are checked: what the page does
in the browser is the default build's test.

    browser_long_report_test.py BOOTROM_CLASSIFY STATION_CAPTURE SAMPLE OUT_DIR
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from browser_report_test import fail, start_browser  # noqa: E402

LONG_SESSIONS = 20000
# The page may grow by this much per session past the sessions it draws in full (a table
# row is about 340 bytes).
MAX_BYTES_PER_SESSION = 600
# As drawn by the page: every session up to ALL_DRAWN, past that the first DRAWN_BEYOND
# that did not succeed.
ALL_DRAWN = 500
DRAWN_BEYOND = 200
# "Renders at all": far above what it takes (about a second), for a shared machine.
RENDER_SANITY_SECONDS = 120


def report(program, capture, form, out):
    result = subprocess.run([program, "--report", form, "--output", str(out), str(capture)],
                            capture_output=True, text=True)
    if result.returncode not in (0, 3, 4):
        fail(f"{program} --report {form} exited {result.returncode}: {result.stderr}")
    return out


def station(maker, sessions, out_dir):
    capture = out_dir / f"station-{sessions}.log"
    subprocess.run([maker, str(sessions), str(capture)], check=True)
    return capture


def render_seconds(driver, page):
    """From asking for the page to its script having run and a frame painted after it."""
    started = time.monotonic()
    driver.get(page.resolve().as_uri())
    driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "requestAnimationFrame(function () { requestAnimationFrame(done); });")
    seconds = time.monotonic() - started
    if driver.execute_script("return document.documentElement.dataset.reportReady") != "true":
        fail(f"the script of {page.name} did not run to its end")
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    if errors:
        fail(f"browser log of {page.name} has errors: {errors}")
    return seconds


def visible(driver, element):
    return driver.execute_script(
        "var box = arguments[0].getBoundingClientRect();"
        "return box.height > 0 && box.top < window.innerHeight && box.bottom > 0;", element)


def check_navigable(driver, summary):
    sessions = driver.find_elements(By.CSS_SELECTOR, "section.session")
    chips = driver.find_elements(By.CSS_SELECTOR, "nav#index a.chip")
    if len(sessions) != len(summary["sessions"]) or len(chips) != len(sessions):
        fail(f"{len(sessions)} sections and {len(chips)} links for {len(summary['sessions'])} sessions")
    verdicts = [s.get_attribute("data-verdict") for s in sessions]
    if verdicts != [s["verdict"] for s in summary["sessions"]]:
        fail("the sections' verdicts are not those of the JSON report")
    for section in sessions:
        opened = driver.execute_script("return arguments[0].querySelector('details').open", section)
        if opened != (section.get_attribute("data-verdict") != "succeeded"):
            fail(f"{section.get_attribute('id')}: open is {opened}")
    # A link to a collapsed session opens it and brings it into sight.
    collapsed = next(s for s in sessions if s.get_attribute("data-verdict") == "succeeded")
    anchor = collapsed.get_attribute("id")
    driver.find_element(By.CSS_SELECTOR, f'nav#index a.chip[href="#{anchor}"]').click()
    if not driver.execute_script("return arguments[0].querySelector('details').open", collapsed):
        fail(f"following the link to {anchor} left it collapsed")
    if not visible(driver, collapsed.find_element(By.CSS_SELECTOR, "svg.timeline")):
        fail(f"following the link to {anchor} did not bring its chart into sight")
    # The filter.
    driver.execute_script("window.scrollTo(0, 0)")
    driver.find_element(By.ID, "failed-only").click()
    shown = [s.get_attribute("data-verdict") for s in sessions if s.is_displayed()]
    if not shown or set(shown) != {"failed"}:
        fail(f"with the filter on, sessions shown: {sorted(set(shown))}")
    driver.find_element(By.ID, "failed-only").click()
    if not collapsed.is_displayed():
        fail("the filter turned off leaves a succeeded session hidden")
    return driver.execute_script("return document.documentElement.scrollHeight")


def check_long(driver, page, summary):
    sessions = len(summary["sessions"])
    not_succeeded = [i for i, s in enumerate(summary["sessions"]) if s["verdict"] != "succeeded"]
    drawn = driver.find_elements(By.CSS_SELECTOR, "section.session")
    want = [summary["sessions"][i] for i in not_succeeded[:DRAWN_BEYOND]]
    got = [(s.get_attribute("id"), s.get_attribute("data-verdict")) for s in drawn]
    if got != [(f"input-1-session-{s['number']}", s["verdict"]) for s in want]:
        fail(f"sections drawn: {got[:3]}..., expected the first {DRAWN_BEYOND} that did not succeed")
    rows = driver.execute_script("return document.querySelectorAll('table.sessions tbody tr').length")
    if rows != sessions:
        fail(f"{rows} rows in the table of sessions, expected {sessions}")
    note = driver.find_element(By.ID, "left-out")
    left = len(not_succeeded) - DRAWN_BEYOND
    if note.get_attribute("data-left-out") != str(left) or "JSON report" not in note.text:
        fail(f"the note of what was left out: {note.text!r}")
    # A session that is not drawn has its row as the place to link to.
    last = f"input-1-session-{sessions}"
    driver.get(page.resolve().as_uri() + "#" + last)
    row = driver.find_element(By.ID, last)
    if row.tag_name != "tr" or not visible(driver, row):
        fail(f"#{last} is not a row in sight")


def main():
    program, maker, sample, out_dir = sys.argv[1:5]
    out_dir = pathlib.Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)

    sample_page = out_dir / "sample.html"
    subprocess.run([program, "--report", "html", "--output", str(sample_page), sample],
                   check=True, capture_output=True)
    pages = {}
    for sessions in (250, LONG_SESSIONS):
        capture = station(maker, sessions, out_dir)
        page = report(program, capture, "html", out_dir / f"station-{sessions}.html")
        summary = json.loads(report(program, capture, "json", out_dir / f"station-{sessions}.json")
                             .read_text(encoding="utf-8"))
        if len(summary["sessions"]) != sessions:
            fail(f"{capture.name}: {len(summary['sessions'])} sessions, expected {sessions}")
        pages[sessions] = (page, summary, capture.stat().st_size)

    long_page, long_summary, capture_size = pages[LONG_SESSIONS]
    size = long_page.stat().st_size
    if size > MAX_BYTES_PER_SESSION * LONG_SESSIONS:
        fail(f"{size} bytes of page for {LONG_SESSIONS} sessions: "
             f"{size / LONG_SESSIONS:.0f} a session, more than {MAX_BYTES_PER_SESSION}")

    if os.environ.get("KELS_BROWSER") == "off":
        print(f"{LONG_SESSIONS} sessions: {size} bytes ({size / LONG_SESSIONS:.0f} a session); "
              "not rendered (KELS_BROWSER=off)")
        return

    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            sample_seconds = min(render_seconds(driver, sample_page) for _ in range(3))
            page250, summary250, _ = pages[250]
            seconds250 = render_seconds(driver, page250)
            height250 = check_navigable(driver, summary250)
            long_seconds = render_seconds(driver, long_page)
            if long_seconds > RENDER_SANITY_SECONDS:
                fail(f"the page of {LONG_SESSIONS} sessions took {long_seconds:.1f} s to render")
            check_long(driver, long_page, long_summary)
            driver.get(long_page.resolve().as_uri())
            driver.save_screenshot(str(out_dir / "station-20000.png"))
        finally:
            driver.quit()

    lines = [
        f"sample page: {sample_page.stat().st_size} bytes, rendered in {sample_seconds:.3f} s",
        f"250 sessions: {page250.stat().st_size} bytes, {height250} px tall, rendered in "
        f"{seconds250:.3f} s",
        f"{LONG_SESSIONS} sessions ({capture_size / 1e6:.1f} MB capture): {size} bytes "
        f"({size / LONG_SESSIONS:.0f} a session), rendered in {long_seconds:.3f} s, "
        f"{long_seconds / sample_seconds:.1f} times the sample's page",
    ]
    (out_dir / "render-times.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
