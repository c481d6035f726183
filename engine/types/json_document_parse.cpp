#include "engine/types/json_document_parse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::types {

namespace {

using Json = nlohmann::json;

// Builds the document from the parser's events as nlohmann's own builder
// does (a later member of a name replaces an earlier one), counting every
// value and level against the limits and leaving out what is not kept.
class LimitedBuilder : public nlohmann::json_sax<Json> {
 public:
  LimitedBuilder(const JsonLimits& limits, std::span<const std::string_view> keptMembers,
                 const std::atomic<bool>* stop, const JsonStreamedArray* streamed)
      : limits_(limits), keptMembers_(keptMembers), stop_(stop), streamed_(streamed) {}

  Json take() { return std::move(root_); }
  JsonLimitFault fault() const { return fault_; }

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
  bool string(string_t& value) override { return put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (skipFrom_ == 0 && open_.size() == 1 && !keptMembers_.empty() &&
        std::ranges::find(keptMembers_, std::string_view(name)) == keptMembers_.end()) {
      // A member of the top-level object that is not kept: its value, and
      // anything in it, is counted and dropped.
      skipFrom_ = open_.size();
      skippingValue_ = true;
      return true;
    }
    if (skipFrom_ != 0) return true;
    streamNext_ = streamed_ != nullptr && open_.size() == 1 && name == streamed_->member;
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    syntaxError_ = error.what();
    return false;
  }
  const std::string& syntaxError() const { return syntaxError_; }

 private:
  // Counts the value; false once the text is beyond a limit or the parse is
  // to stop.
  bool count() {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return false;
    if (++values_ > limits_.maxValues) {
      fault_ = JsonLimitFault::TooManyValues;
      return false;
    }
    return true;
  }

  // The place of a new value in what is open (the root when nothing is).
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    if (streamLevel_ != 0 && open_.size() == streamLevel_) {
      // An element of the streamed array, built on its own.
      element_ = std::move(value);
      return &element_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    Json& slot = container[key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(Json&& value) {
    if (!count()) return false;
    if (skipFrom_ != 0) {
      endSkippedScalar();
      return true;
    }
    streamNext_ = false;
    place(std::move(value));
    if (streamLevel_ != 0 && open_.size() == streamLevel_) streamed_->take(std::move(element_));
    return true;
  }

  bool open(Json&& container) {
    if (!count()) return false;
    if (depth_ >= limits_.maxDepth) {
      fault_ = JsonLimitFault::TooDeep;
      return false;
    }
    ++depth_;
    if (skipFrom_ != 0) {
      skippingValue_ = false;
      return true;
    }
    const bool streams = streamNext_ && container.is_array();
    streamNext_ = false;
    open_.push_back(place(std::move(container)));
    if (streams) {
      streamLevel_ = open_.size();
      streamed_->restart();
    }
    return true;
  }

  bool close() {
    --depth_;
    if (skipFrom_ != 0) {
      // The skipped value ends when the levels are back at its member's.
      if (depth_ == skipFrom_) skipFrom_ = 0;
      return true;
    }
    open_.pop_back();
    if (streamLevel_ == 0) return true;
    if (open_.size() == streamLevel_) {
      streamed_->take(std::move(element_));
    } else if (open_.size() < streamLevel_) {
      streamLevel_ = 0;
    }
    return true;
  }

  // A scalar as the whole value of a skipped member ends the skip.
  void endSkippedScalar() {
    if (skippingValue_) {
      skippingValue_ = false;
      skipFrom_ = 0;
    }
  }

  const JsonLimits limits_;
  const std::span<const std::string_view> keptMembers_;
  const std::atomic<bool>* stop_;
  const JsonStreamedArray* streamed_;
  Json root_;
  std::vector<Json*> open_;
  string_t key_;
  std::size_t values_ = 0;
  std::size_t depth_ = 0;
  // While a member of the top-level object that is not kept is read: the
  // level of that object, and whether its value has not begun yet.
  std::size_t skipFrom_ = 0;
  bool skippingValue_ = false;
  // The streamed member's name was read, and the level of its array while
  // it is read (0 otherwise), with the element being read.
  bool streamNext_ = false;
  std::size_t streamLevel_ = 0;
  Json element_;
  JsonLimitFault fault_ = JsonLimitFault::None;
  std::string syntaxError_;
};

// "[json.exception.parse_error.101] parse error at ...": the words after
// the exception's name, at most kJsonReasonLength bytes of them.
std::string reasonOf(std::string words) {
  if (words.starts_with("[json.exception.")) {
    if (const auto end = words.find("] "); end != std::string::npos) words.erase(0, end + 2);
  }
  if (words.size() > kJsonReasonLength) {
    std::size_t cut = kJsonReasonLength;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
    words.resize(cut);
    words += "...";
  }
  return words;
}

}  // namespace

Json parseJson(std::string_view text) { return Json::parse(text); }

nlohmann::ordered_json parseOrderedJson(std::string_view text) { return nlohmann::ordered_json::parse(text); }

Json parseJsonOrDiscarded(std::string_view text) {
  return Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

Json parseJsonWithin(std::string_view text, const JsonLimits& limits, JsonLimitFault& fault,
                     std::span<const std::string_view> keptMembers, const std::atomic<bool>* stop,
                     const JsonStreamedArray* streamed, std::string* syntaxError) {
  LimitedBuilder builder(limits, keptMembers, stop, streamed);
  const bool parsed = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  fault = builder.fault();
  if (!parsed) {
    if (syntaxError != nullptr && !builder.syntaxError().empty()) *syntaxError = reasonOf(builder.syntaxError());
    return Json(Json::value_t::discarded);
  }
  return builder.take();
}

}  // namespace qor::types
