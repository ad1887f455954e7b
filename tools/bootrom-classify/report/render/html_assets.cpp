#include "html_assets.h"

namespace bootrom_classify {

const char* const kHtmlReportStyle = R"css(
:root { --ok: #23985a; --failed: #d43d3d; --incomplete: #e39d14; --ink: #1d2330;
  --muted: #5d6677; --line: #dde1e8; --paper: #ffffff; --back: #f3f5f8;
  --trouble: #a4520c; --reboot: #2f6fd6; --sleep: #7b4fc9; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--back); color: var(--ink);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 1060px; margin: 0 auto; padding: 24px 20px 40px; }
#verdict { display: flex; align-items: center; gap: 18px; padding: 18px 22px;
  border-radius: 12px; color: #fff; background: var(--muted); margin-bottom: 22px; }
#verdict.v-succeeded { background: var(--ok); }
#verdict.v-failed { background: var(--failed); }
#verdict.v-incomplete, #verdict.v-in-progress { background: var(--incomplete); }
#verdict.v-trouble { background: var(--trouble); }
#verdict .mark { font-size: 40px; line-height: 1; font-weight: 700; }
#verdict h1 { margin: 0; font-size: 26px; }
#verdict p { margin: 2px 0 0; opacity: .92; }
#verdict ul.not-ok { margin: 8px 0 0; padding: 6px 12px; list-style: none; background: #fff;
  color: var(--ink); border-radius: 8px; display: inline-block; }
#verdict ul.not-ok li { margin: 2px 0; }
#verdict ul.not-ok li[data-outcome="failed"] a { color: var(--failed); font-weight: 700; }
#verdict ul.not-ok li[data-outcome="incomplete"] a { color: #8a5a00; font-weight: 700; }
#verdict ul.inputs { margin: 8px 0 0; padding: 0; list-style: none; }
#verdict ul.inputs li { margin: 2px 0; }
#verdict ul.inputs li::before { content: ""; display: inline-block; width: 10px; height: 10px;
  border-radius: 50%; margin-right: 8px; background: #fff; border: 2px solid #fff; }
#verdict ul.inputs li[data-state="succeeded"]::before { background: var(--ok); }
#verdict ul.inputs li[data-state="failed"]::before { background: var(--failed); }
#verdict ul.inputs li[data-state="incomplete"]::before,
#verdict ul.inputs li[data-state="in progress"]::before { background: var(--incomplete); }
#verdict ul.inputs li[data-state="none"]::before { background: var(--muted); }
#problems { background: #fff4e5; border: 1px solid #f0b46a; border-left: 6px solid var(--trouble);
  border-radius: 10px; padding: 12px 20px; margin-bottom: 22px; }
#problems h2 { margin: 0 0 4px; font-size: 17px; color: var(--trouble); }
#problems ul { margin: 4px 0; padding-left: 20px; }
#problems li { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px;
  overflow-wrap: anywhere; }
#problems p { margin: 4px 0 0; color: var(--muted); font-size: 13px; }
nav#index { background: var(--paper); border: 1px solid var(--line); border-radius: 12px;
  padding: 12px 22px 14px; margin-bottom: 22px; }
nav#index h2 { margin: 0; font-size: 16px; display: flex; gap: 16px; align-items: baseline;
  flex-wrap: wrap; }
nav#index .filter { font-size: 14px; font-weight: 400; color: var(--muted); cursor: pointer; }
nav#index .input { margin-top: 8px; }
nav#index .input h3 { margin: 0 0 4px; text-transform: none; letter-spacing: 0; color: var(--ink);
  font-size: 14px; overflow-wrap: anywhere; }
nav#index .input h3 .state { color: var(--muted); font-weight: 400; }
.chips { display: flex; flex-wrap: wrap; gap: 4px; margin: 0; }
a.chip { display: inline-block; min-width: 34px; padding: 1px 6px; border-radius: 6px;
  text-align: center; font-size: 12.5px; font-variant-numeric: tabular-nums; color: #fff;
  text-decoration: none; background: var(--muted); }
a.chip.v-succeeded { background: var(--ok); } a.chip.v-failed { background: var(--failed); }
a.chip.v-incomplete, a.chip.v-in-progress { background: var(--incomplete); }
a.chip:hover, a.chip:focus { outline: 2px solid var(--ink); }
p.left-out { background: var(--paper); border: 1px solid var(--line); border-radius: 10px;
  padding: 10px 20px; }
html.failed-only section.session:not([data-verdict="failed"]),
html.failed-only .chips a.chip:not([data-verdict="failed"]),
html.failed-only table.sessions tbody tr:not([data-verdict="failed"]) { display: none; }
section.session { background: var(--paper); border: 1px solid var(--line); border-radius: 12px;
  padding: 14px 22px; margin-bottom: 14px; }
