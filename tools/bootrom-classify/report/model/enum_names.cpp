/*
 * Turns the model's enumeration values and events into the fixed words of the reports. The name
 * functions each hold one table indexed by the value through textOf, which gives an empty string
 * for a value past the table's end. Events that carry data, namely error codes and absences, are
 * put together from their fields instead.
 */
#include "enum_names.h"

#include <cstdio>

#include "enum_text.h"

namespace bootrom_classify {

namespace {

// "port gone for 12.3 s (from 2026-12-25T06:53:05.120Z)"; the seconds as the other
// durations of the report write them below a minute.
std::string describeAbsence(const Absence& absence) {
  // snprintf cuts the text to fit the buffer rather than writing past it. 12.34 becomes "12.3 s".
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", absence.seconds);
  return std::string(absence.back ? "port gone for " : "port gone, not back after ") + seconds +
         " (from " + absence.went + ")";
}

}  // namespace

const char* outcomeName(Outcome outcome) {
  // The position is the value, so reordering the enumeration without this table would silently
  // give wrong names.
  static const char* const names[] = {"ok", "failed", "incomplete"};
  return textOf(names, outcome);
}

const char* verdictName(Verdict verdict) {
  static const char* const names[] = {"succeeded", "failed", "incomplete", "in progress"};
  return textOf(names, verdict);
}

const char* fileKindName(FileKind kind) {
  static const char* const names[] = {"upload", "bootrom", "unannounced"};
  return textOf(names, kind);
}

const char* eventKindName(EventKind kind) {
  static const char* const names[] = {
      "error_code",    "reboot",         "reset_key_request", "power_switch_request",
      "deep_sleep_in", "deep_sleep_out", "port_gone"};
  return textOf(names, kind);
}

const char* sessionEndName(SessionEnd end) {
  static const char* const names[] = {"open", "next_session", "end_of_input"};
  return textOf(names, end);
}

std::string describeEvent(const Event& event) {
  if (event.kind == EventKind::ErrorCode) return "error code E" + event.code + "," + event.detail;
  // A PortGone event with no absence attached falls through to the plain "port gone" in the table.
  if (event.kind == EventKind::PortGone && event.absence) return describeAbsence(*event.absence);
  // The empty first entry holds the place of ErrorCode, which has returned above, and keeps the
  // later texts at their indexes.
  static const char* const texts[] = {"",
                                      "reboot",
                                      "asks for the reset key",
                                      "asks for a power cycle",
                                      "deep sleep in",
                                      "deep sleep out",
                                      "port gone"};
  return textOf(texts, event.kind);
}

}  // namespace bootrom_classify
