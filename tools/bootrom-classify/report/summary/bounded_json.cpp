#include "bounded_json.h"

#include <algorithm>
#include <set>

namespace bootrom_classify {

namespace {

// nlohmann-json's SAX events, building the value of one member (or streamed element) at
// a time. The parser itself keeps its nesting in a vector, not on the stack; the depth is
// counted here and refused before a value that deep exists.
class BoundedBuilder {
 public:
  BoundedBuilder(const std::vector<std::string>& streamed,
                 const std::function<void(const JsonMember&, Json&&)>& take)
      : streamed(streamed), take(take) {}

  const std::string& failure() const { return problem; }

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return place(Json(value)); }
  bool string(std::string& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail("binary data"); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (depth == 1) {
      if (!topKeys.insert(name).second)
        return fail("the key " + quotedExcerpt(name) + " is there twice");
      topKey = name;
      return true;
    }
    if (building.back()->contains(name)) {
      return fail("the key " + quotedExcerpt(name) + " is there twice in one object under " +
                  quotedExcerpt(topKey));
    }
    innerKey = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(std::string("not JSON: ") + e.what());
  }

 private:
  bool fail(std::string what) {
    if (problem.empty()) problem = std::move(what);
    return false;
  }

  bool isStreamed(const std::string& key) const {
    return std::find(streamed.begin(), streamed.end(), key) != streamed.end();
  }

  // Where a new value goes: into the container being built, or it is a value to hand over.
  Json* put(Json&& value) {
    if (building.empty()) {
      current = std::move(value);
      return &current;
    }
    Json& into = *building.back();
    if (into.is_array()) {
      into.push_back(std::move(value));
      return &into.back();
    }
    Json& member = into[innerKey];
    member = std::move(value);
    return &member;
  }

  void handOver() {
    if (streaming) {
      take({topKey, elements++}, std::move(current));
    } else {
      take({topKey, std::nullopt}, std::move(current));
    }
    current = Json();
  }

  bool place(Json&& value) {
    if (depth == 0) return fail("not a JSON object");
    put(std::move(value));
    if (building.empty()) handOver();
    return true;
  }

  bool open(Json&& container) {
    if (depth == kMostJsonDepth) {
      return fail("nested deeper than " + std::to_string(kMostJsonDepth) + " levels under " +
                  quotedExcerpt(topKey));
    }
    ++depth;
    if (depth == 1) {
      if (!container.is_object()) return fail("not a JSON object");
      return true;
    }
    if (depth == 2 && container.is_array() && isStreamed(topKey)) {
      streaming = true;
      elements = 0;
      return true;
    }
    building.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    --depth;
    if (!building.empty()) {
      building.pop_back();
      if (building.empty()) handOver();
    } else if (streaming && depth == 1) {
      streaming = false;
      take({topKey, std::nullopt}, Json::array());
    }
    return true;
  }

  const std::vector<std::string>& streamed;
  const std::function<void(const JsonMember&, Json&&)>& take;
  std::size_t depth = 0;        // containers open, the document's own object the first
  std::vector<Json*> building;  // the containers open inside `current`, innermost last
  Json current;                 // the member or element being built
  std::string topKey;           // of the member being read
  std::string innerKey;         // the last key read inside it
  std::set<std::string> topKeys;
  bool streaming = false;  // inside a streamed array, between its elements
  std::size_t elements = 0;
  std::string problem;
};

}  // namespace

std::string quotedExcerpt(std::string_view text) {
  constexpr std::size_t kMost = 60;
  if (text.size() <= kMost) return "\"" + std::string(text) + "\"";
  std::size_t end = kMost;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return "\"" + std::string(text.substr(0, end)) + "\"\xE2\x80\xA6";
}

void readBoundedJson(std::string_view text, const std::vector<std::string>& streamed,
                     const std::function<void(const JsonMember&, Json&&)>& take) {
  BoundedBuilder builder(streamed, take);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    throw BoundedJsonError(builder.failure().empty() ? "not JSON" : builder.failure());
  }
}

}  // namespace bootrom_classify
