// The host's logging library: trace records and fatal diagnostics.
//
// A trace record is always asked for first and formatted only when wanted:
//
//   if (trace_enabled(1)) {
//     mav_trc_log(__FILE__, __LINE__, "ns::Class::op", "KELS", mav_trc_msg("initModule"));
//   }
//
// A fatal diagnostic is made and written at once, with no enabling test:
//
//   mav_sds_log(__FILE__, __LINE__, "ns::Class::op", "KELS",
//               mav_sds_fatal(1, 11504, "Already subscribed"));
//
// A message value belongs to the library: the log call that receives it consumes it.
// The functions have plain C names so that they can also be looked up by name at run time.
#pragma once

#include "platform_export.h"

// Lets the compiler check format texts against their arguments. mingw's GCC checks the
// plain "printf" archetype against Microsoft's dialect, which knows neither %zu nor %lld;
// the library formats with mingw's C99 printf (see mav_log.cpp), so it is checked as that.
#if defined(__MINGW32__)
#define ORX_MAV_PRINTF(format_index, first_arg) \
  __attribute__((format(gnu_printf, format_index, first_arg)))
#elif defined(__GNUC__)
#define ORX_MAV_PRINTF(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define ORX_MAV_PRINTF(format_index, first_arg)
#endif

#if defined(ORX_MAV_BUILDING)
#define ORX_MAV_API ZIB_EXPORT
#else
#define ORX_MAV_API ZIB_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque message value made by mav_trc_msg or mav_sds_fatal.
typedef struct mav_message* mav_msg;

ORX_MAV_API int trace_enabled(int level);
ORX_MAV_API mav_msg mav_trc_msg(const char* format, ...) ORX_MAV_PRINTF(1, 2);
ORX_MAV_API int mav_trc_log(const char* file, int line, const char* function, const char* domain,
                            mav_msg message);
ORX_MAV_API mav_msg mav_sds_fatal(int severity, int code, const char* format, ...)
    ORX_MAV_PRINTF(3, 4);
ORX_MAV_API int mav_sds_log(const char* file, int line, const char* function, const char* domain,
                            mav_msg message);

// The two signatures as seen by code that looks the functions up by name.
typedef mav_msg (*mav_sds_fatal_fn)(int severity, int code, const char* format, ...);
typedef int (*mav_sds_log_fn)(const char* file, int line, const char* function, const char* domain,
                              mav_msg message);

#ifdef __cplusplus
}
#endif