section.session:target, table.sessions tr:target { outline: 3px solid var(--reboot); }
section.session summary { cursor: pointer; list-style-position: outside; margin-left: 16px; }
section.session summary::marker { color: var(--muted); }
section.session h2 { margin: 0; font-size: 20px; display: inline-flex; gap: 12px;
  align-items: center; flex-wrap: wrap; }
section.session summary .meta { display: block; margin: 2px 0 4px; }
section.session details[open] summary .meta { margin-bottom: 12px; }
.badge { font-size: 13px; font-weight: 600; padding: 2px 10px; border-radius: 999px;
  color: #fff; background: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
.badge.v-succeeded, .badge.o-ok { background: var(--ok); }
.badge.v-failed, .badge.o-failed { background: var(--failed); }
.badge.v-incomplete, .badge.v-in-progress, .badge.o-incomplete { background: var(--incomplete); }
.meta { color: var(--muted); margin: 0 0 12px; }
svg.timeline, svg.ticks { width: 100%; height: auto; display: block; }
svg.timeline { margin: 0 0 4px; }
.chart { position: relative; margin-top: 6px; }
/* The axis's labels stay in sight while a long chart scrolls past. */
svg.ticks { position: sticky; top: 0; z-index: 2; background: rgba(255,255,255,.94);
  border-bottom: 1px solid var(--line); }
svg.ticks text { font-size: 11px; fill: var(--muted); }
svg.ticks text.title { font-size: 12px; font-weight: 600; }
svg.timeline .group-band { fill: #e9edf4; }
svg.timeline .group-label { font-size: 12px; font-weight: 600; fill: var(--muted); }
svg.timeline text { font-size: 12px; fill: var(--ink); }
svg.timeline .label { font-size: 13px; }
svg.timeline .grid { stroke: var(--line); stroke-width: 1; }
svg.timeline .axis { stroke: #9aa3b2; stroke-width: 1.5; }
svg.timeline .stripe { fill: #f7f8fb; }
rect.bar { rx: 4; ry: 4; stroke: rgba(0,0,0,.18); }
rect.bar[data-outcome="ok"] { fill: var(--ok); }
rect.bar[data-outcome="failed"] { fill: var(--failed); }
rect.bar[data-outcome="incomplete"] { fill: var(--incomplete);
  fill-opacity: .85; stroke-dasharray: 4 2; stroke: #9b6a00; }
rect.bar:hover, .marker:hover { filter: brightness(1.12); cursor: default; }
.marker line { stroke-width: 1; stroke-dasharray: 3 3; }
.marker[data-kind="error_code"] { fill: var(--failed); stroke: var(--failed); }
.marker[data-kind="reboot"], .marker[data-kind="reset_key_request"],
.marker[data-kind="power_switch_request"] { fill: var(--reboot); stroke: var(--reboot); }
.marker[data-kind="deep_sleep_in"], .marker[data-kind="deep_sleep_out"] {
  fill: var(--sleep); stroke: var(--sleep); }
.marker[data-kind="port_gone"] { fill: var(--paper); stroke: var(--trouble); }
.marker[data-kind="port_gone"] line { stroke-width: 3; stroke-dasharray: 6 3; }
.legend { display: flex; flex-wrap: wrap; gap: 16px; color: var(--muted); font-size: 13px;
  margin: 2px 0 14px; }
.legend span::before { content: ""; display: inline-block; width: 14px; height: 10px;
  border-radius: 3px; margin-right: 6px; vertical-align: -1px; background: currentColor; }
.legend .l-ok { color: var(--ok); } .legend .l-failed { color: var(--failed); }
.legend .l-incomplete { color: var(--incomplete); } .legend .l-error { color: var(--failed); }
.legend .l-reboot { color: #2f6fd6; } .legend .l-sleep { color: #7b4fc9; }
.legend span { color: var(--muted); }
.legend span.l-ok::before { background: var(--ok); }
.legend span.l-failed::before { background: var(--failed); }
.legend span.l-incomplete::before { background: var(--incomplete); }
.legend span.l-error::before { background: var(--failed); width: 10px; transform: rotate(45deg); }
.legend span.l-reboot::before { background: #2f6fd6; width: 10px; }
.legend span.l-sleep::before { background: #7b4fc9; width: 10px; border-radius: 50%; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
table.events { width: auto; min-width: 50%; }
/* The table of every session comes in blocks, each laid out only when it is in sight. */
section#sessions { background: var(--paper); border: 1px solid var(--line); border-radius: 12px;
  padding: 14px 22px; }
section#sessions h2 { margin: 0 0 6px; font-size: 20px; }
section#sessions .rows { content-visibility: auto; contain-intrinsic-size: auto 7700px; }
table.sessions { table-layout: fixed; }
table.sessions col.c-title { width: 16%; } table.sessions col.c-verdict { width: 13%; }
table.sessions col.c-span { width: 46%; } table.sessions col.c-files { width: 7%; }
table.sessions td { padding: 4px 10px; }
table.sessions td:last-child { overflow-wrap: anywhere; }
table.sessions .badge { white-space: nowrap; }
nav#index a:not(.chip) { color: #2f5fb0; font-weight: 400; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--line);
  vertical-align: top; }
th { color: var(--muted); font-weight: 600; font-size: 12px; text-transform: uppercase;
  letter-spacing: .04em; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.path { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px; }
td.kind, td.lines, td.outcome { white-space: nowrap; }
h3 { font-size: 14px; margin: 16px 0 4px; color: var(--muted); text-transform: uppercase;
  letter-spacing: .04em; }
.none { color: var(--muted); font-style: italic; }
footer { color: var(--muted); font-size: 13px; }
footer details { margin-top: 6px; }
#tip { position: fixed; pointer-events: none; background: #1d2330; color: #fff;
  padding: 6px 9px; border-radius: 6px; font-size: 12.5px; white-space: pre-line;
  max-width: 420px; box-shadow: 0 4px 14px rgba(0,0,0,.25); display: none; z-index: 10; }
@media print {
  body { background: #fff; font-size: 12px; }
  main { max-width: none; padding: 0; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section.session { border: 1px solid #bbb; }
  svg.ticks { position: static; }
  .filter { display: none; }
  #tip { display: none !important; }
  footer details { display: none; }
}
)css";

// Elements are looked up at once, so the markup must precede the script. The tooltip is displayed
// before place() measures it, as a hidden box has no size. It flips at an edge: in a window 1000
// wide, a 150 wide box at pointer 900 would reach 1064, past 992, so it goes to 736. Chart and
// table rows are paired by index and must come in the same order. reveal() removes the class
// itself because setting `checked` fires no change event, and is called once directly because the
// address the page opens with fires no hashchange.
const char* const kHtmlReportScript = R"js(
(function () {
  'use strict';
  var root = document.documentElement;
  // One tooltip for the page, shown for whatever element under the pointer has a data-tip.
  var tip = document.getElementById('tip');
  var shown = null;
  function place(event) {
    var x = event.clientX + 14, y = event.clientY + 14;
    var box = tip.getBoundingClientRect();
    if (x + box.width > window.innerWidth - 8) x = event.clientX - box.width - 14;
    if (y + box.height > window.innerHeight - 8) y = event.clientY - box.height - 14;
    tip.style.left = x + 'px';
    tip.style.top = y + 'px';
  }
  document.addEventListener('mouseover', function (event) {
    var element = event.target.closest ? event.target.closest('[data-tip]') : null;
    if (element === shown) return;
    shown = element;
    if (!element) {
      tip.style.display = 'none';
      return;
    }
    tip.textContent = element.getAttribute('data-tip');
    tip.style.display = 'block';
    place(event);
  });
  document.addEventListener('mousemove', function (event) { if (shown) place(event); });
  // A row of the table lights up its row of the chart, and the other way round.
  document.querySelectorAll('section.session').forEach(function (section) {
    var rows = section.querySelectorAll('svg .row');
    var lines = section.querySelectorAll('table.files tbody tr');
    lines.forEach(function (line, i) {
      function light(on) {
        rows.forEach(function (row, j) { row.style.opacity = on && j !== i ? '.35' : ''; });
        line.style.background = on ? '#eef3fb' : '';
      }
      line.addEventListener('mouseenter', function () { light(true); });
      line.addEventListener('mouseleave', function () { light(false); });
    });
  });
  // The filter: failed sessions only.
  var filter = document.getElementById('failed-only');
  if (filter) {
    filter.closest('label').hidden = false;
    filter.addEventListener('change', function () {
      root.classList.toggle('failed-only', filter.checked);
    });
  }
  // A link to a session (#input-1-session-3) opens it, also when it was collapsed or
  // filtered out.
  function reveal() {
    var target = location.hash ? document.getElementById(decodeURIComponent(location.hash.slice(1))) : null;
    if (!target) return;
    if (filter && filter.checked && target.getAttribute('data-verdict') !== 'failed') {
      filter.checked = false;
      root.classList.remove('failed-only');
    }
    var details = target.querySelector('details');
    if (details) details.open = true;
    target.scrollIntoView();
  }
  window.addEventListener('hashchange', reveal);
  reveal();
  window.addEventListener('beforeprint', function () {
    document.querySelectorAll('section.session details').forEach(function (d) { d.open = true; });
  });
  root.setAttribute('data-report-ready', 'true');
})();
)js";

}  // namespace bootrom_classify
