#!/usr/bin/env python3
"""Opens the HTML download report of a capture in headless Chromium, from a file URL with
the network off, and checks what a person would look at: the page's script ran without
errors, the verdict shows, the chart has one row per file and every bar carries its
outcome, a tooltip keeps its lines; with an input that cannot be read beside it, the
headline is not green and says so; with one failed file of many, the first screen names it.
Saves screenshots for a person to look at.

    browser_report_test.py BOOTROM_CLASSIFY CAPTURE OUT_DIR [--docs PNG]

--docs (or the environment variable KELS_DOCS_SCREENSHOT=PATH) also writes the
screenshot there, for the README.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

# What the sample capture must give: each file's row and its bars' outcomes, in order.
EXPECTED_ROWS = {
    "BOOTROM": ["ok"],
    "/fw/engine/main.bin": ["ok"],
    "/fw/engine/panel/ui.bin": ["failed", "ok"],
    "fonts.pkg": ["ok"],
}
EXPECTED_MARKERS = ["error_code", "reboot", "reset_key_request", "power_switch_request",
                    "deep_sleep_in", "deep_sleep_out"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def make_report(program, capture, out_dir):
    page = (out_dir / "download-report.html").resolve()
    capture = pathlib.Path(capture).resolve()
    # Run beside the capture, so that the page names it as a user would have.
    result = subprocess.run([program, "--report", "html", "--output", str(page), capture.name],
                            capture_output=True, text=True, cwd=capture.parent)
    if result.returncode != 0:
        fail(f"{program} exited {result.returncode}: {result.stderr}")
    return page


def start_browser(profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1200,900", "--hide-scrollbars", f"--user-data-dir={profile}",
                 # Nothing may leave the machine: every request goes to a closed port.
                 "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>"):
        options.add_argument(flag)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
    return driver


def check_page(driver):
    if driver.execute_script("return document.documentElement.dataset.reportReady") != "true":
        fail("the page's script did not run to its end")
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    if errors:
        fail(f"browser log has errors: {errors}")
    resources = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    if resources:
        fail(f"the page loaded resources: {resources}")

    verdict = driver.find_element(By.ID, "verdict")
    if not verdict.is_displayed() or verdict.get_attribute("data-verdict") != "succeeded":
        fail(f"verdict: {verdict.get_attribute('data-verdict')!r}")
    if "Download succeeded" not in verdict.text:
        fail(f"verdict text: {verdict.text!r}")

    sessions = driver.find_elements(By.CSS_SELECTOR, "section.session")
    if len(sessions) != 1:
        fail(f"{len(sessions)} sessions on the page, expected 1")
    rows = sessions[0].find_elements(By.CSS_SELECTOR, "svg.timeline g.row")
    found = {row.get_attribute("data-file"):
             [bar.get_attribute("data-outcome") for bar in row.find_elements(By.CSS_SELECTOR, "rect.bar")]
             for row in rows}
    if len(rows) != len(EXPECTED_ROWS) or found != EXPECTED_ROWS:
        fail(f"chart rows {found}, expected {EXPECTED_ROWS}")
    for bar in sessions[0].find_elements(By.CSS_SELECTOR, "rect.bar"):
        if bar.size["width"] <= 0 or not bar.is_displayed():
            fail(f"a bar is not visible: {bar.get_attribute('data-tip')}")
    markers = [m.get_attribute("data-kind")
               for m in sessions[0].find_elements(By.CSS_SELECTOR, "svg.timeline g.marker")]
    if markers != EXPECTED_MARKERS:
        fail(f"markers {markers}, expected {EXPECTED_MARKERS}")
    table_rows = sessions[0].find_elements(By.CSS_SELECTOR, "table.files tbody tr")
    if len(table_rows) != len(EXPECTED_ROWS):
        fail(f"{len(table_rows)} rows in the table of files")

    # Hovering a failed bar shows its line and text.
    failed = sessions[0].find_element(By.CSS_SELECTOR, 'rect.bar[data-outcome="failed"]')
    webdriver.ActionChains(driver).move_to_element(failed).perform()
    tip = driver.find_element(By.ID, "tip")
    if not tip.is_displayed() or "line 16: Checksum NOK, retrying" not in tip.text:
        fail(f"tooltip of the failed attempt: {tip.text!r}")
    if "\\x0a" in tip.text or len(tip.text.splitlines()) != 3:
        fail(f"the tooltip's lines are not lines: {tip.text!r}")
    webdriver.ActionChains(driver).move_to_element(verdict).perform()
    if tip.is_displayed():
        fail("the tooltip stays after the pointer left the bar")


def check_trouble(driver, program, capture, out_dir):
    """An input that could not be read: the headline is not green, and says what was not
    read; each input is named with its state."""
    page = (out_dir / "download-report-trouble.html").resolve()
    capture = pathlib.Path(capture).resolve()
    result = subprocess.run([program, "--report", "html", "--output", str(page), capture.name,
                             "missing.log"], capture_output=True, text=True, cwd=capture.parent)
    if result.returncode != 2:
        fail(f"with a missing input, {program} exited {result.returncode}")
    driver.get(page.as_uri())
    verdict = driver.find_element(By.ID, "verdict")
    # The sample's session succeeded: its badge has the colour of success.
    colour, green = driver.execute_script(
        "return [arguments[0], document.querySelector('section.session .badge')]"
        ".map(e => getComputedStyle(e).backgroundColor)", verdict)
    if colour == green:
        fail(f"the headline of a run with trouble is green ({colour})")
    if "not everything was read" not in verdict.text or "missing.log: no download session" not in verdict.text:
        fail(f"headline: {verdict.text!r}")
    problems = driver.find_element(By.ID, "problems")
    if not problems.is_displayed() or "cannot open 'missing.log'" not in problems.text:
        fail(f"problems: {problems.text!r}")


def check_failed_file(driver, program, out_dir):
    """A session of 150 files of which the 121st fails: the first screen names it, above
    every green row, with a link that opens its session; its table lists it first."""
    capture = out_dir / "one-failed-of-150.log"
    lines = ["DLM,Download Mode Version 3.14"]
    for i in range(1, 151):
        lines.append(f"DLM,///Upload '/fw/f{i:03}.bin'. Do not cut power.///")
        lines.append(f"DLM,[f{i:03}.bin] " + ("Checksum NOK" if i == 121 else "OK"))
    capture.write_text("\n".join(lines) + "\n")
    page = (out_dir / "download-report-failed.html").resolve()
    result = subprocess.run([program, "--report", "html", "--output", str(page), capture.name],
                            capture_output=True, text=True, cwd=out_dir)
    if result.returncode != 3 or "not ok: /fw/f121.bin (failed)" not in result.stderr:
        fail(f"one failed file of 150: exit {result.returncode}, {result.stderr!r}")
    driver.get(page.as_uri())
    named = driver.find_element(By.CSS_SELECTOR, "#verdict ul.not-ok")
    first_screen = driver.execute_script("return window.innerHeight")
    if not named.is_displayed() or named.rect["y"] + named.rect["height"] > first_screen:
        fail(f"the failed file is not on the first screen: {named.rect}, {first_screen}")
    if named.text != "/fw/f121.bin failed":
        fail(f"the files not ok: {named.text!r}")
    green = driver.find_elements(By.CSS_SELECTOR, 'table.files tbody tr[data-outcome="ok"]')
    if green and green[0].rect["y"] < named.rect["y"]:
        fail("a row that ended ok comes before the failed file")
    first_row = driver.find_element(By.CSS_SELECTOR, "table.files tbody tr")
    if first_row.get_attribute("data-outcome") != "failed" or "f121.bin" not in first_row.text:
        fail(f"the table's first row: {first_row.text!r}")
    driver.save_screenshot(str(out_dir / "download-report-failed.png"))
    named.find_element(By.TAG_NAME, "a").click()
    if driver.execute_script("return location.hash") != "#input-1-session-1":
        fail("the failed file's link does not lead to its session")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("capture")
    parser.add_argument("out_dir")
    parser.add_argument("--docs", default=os.environ.get("KELS_DOCS_SCREENSHOT"))
    args = parser.parse_args()
    out_dir = pathlib.Path(args.out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    page = make_report(os.path.abspath(args.program), args.capture, out_dir)

    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            driver.get(page.resolve().as_uri())
            check_page(driver)
            check_trouble(driver, os.path.abspath(args.program), args.capture, out_dir)
            check_failed_file(driver, os.path.abspath(args.program), out_dir)
            driver.get(page.resolve().as_uri())
            height = driver.execute_script("return document.documentElement.scrollHeight")
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": 1200, "height": min(max(height, 600), 4000),
                "deviceScaleFactor": 1, "mobile": False})
            screenshot = out_dir / "download-report.png"
            if not driver.save_screenshot(str(screenshot)):
                fail("no screenshot")
        finally:
            driver.quit()
    print(f"screenshot: {screenshot}")
    if args.docs:
        pathlib.Path(args.docs).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(screenshot, args.docs)
        print(f"copied to {args.docs}")


if __name__ == "__main__":
    main()
