// Writes a fatal diagnostic of the module in its usual form: code 11504, domain "KELS",
// the source file and line of the reporting statement. The caller goes on afterwards;
// whether the process ends is the logging library's choice.
//
//   KELS_FATAL("zib::telvik::kels::setEventHandler", "Already subscribed");
//
// The text is the format text itself, so it must be a literal without conversions.
#pragma once

#include "mav_log.h"

#define KELS_FATAL(function, text) \
  mav_sds_log(__FILE__, __LINE__, function, "KELS", mav_sds_fatal(1, 11504, text))
