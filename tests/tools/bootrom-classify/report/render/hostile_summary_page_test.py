#!/usr/bin/env python3
"""A merged summary whose texts are markup, as a user opens its page: every text a
summary carries (capture names, times, firmware paths, error codes, problems, what was
not read) holds markup that would run a script or end the element it is in. In headless
Chromium, from a file URL with the network off, the page's own script runs to its end,
no script of the summary's runs, the title and the headline are the tool's, and the texts
are shown as text. Saves a screenshot for a person to look at; and a summary whose day is
markup is refused, nothing written.

    hostile_summary_page_test.py BOOTROM_CLASSIFY OUT_DIR
"""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from browser_report_test import fail, start_browser  # noqa: E402

CAPTURE = "".join(f"[2026-12-22 10:00:0{i}.000] {line}\n" for i, line in enumerate([
    "DLM,Download Mode Version 3.14",
    "DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>",
    "DLM,///Upload '/fw/main.bin'. Do not cut power.///",
    "DLM,[main.bin] 50%",
    "DLM,[main.bin] Upgrading complete",
    "DLM,///Upload '/fw/ui.bin'. Do not cut power.///",
    "DLM,[/fw/ui.bin /Upload] NG!",
    "ECODE,E1203,7,watchdog",
]))

# Each sets window.owned if it runs.
MARKUP = [
    "<script>window.owned = 1</script>",
    "</title><script>window.owned = 2</script>",
    "\"'><img src=x onerror=\"window.owned = 3\">",
    "</text></svg><svg onload=\"window.owned = 4\">",
    "<b>bold</b> &amp; <!--",
]


def hostile_summary(program, work):
    (work / "visit.log").write_text(CAPTURE)
    result = subprocess.run([program, "--summary", "json", "visit.log"], cwd=work,
                            capture_output=True, text=True)
    summary = json.loads(result.stdout)
    template = summary["captures"][0]
    summary["captures"] = []
    for n, markup in enumerate(MARKUP):
        capture = copy.deepcopy(template)
        capture["name"] = f"visit-{n}{markup}.log"
        capture["first_time"] = f"2026-12-22 {markup}"
        capture["last_time"] = markup
        capture["problems"] = []
        old_path, old_code = capture["files"][1]["path"], capture["error_codes"][0]["code"]
        capture["files"][1]["path"] = f"/fw/{markup}.bin"
        capture["failed_files"] = [capture["files"][1]["path"]]
        capture["error_codes"][0]["code"] = f"12{markup}"
        # The tables by day name them too.
        for cell in capture["files_by_day"]:
            if cell["path"] == old_path:
                cell["path"] = capture["files"][1]["path"]
        for cell in capture["codes_by_day"]:
            if cell["code"] == old_code:
                cell["code"] = capture["error_codes"][0]["code"]
        summary["captures"].append(capture)
        # A capture with trouble is one of the damaged, named with its problem.
        summary["damaged"].append({"name": f"damaged-{n}{markup}.log",
                                   "content": capture["content"],
                                   "problems": [f"line 3: {markup}"]})
        summary["unreadable"].append({"name": markup, "message": f"cannot open '{markup}'"})
    return summary


def check_page(driver, page):
    driver.get(page.as_uri())
    if driver.execute_script("return document.documentElement.dataset.summaryReady") != "true":
        fail("the page's script did not run to its end")
    owned = driver.execute_script("return window.owned")
    if owned is not None:
        fail(f"the summary's markup {owned} ran")
    if driver.execute_script("return performance.getEntriesByType('resource').length"):
        fail("the page loaded resources")
    if not driver.title.startswith("Fleet summary: ") or "<" in driver.title:
        fail(f"title: {driver.title!r}")
    made = driver.execute_script(
        "return document.querySelectorAll('main img, main script, svg[onload]').length"
        " + [...document.querySelectorAll('b')].filter(b => b.textContent === 'bold').length")
    if made:
        fail(f"the summary's markup became {made} elements")
    cells = " ".join(c.text for c in driver.find_elements(By.CSS_SELECTOR, "#captures td"))
    for markup in MARKUP[:2]:
        if markup not in cells:
            fail(f"{markup!r} is not shown as text in the captures: {cells[:300]!r}")
    damaged = driver.find_element(By.CSS_SELECTOR, "#damaged").text
    if f"line 3: {MARKUP[0]}" not in damaged:
        fail(f"the damaged captures' problems are not shown as text: {damaged[:300]!r}")
    bars = " ".join(t.get_attribute("textContent")
                    for t in driver.find_elements(By.CSS_SELECTOR, "#chart-files g.bar title"))
    if "<script>" not in bars:
        fail(f"the file chart's titles do not show the paths as text: {bars[:200]!r}")


def main():
    program, out_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    out_dir.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        summary = hostile_summary(program, work)
        (work / "hostile.json").write_text(json.dumps(summary))
        page = (out_dir / "hostile-summary.html").resolve()
        result = subprocess.run([program, "--merge", "--summary", "html", "-o", str(page),
                                 "hostile.json"], cwd=work, capture_output=True, text=True)
        if result.returncode != 2 or not page.exists():  # 2: the problems, the unreadable
            fail(f"merge exited {result.returncode}: {result.stderr}")
        # A day that is markup never reaches the page: refused, nothing written.
        summary["captures"][0]["days"][0]["day"] = "2026-12-22<script>window.owned = 5</script>"
        (work / "day.json").write_text(json.dumps(summary))
        refused = work / "day.html"
        result = subprocess.run([program, "--merge", "--summary", "html", "-o", str(refused),
                                 "day.json"], cwd=work, capture_output=True, text=True)
        if result.returncode != 2 or refused.exists() or "is not a day" not in result.stderr:
            fail(f"a day of markup: exit {result.returncode}, {result.stderr!r}")
        driver = start_browser(work / "profile")
        try:
            check_page(driver, page)
            driver.set_window_size(1200, 1400)
            screenshot = out_dir / "hostile-summary.png"
            if not driver.save_screenshot(str(screenshot)):
                fail("no screenshot")
        finally:
            driver.quit()
    print(f"screenshot: {screenshot}")


if __name__ == "__main__":
    main()
