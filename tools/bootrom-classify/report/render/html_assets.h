// The style sheet and the script of the download report's page (html_report.h), kept
// apart from the code that writes the page's markup. Both are written inline, as the page
// loads nothing.
#pragma once

namespace bootrom_classify {

// The contents of the page's <style> element.
extern const char* const kHtmlReportStyle;
// The contents of the page's <script> element, run at the end of the body: tooltips, the
// table of files lighting up its row of the chart, the "failed only" filter, a session
// opened when a link names it, every session opened for printing; it sets
// data-report-ready="true" on <html> once it has run.
extern const char* const kHtmlReportScript;

}  // namespace bootrom_classify
