#!/usr/bin/env python3
"""The fleet summary as a user meets it: its JSON checked against docs/summary.schema.json
(a set of sample captures, one with an input that cannot be read, and a merge), and its
page opened in headless Chromium from a file URL with the network off: the script ran
without errors, nothing was loaded, the headline and the three charts show, a long table
keeps its rest closed and printing opens it. At 1,400 px: each day shows its sessions, a day
of four sessions beside days of thirty is marked too few to compare in the chart and the
table, no figure is parted from its unit and no capture name takes more than two lines.
Saves a screenshot for a person to look at.

    summary_page_test.py BOOTROM_CLASSIFY SCHEMA CAPTURES_DIR OUT_DIR [--docs PNG]

--docs (or KELS_DOCS_SUMMARY_SCREENSHOT=PATH) also writes the screenshot there, and the
heat map's beside it as summary-heat-map.png.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import jsonschema
from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from browser_report_test import fail, start_browser  # noqa: E402

UPLOAD = "DLM,///Upload '{}'. Do not cut power.///"


RECOVERY = "/fw/engine/controller/stage2/recovery-bootloader.bin"


def station(day, engines, failing):
    """A flashing station's day: one capture per engine, every third one's panel upload
    failing once and every `failing`-th never recovered; a long recovery image (30 s) that
    every tenth engine, from the fifth, fails for good."""
    captures = {}
    for n in range(engines):
        lines = []
        second = 0

        def line(text):
            nonlocal second
            lines.append(f"[{day} 09:{second // 60 % 60:02d}:{second % 60:02d}.000] {text}")
            second += 3
        line("DLM,Download Mode Version 3.14")
        line("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>")
        if n % 4 == 0:
            line("ECODE,E1203,7,watchdog expired in stage 2")
        for path in ("/fw/engine/main.bin", "/fw/engine/panel/ui.bin", RECOVERY):
            line(UPLOAD.format(path))
            tag = path.rsplit("/", 1)[1]
            if path == RECOVERY and n % 10 == 5:
                line(f"DLM,[{path} /Upload] NG!")
                continue
            if path.endswith("ui.bin") and n % 3 == 0:
                line(f"DLM,[{path} /Upload] NG!")
                if n % failing == 0:
                    line("ECODE,E4411,2,flash verify")
                    continue
                line(UPLOAD.format(path))
            for percent in range(10, 100, 10) if path == RECOVERY else (50,):
                line(f"DLM,[{tag}] {percent}%")
            line(f"DLM,[{tag}] Upgrading complete")
        # Names as a fleet's folders give them: long, so that a narrow column shows.
        captures[f"{day}/site-hamburg-north/line-3/station-07/engine-{n:03d}-serial-44170{n:03d}"
                 ".log"] = \
            "\n".join(lines) + "\n"
    return captures


def run(program, args, cwd):
    result = subprocess.run([program, *args], capture_output=True, text=True, cwd=cwd)
    if result.returncode not in (0, 2, 3, 4):
        fail(f"{args} exited {result.returncode}: {result.stderr}")
    return result


def check_schema(program, schema, captures, work):
    validator = jsonschema.Draft202012Validator(schema)
    samples = sorted(str(p.resolve()) for p in pathlib.Path(captures).rglob("*.log"))
    outputs = {
        "samples": run(program, ["--summary", "json", *samples], work).stdout,
        "unreadable": run(program, ["--summary", "json", samples[0], "no-such.log"], work).stdout,
        # Engines from the sample folders' names, and a period of the dated sessions.
        "engines": run(program, ["--summary", "json", "--engine", "[^/]+(?=/[^/]+$)", *samples],
                       work).stdout,
        "period": run(program, ["--summary", "json", "--engine", "[^/]+(?=/[^/]+$)",
                                "--since", "2026-12-22", *samples], work).stdout,
    }
    (work / "a.json").write_text(outputs["samples"])
    (work / "b.json").write_text(outputs["unreadable"])
    outputs["merged"] = run(program, ["--merge", "--summary", "json", "a.json", "b.json"],
                            work).stdout
    for name, text in outputs.items():
        document = json.loads(text)
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        if errors:
            fail(f"{name}: {errors[0].message} at {list(errors[0].path)}")
    if not json.loads(outputs["engines"]).get("engines"):
        fail("no engines table with --engine")
    if "period" not in json.loads(outputs["period"]):
        fail("no period in a summary of one")
    if json.loads(outputs["unreadable"])["unreadable"][0]["name"] != "no-such.log":
        fail("the unreadable input is not named")
    # The checker itself must catch a fault: a count that is not a count.
    broken = json.loads(outputs["samples"])
    broken["totals"]["captures"] = -1
    if validator.is_valid(broken):
        fail("the schema takes a negative count")
    print(f"schema: {len(outputs)} documents valid")


def check_page(driver, page, engines):
    driver.get(page.as_uri())
    if driver.execute_script("return document.documentElement.dataset.summaryReady") != "true":
        fail("the page's script did not run to its end")
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    if errors:
        fail(f"browser log has errors: {errors}")
    if driver.execute_script("return performance.getEntriesByType('resource').length"):
        fail("the page loaded resources")
    headline = driver.find_element(By.ID, "headline")
    if "bad" not in headline.get_attribute("class") or "did not end" not in headline.text:
        fail(f"headline: {headline.text!r}")
    for chart in ("chart-files", "chart-codes", "chart-days"):
        bars = driver.find_elements(By.CSS_SELECTOR, f"#{chart} g.bar")
        if not bars:
            fail(f"no bars in #{chart}")
    files = [t.text for t in driver.find_elements(By.CSS_SELECTOR, "#chart-files g.bar text")]
    if not files or not files[0].endswith("ui.bin"):
        fail(f"the worst file is not first in the chart: {files}")
    shown = driver.find_elements(By.CSS_SELECTOR, "#captures > table tbody tr")
    more = driver.find_element(By.CSS_SELECTOR, "#captures details.more")
    if len(shown) != 50 or more.get_attribute("open") is not None:
        fail(f"{len(shown)} rows shown, rest open: {more.get_attribute('open')}")
    rest = driver.find_elements(By.CSS_SELECTOR, "#captures details.more tbody tr")
    if len(shown) + len(rest) != engines:
        fail(f"{len(shown) + len(rest)} capture rows for {engines} captures")
    driver.execute_script("window.dispatchEvent(new Event('beforeprint'))")
    if more.get_attribute("open") is None:
        fail("printing does not open the rest of the table")
    driver.execute_script("document.querySelectorAll('details.more').forEach(d => d.open = false)")


# The line boxes a cell's text takes: the distinct tops of its text's rectangles.
LINES_OF = """
const range = document.createRange();
range.selectNodeContents(arguments[0]);
return new Set([...range.getClientRects()].filter(r => r.width > 0)
                                          .map(r => Math.round(r.top))).size;
