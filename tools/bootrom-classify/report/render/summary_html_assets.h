// The style sheet and the script of the fleet summary's page (summary_html.h), kept apart
// from the code that writes its markup.
#pragma once

namespace bootrom_classify {

// The contents of the page's <style> element.
extern const char* const kSummaryStyle;
// The contents of its <script> element: every closed part opened for printing, and
// data-summary-ready="true" on <html> once it has run.
extern const char* const kSummaryScript;

}  // namespace bootrom_classify
