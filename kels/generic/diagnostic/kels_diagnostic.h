// Writes a fatal diagnostic of the module in its usual form: code 11504, domain "KELS",
// the source file and line of the reporting statement. The caller goes on afterwards;
// whether the process ends is the logging library's choice.
//
//   KELS_FATAL("zib::telvik::kels::setEventHandler", "Already subscribed");
//   KELS_FATAL("zib::telvik::kels::maintenance::Module::runPhase", "%s without ...", phase);
//
// The text is a printf-style format, as mav_sds_fatal takes it: a literal % is "%%".
#pragma once

#include "mav_log.h"

#define KELS_FATAL(function, ...) \
  mav_sds_log(__FILE__, __LINE__, function, "KELS", mav_sds_fatal(1, 11504, __VA_ARGS__))
