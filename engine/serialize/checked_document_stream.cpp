/*
 * Checks a document against the JSON limits while it is written, in one pass where possible. The
 * stream's buffer either forwards bytes to a target and counts them, or, without a target, feeds
 * them to an exact reader. The writer's own counts settle the usual case; where they cannot,
 * writeCheckedDocument runs the writer again into the exact reader. An excess found there becomes
 * an error naming the setting that was passed.
 */
#include "engine/serialize/checked_document_stream.h"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "engine/settings/settings_access.h"

namespace qor::serialize {

CheckedDocumentStream::CheckedDocumentStream(std::ostream& target, const types::JsonLimits& limits)
    : std::ostream(nullptr), limits_(limits), passing_(&target, limits) {
  // The base is built before passing_, so it starts with no buffer and in a failed state; setting
  // the buffer here also clears that state.
  rdbuf(&passing_);
}

CheckedDocumentStream::CheckedDocumentStream(const types::JsonLimits& limits)
    : std::ostream(nullptr), limits_(limits), passing_(nullptr, limits) {
  rdbuf(&passing_);
}

std::size_t CheckedDocumentStream::beginText() {
  ++texts_;
  counts_.reset();
  return limits_.maxTokenLength;
}

void CheckedDocumentStream::textCounted(const utils::JsonWriteCounts& counts) noexcept {
  // Counts describe a single text. Once a second begins they would cover part of the document, so
  // none are kept.
  if (texts_ == 1) counts_ = counts;
}

// False means not known, rather than beyond a limit. The byte counts must agree: a text counted at
// 500 bytes with a line break written after it gives 501 received, so the counts do not cover the
// whole document.
bool CheckedDocumentStream::surelyWithin() {
  flush();
  passing_.pass();
  if (!counts_ || texts_ != 1) return false;
  const utils::JsonWriteCounts& counts = *counts_;
  return !counts.untold && counts.bytes == passing_.received() && !counts.tokenBeyond &&
         counts.values() <= limits_.maxValues && counts.deepest <= limits_.maxDepth &&
         counts.longestSpace() <= limits_.maxWhiteSpace;
}

const std::optional<types::WrittenJsonExcess>& CheckedDocumentStream::finish() {
  // Bytes still held must reach the exact reader before its verdict, or the document's end would
  // go unjudged.
  flush();
  passing_.pass();
  return passing_.finish();
}

CheckedDocumentStream::Passing::Passing(std::ostream* target, const types::JsonLimits& limits) : target_(target) {
  // With a target there is no put area, so every write comes through overflow or xsputn, where it
  // is counted.
  if (target != nullptr) return;
  exact_.emplace(limits);
  held_.resize(std::size_t{64} << 10);
  setp(held_.data(), held_.data() + held_.size());
}

bool CheckedDocumentStream::Passing::pass() {
  if (target_ != nullptr) return static_cast<bool>(*target_);
  const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
  if (count != 0) exact_->read(std::string_view(pbase(), count));
  setp(held_.data(), held_.data() + held_.size());
  return true;
}

CheckedDocumentStream::Passing::int_type CheckedDocumentStream::Passing::overflow(int_type c) {
  // An end-of-file argument carries no character and just asks for a flush; not_eof turns it into
  // a value that means success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return pass() ? traits_type::not_eof(c) : traits_type::eof();
  if (target_ != nullptr) {
    ++received_;
    target_->put(traits_type::to_char_type(c));
    return *target_ ? c : traits_type::eof();
  }
  // Empties the put area, which leaves room for the character.
  pass();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize CheckedDocumentStream::Passing::xsputn(const char* bytes, std::streamsize count) {
  if (target_ != nullptr) {
    received_ += static_cast<std::size_t>(count);
    target_->write(bytes, count);
    return *target_ ? count : 0;
  }
  // Held bytes go first, which keeps the order. With 60,000 held and 10,000 arriving, the sum
  // passes 65,536: the 60,000 are read, then the 10,000 are copied to the start of the buffer.
  if (count > static_cast<std::streamsize>(epptr() - pptr())) {
    pass();
    if (count > static_cast<std::streamsize>(held_.size())) {
      // A long run is checked at once.
      exact_->read(std::string_view(bytes, static_cast<std::size_t>(count)));
      return count;
    }
  }
  std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
  pbump(static_cast<int>(count));
  return count;
}

int CheckedDocumentStream::Passing::sync() { return pass() ? 0 : -1; }

// The target receives the bytes before the verdict is known, so the result, not what the target
// holds, tells whether the document can be kept. The write function may be called twice and must
// not use up its state the first time.
Result<void> writeCheckedDocument(std::ostream& target, const settings::QORSettings& settings,
                                  const std::function<Result<void>(std::ostream&)>& write) {
  const types::JsonLimits limits = settings::jsonLimits(settings);
  CheckedDocumentStream checked(target, limits);
  Result<void> written = write(checked);
  if (!written || checked.surelyWithin()) return written;
  // Written again, for the check alone: the writers write the same bytes
  // of the same scene.
  CheckedDocumentStream exact(limits);
  Result<void> again = write(exact);
  if (!again) return again;
  if (const auto& excess = exact.finish()) return unloadableDocument(settings, *excess);
  return written;
}

namespace {

std::string where(const types::WrittenJsonExcess& excess) {
  return excess.place.empty() ? std::string("the document's top") : excess.place;
}

}  // namespace

Error unloadableDocument(const settings::QORSettings& settings, const types::WrittenJsonExcess& excess) {
  const auto& limits = settings.documents;
  std::int64_t limit = 0;
  std::string_view setting;
  std::string what;
  switch (excess.fault) {
    case types::JsonLimitFault::TooDeep:
      limit = limits.maxNestingDepth;
      setting = types::kJsonNestingSetting;
      what = fmt::format("The level of the arrays and objects at {}", where(excess));
      break;
    case types::JsonLimitFault::TooManyValues:
      // This limit is computed, not read from a field, as it can grow with the block limit; the
      // wording below tells the user when it does.
      limit = std::int64_t(settings::documentValuesLimit(settings));
      setting = types::kJsonValuesSetting;
      what = settings::jsonLimits(settings).valuesGrownWithBlocks
                 ? "The number of values of the document (a limit that grows with \"documents/maxBlocks\")"
                 : "The number of values of the document";
      break;
    case types::JsonLimitFault::WhiteSpaceTooLong:
      limit = limits.maxWhiteSpace;
      setting = types::kJsonWhiteSpaceSetting;
      what = fmt::format("The run of white space at {}", where(excess));
      break;
    // Any fault without a case above is reported as a token length, so a new kind needs its own
    // case.
    default:
      limit = limits.maxTokenLength;
      setting = types::kJsonTokenSetting;
      what = fmt::format("The {} at {} length as written in a document", excess.token, where(excess));
      break;
  }
  Error error(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED, {{"what", what},
                                                      {"value", static_cast<std::int64_t>(excess.figure)},
                                                      {"max", std::int64_t(limit)},
                                                      {"setting", std::string(setting)}});
  error.entries()[0].context = std::string(kNothingSaved);
  return error;
}

}  // namespace qor::serialize
