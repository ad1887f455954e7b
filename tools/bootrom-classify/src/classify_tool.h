// The whole of bootrom-classify behind its main(): options, inputs, classification in
// order over threads, output and exit status. Taking its streams as arguments lets
// tests run it in-process.
//
//   int status = runClassifyTool(argc, argv, stdin, std::cout, std::cerr);
#pragma once

#include <cstdio>
#include <functional>
#include <list>
#include <ostream>
#include <string_view>

#include "parsed_message.h"

namespace bootrom_classify {

// Classifies one line into records; Bootrom::parseLine unless a test puts another.
using LineClassifier =
    std::function<void(std::string_view line, std::list<zib::telvik::quon::ParsedMessage>&)>;

int runClassifyTool(int argc, const char* const argv[], std::FILE* standardInput, std::ostream& out,
                    std::ostream& err, const LineClassifier& classify = LineClassifier());

}  // namespace bootrom_classify
