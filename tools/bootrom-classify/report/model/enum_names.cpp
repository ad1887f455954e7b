#include "enum_names.h"

#include "enum_text.h"

namespace bootrom_classify {

const char* outcomeName(Outcome outcome) {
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
  static const char* const names[] = {"error_code",           "reboot",        "reset_key_request",
                                      "power_switch_request", "deep_sleep_in", "deep_sleep_out"};
  return textOf(names, kind);
}

const char* sessionEndName(SessionEnd end) {
  static const char* const names[] = {"open", "next_session", "end_of_input"};
  return textOf(names, end);
}

std::string describeEvent(const Event& event) {
  if (event.kind == EventKind::ErrorCode) return "error code E" + event.code + "," + event.detail;
  static const char* const texts[] = {"",
                                      "reboot",
                                      "asks for the reset key",
                                      "asks for a power cycle",
                                      "deep sleep in",
                                      "deep sleep out"};
  return textOf(texts, event.kind);
}

}  // namespace bootrom_classify
