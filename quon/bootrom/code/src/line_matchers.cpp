#include "line_matchers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "bootrom.h"

namespace zib::telvik::quon {

const LineMatchers& LineMatchers::instance() {
  static const LineMatchers matchers;
  return matchers;
}

namespace {

std::vector<std::string> patternsOf(const std::vector<const GeneratedMatcher*>& matchers) {
  std::vector<std::string> patterns;
  for (const GeneratedMatcher* matcher : matchers) patterns.emplace_back(matcher->pattern);
  return patterns;
}

}  // namespace

LineMatchers::LineMatchers() : ordered(checkedInTypeOrder()), prefilter(patternsOf(ordered)) {}

std::vector<const GeneratedMatcher*> LineMatchers::checkedInTypeOrder() {
  const auto& table = Bootrom::messagePatterns;
  std::vector<const GeneratedMatcher*> ordered;
  for (std::size_t i = 0; i < kGeneratedMatcherCount; ++i) {
    const GeneratedMatcher& matcher = kGeneratedMatchers[i];
    const auto entry = table.find(matcher.type);
    if (entry == table.end() || entry->second != matcher.pattern) {
      throw std::logic_error("LineMatchers: the matcher of " + Bootrom::typeName(matcher.type) +
                             " was made from another pattern than the table's");
    }
    if (matcher.groups > RecordView::kMaxSubmatches) {
      throw std::logic_error("LineMatchers: a pattern has more groups than a RecordView");
    }
    ordered.push_back(&matcher);
  }
  if (ordered.size() != table.size()) {
    throw std::logic_error("LineMatchers: the table has patterns without a matcher");
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const GeneratedMatcher* a, const GeneratedMatcher* b) { return a->type < b->type; });
  return ordered;
}

RecordView LineMatchers::viewOf(const GeneratedMatcher& matcher, std::string_view line,
                                const GeneratedMatcher::Byte* const* groups) {
  const auto* base = reinterpret_cast<const GeneratedMatcher::Byte*>(line.data());
  RecordView view;
  view.type = matcher.type;
  view.submatchCount = matcher.groups;
  for (std::size_t i = 0; i < matcher.groups; ++i) {
    const GeneratedMatcher::Byte* first = groups[2 * i];
    const GeneratedMatcher::Byte* last = groups[2 * i + 1];
    if (first != nullptr && last != nullptr) {
      view.submatches[i] = line.substr(static_cast<std::size_t>(first - base),
                                       static_cast<std::size_t>(last - first));
    }
  }
  setOutcome(view);
  return view;
}

}  // namespace zib::telvik::quon
