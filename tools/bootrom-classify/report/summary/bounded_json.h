// A JSON object from elsewhere read member by member, bounded before anything recursive
// runs on it: no value nests deeper than kMostJsonDepth containers, no object holds a key
// twice, the text is one object and nothing after it. Each top-level member is built as
// a value of its own and handed over; the members named as streamed, when they are
// arrays, are handed over one element at a time, so that a long array is never whole in
// memory.
//
//   readBoundedJson(text, {"captures"}, [&](const JsonMember& member, Json&& value) {
//     if (member.index) ...element *member.index of member.key...
//     else ...the whole member (a streamed array: after its elements, and empty)...
//   });                                                  // throws BoundedJsonError
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bootrom_classify {

using Json = nlohmann::ordered_json;

// The document itself is the first level: a value under a top-level key is the second.
inline constexpr std::size_t kMostJsonDepth = 16;

struct BoundedJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JsonMember {
  const std::string& key;            // of the top-level member
  std::optional<std::size_t> index;  // of the element of a streamed array
};

// A text from the document as a message quotes it: in double quotes, cut after 60 bytes
// (at a character's start) so that a message stays a line.
std::string quotedExcerpt(std::string_view text);

void readBoundedJson(std::string_view text, const std::vector<std::string>& streamed,
                     const std::function<void(const JsonMember&, Json&&)>& take);

}  // namespace bootrom_classify