"""
FIGURE = re.compile(r"^-?[0-9][0-9.,]*( [a-z%]+)?$")


def check_days(driver, days):
    """`days`: day -> (sessions, too few to compare) as the fixture made them."""
    bars = driver.find_elements(By.CSS_SELECTOR, "#chart-days g.bar")
    if len(bars) != len(days):
        fail(f"{len(bars)} bars of days for {len(days)} days")
    for bar, (day, (sessions, few)) in zip(bars, sorted(days.items())):
        shown = [t.text for t in bar.find_elements(By.CSS_SELECTOR, "text.sessions")]
        if shown != [str(sessions)]:
            fail(f"the bar of {day} shows {shown} for {sessions} sessions")
        if ("few" in bar.get_attribute("class").split()) != few:
            fail(f"the bar of {day} ({sessions} sessions) marked few: {not few}")
    legend = driver.find_element(By.CSS_SELECTOR, "#chart-days + p").text
    if "too few to compare" not in legend:
        fail(f"the chart's legend does not say what its marked days are: {legend!r}")
    rows = driver.find_elements(By.CSS_SELECTOR, "#days tbody tr")
    for row, (day, (sessions, few)) in zip(rows, sorted(days.items())):
        cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
        if cells[0] != day or cells[1] != str(sessions):
            fail(f"day row {cells} for {day}, {sessions} sessions")
        if ("too few to compare" in cells[-1]) != few:
            fail(f"day row {cells}: too few to compare should be {few}")


def check_cells(driver):
    """No figure wraps from its unit; no capture name over two lines."""
    for cell in driver.find_elements(By.CSS_SELECTOR, "table td"):
        text = cell.text
        if FIGURE.match(text) and driver.execute_script(LINES_OF, cell) != 1:
            fail(f"the figure {text!r} is parted from its unit")
    names = driver.find_elements(By.CSS_SELECTOR, "#captures > table td:first-child")
    for name in names:
        if driver.execute_script(LINES_OF, name) > 2:
            fail(f"the capture name {name.text!r} takes more than two lines")


def check_heat_map(driver, days, out_dir):
    """The heat map: a row a file, a column a day, each cell its uploads; the day of four
    sessions hatched as too few to compare, the others not; the panel file's worst day the
    reddest of its row. Saves a screenshot of it."""
    heat = driver.find_element(By.CSS_SELECTOR, "#heat-map")
    columns = [th.get_attribute("title") for th in heat.find_elements(By.CSS_SELECTOR, "thead th")][1:]
    if columns != sorted(days):
        fail(f"heat map columns {columns}")
    rows = {}
    for tr in heat.find_elements(By.CSS_SELECTOR, "tbody tr"):
        path = tr.find_element(By.CSS_SELECTOR, "th").text
        rows[path] = tr.find_elements(By.CSS_SELECTOR, "td")
    if set(rows) != {"/fw/engine/main.bin", "/fw/engine/panel/ui.bin", RECOVERY}:
        fail(f"heat map rows {sorted(rows)}")
    for path, cells in rows.items():
        for cell, day in zip(cells, sorted(days)):
            sessions, few = days[day]
            if cell.text != str(sessions):
                fail(f"{path} on {day}: {cell.text!r} uploads, not {sessions}")
            if ("few" in cell.get_attribute("class").split()) != few:
                fail(f"{path} on {day} marked few: {not few}")
            if few and "too few to compare" not in cell.get_attribute("title"):
                fail(f"{path} on {day}: no note in {cell.get_attribute('title')!r}")
    def redness(cell):  # red less green of its background, as the browser computes it
        red, green = map(float, re.findall(r"[0-9.]+", cell.value_of_css_property(
            "background-color"))[:2])
        return red - green
    panel = rows["/fw/engine/panel/ui.bin"]
    if not redness(panel[2]) > redness(panel[0]):  # 1 in 3 never recovered against 1 in 9
        fail("the panel file's worst day is not the reddest of the first three")
    if "too few to compare" not in heat.find_element(By.CSS_SELECTOR, "p.legend").text:
        fail("the heat map's legend does not say what a hatched cell is")
    driver.execute_script("arguments[0].scrollIntoView()", heat)
    if not heat.screenshot(str(out_dir / "fleet-heat-map.png")):
        fail("no screenshot of the heat map")
    rise = driver.find_element(By.CSS_SELECTOR, "#baseline-files tbody tr").text
    if not rise.startswith("/fw/engine/panel/ui.bin") or "+" not in rise:
        fail(f"the panel file does not head the rise against the baseline: {rise!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("schema")
    parser.add_argument("captures")
    parser.add_argument("out_dir")
    parser.add_argument("--docs", default=os.environ.get("KELS_DOCS_SUMMARY_SCREENSHOT"))
    args = parser.parse_args()
    out_dir = pathlib.Path(args.out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    schema = json.loads(pathlib.Path(args.schema).read_text())
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        check_schema(args.program, schema, args.captures, work)
        captures = {}
        # Three days of thirty sessions and one of four, its share the worst: day, sessions,
        # every how manyth never recovered, too few to compare.
        days = (("2026-12-21", 30, 9, False), ("2026-12-22", 30, 6, False),
                ("2026-12-23", 30, 3, False), ("2026-12-24", 4, 1, True))
        for day, engines, failing, _ in days:
            captures.update(station(day, engines, failing))
        for name, text in captures.items():
            (work / name).parent.mkdir(parents=True, exist_ok=True)
            (work / name).write_text(text)
        page = (out_dir / "fleet-summary.html").resolve()
        folders = [arg for day, *_ in days for arg in ("-r", day)]
        result = run(args.program, ["--summary", "html", "--baseline", "2026-12-21..2026-12-21",
                                    "-o", str(page), *folders], work)
        if result.returncode != 3:
            fail(f"exit {result.returncode} for captures with failed downloads: {result.stderr}")
        driver = start_browser(work / "profile")
        try:
            check_page(driver, page, len(captures))
            driver.set_window_size(1400, 1900)
            check_days(driver, {day: (n, few) for day, n, _, few in days})
            check_cells(driver)
            check_heat_map(driver, {day: (n, few) for day, n, _, few in days}, out_dir)
            screenshot = out_dir / "fleet-summary.png"
            if not driver.save_screenshot(str(screenshot)):
                fail("no screenshot")
        finally:
            driver.quit()
    print(f"screenshot: {screenshot}")
    if args.docs:
        shutil.copyfile(screenshot, args.docs)
        heat_map = pathlib.Path(args.docs).with_name("summary-heat-map.png")
        shutil.copyfile(out_dir / "fleet-heat-map.png", heat_map)
        print(f"copied to {args.docs} and {heat_map}")


if __name__ == "__main__":
    main()
