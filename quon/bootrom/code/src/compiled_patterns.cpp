#include "compiled_patterns.h"

#include <stdexcept>

#include "bootrom.h"
#include "per_thread.h"
#include "record_view.h"

namespace zib::telvik::quon {

const CompiledPatterns& CompiledPatterns::instance() {
  // Compiling the thirteen patterns takes a tenth to a fifth of a millisecond, once per
  // thread: as long as classifying some hundreds of lines.
  return PerThread<CompiledPatterns>::mine().value;
}

namespace {

std::vector<std::string> tableTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : Bootrom::messagePatterns) texts.push_back(entry.second);
  return texts;
}

}  // namespace

CompiledPatterns::CompiledPatterns() : prefilter(tableTexts()) {
  for (const auto& [type, text] : Bootrom::messagePatterns) {
    Entry entry{type, boost::regex(text)};
    if (entry.expression.mark_count() > RecordView::kMaxSubmatches) {
      throw std::length_error("CompiledPatterns: a pattern has more groups than a RecordView");
    }
    entries.push_back(std::move(entry));
  }
}

}  // namespace zib::telvik::quon
