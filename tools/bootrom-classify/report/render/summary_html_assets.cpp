#include "summary_html_assets.h"

namespace bootrom_classify {

const char* const kSummaryStyle = R"css(
:root { --ok: #23985a; --failed: #d43d3d; --incomplete: #e39d14; --ink: #1d2330;
  --muted: #5d6677; --line: #dde1e8; --paper: #ffffff; --back: #f3f5f8; --trouble: #a4520c; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--back); color: var(--ink);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 1180px; margin: 0 auto; padding: 24px; }
header#headline { padding: 18px 22px; border-radius: 12px; color: #fff; background: var(--ok);
  margin-bottom: 18px; }
header#headline.bad { background: var(--failed); }
header#headline.none { background: var(--muted); }
header#headline h1 { margin: 0 0 6px; font-size: 24px; }
header#headline p { margin: 0; opacity: .95; }
.totals { display: grid; grid-template-columns: repeat(auto-fit, minmax(150px, 1fr)); gap: 12px;
  margin-bottom: 20px; }
.totals div { background: var(--paper); border: 1px solid var(--line); border-radius: 10px;
  padding: 10px 14px; }
.totals b { display: block; font-size: 24px; font-variant-numeric: tabular-nums; }
.totals span { color: var(--muted); font-size: 13px; }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(560px, 1fr)); gap: 16px;
  margin-bottom: 22px; }
figure svg { max-width: 100%; height: auto; display: block; }
figure { margin: 0; background: var(--paper); border: 1px solid var(--line); border-radius: 10px;
  padding: 12px 14px; break-inside: avoid; }
figcaption { font-weight: 600; margin-bottom: 6px; }
figure p.empty { color: var(--muted); margin: 4px 0; }
svg text { font-size: 12px; fill: var(--ink); }
svg text.muted { fill: var(--muted); }
svg text.sessions { font-size: 11px; fill: var(--muted); }
g.few text.sessions { fill: var(--trouble); font-weight: 600; }
g.few rect.ok { fill: url(#few-hatch); } pattern#few-hatch rect { fill: var(--ok); }
#heat-map { background: var(--paper); border: 1px solid var(--line); border-radius: 10px;
  padding: 12px 16px; margin: 0 0 20px; }
.heat-scroll { overflow-x: auto; }
table.heat { border-collapse: separate; border-spacing: 2px; width: auto; background: none; }
table.heat th { font-weight: 500; font-size: 12px; color: var(--muted); padding: 2px 4px;
  white-space: nowrap; background: none; border: none; }
table.heat th.path { text-align: right; max-width: 260px; overflow: hidden; text-overflow: ellipsis; }
table.heat td { min-width: 34px; height: 26px; text-align: center; font-size: 12px;
  padding: 2px 4px; border: none; border-radius: 3px; font-variant-numeric: tabular-nums; }
table.heat td.none { background: var(--back); }
table.heat td.few { color: var(--ink); font-weight: 600; background-image:
  repeating-linear-gradient(45deg, rgba(255,255,255,.75) 0 3px, transparent 3px 7px); }
td.few-note { color: var(--trouble); }
rect.failed { fill: var(--failed); } rect.cut { fill: var(--incomplete); }
rect.ok { fill: var(--ok); } rect.sessions { fill: #9aa3b3; } rect.back { fill: #eef0f4; }
section { background: var(--paper); border: 1px solid var(--line); border-radius: 10px;
  padding: 12px 16px; margin-bottom: 18px; }
section h2 { margin: 0 0 8px; font-size: 18px; }
table { border-collapse: collapse; width: 100%; font-size: 13.5px; }
th, td { padding: 4px 8px; border-bottom: 1px solid var(--line); text-align: right;
  font-variant-numeric: tabular-nums; vertical-align: top; }
/* A figure never wraps from its unit. Names wrap (a capture's, a file's, the captures' files
   that failed), the capture's name with the most room; a capture's first and last times
   (its 5th and 6th columns) may wrap between date and time. The days' last column: the note.
   The engines' name, state and time read as text, their files that failed wrap. */
td { white-space: nowrap; }
th:first-child, td:first-child, #captures :is(th, td):last-child { text-align: left;
  white-space: normal; overflow-wrap: anywhere; }
#captures th:first-child { width: 34%; } #captures th:last-child { width: 20%; }
#captures td:nth-child(5), #captures td:nth-child(6) { white-space: normal; }
#days :is(th, td):last-child { text-align: left; } #days td:last-child { color: var(--trouble); }
#engines :is(th, td):nth-child(-n+3), #engines :is(th, td):last-child { text-align: left; }
#engines td:last-child { white-space: normal; overflow-wrap: anywhere; }
#files-by-day :is(th, td):is(:nth-child(2), :last-child),
[id^="baseline-"] :is(th, td):last-child { text-align: left; }
#files-by-day td:last-child { color: var(--trouble); }
table.heat th.path { text-transform: none; }
th { color: var(--muted); font-weight: 600; font-size: 12px; text-transform: uppercase; }
td.state-failed { color: var(--failed); font-weight: 600; }
td.state-incomplete, td.state-in-progress, td.state-no-session { color: var(--trouble);
  font-weight: 600; }
td.state-succeeded { color: var(--ok); font-weight: 600; }
details.more summary { cursor: pointer; color: var(--muted); margin: 8px 0; }
ul.unreadable li { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px; }
@media print {
  body { background: #fff; } main { max-width: none; padding: 0; }
  header#headline { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  rect { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section, figure { border: none; padding: 0; }
  details.more summary { display: none; }
}
)css";

// With its summary line hidden in print, a closed part would leave no trace of the rows it holds,
// hence the handler on beforeprint. The attribute is set after the listener is added, so whoever
// waits for it can rely on the handler being in place.
const char* const kSummaryScript = R"js(
(function () {
  window.addEventListener('beforeprint', function () {
    document.querySelectorAll('details.more').forEach(function (d) { d.open = true; });
  });
  document.documentElement.setAttribute('data-summary-ready', 'true');
})();
)js";

}  // namespace bootrom_classify
