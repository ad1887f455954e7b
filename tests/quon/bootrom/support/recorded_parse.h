// Runs a classification while recording every call it makes into the logging library,
// and compares two such runs: records, calls and exceptions.
//
//   const RecordedParse expected = recordParse(literalParse, message);
//   const RecordedParse actual = recordParse(&Bootrom::parse, message);
//   EXPECT_EQ(firstDifference(actual, expected), "");
#pragma once

#include <exception>
#include <list>
#include <string>
#include <vector>

#include "mav_control.h"
#include "parsed_message.h"
#include "record_printing.h"

namespace zib::telvik::quon::testing {

struct RecordedParse {
  std::list<ParsedMessage> records;
  std::string exception;  // what() of an exception, if one came
  std::vector<std::string> calls;
};

template <typename Parse>
RecordedParse recordParse(Parse parse, const std::string& message) {
  RecordedParse run;
  mav::Recorder recorder;
  try {
    run.records = parse(message);
  } catch (const std::exception& e) {
    run.exception = e.what();
  }
  run.calls = describeCalls(recorder.calls());
  return run;
}

// "" when both runs are the same, else where they first differ.
std::string firstDifference(const RecordedParse& actual, const RecordedParse& expected);

}  // namespace zib::telvik::quon::testing
