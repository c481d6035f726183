#include "engine/serialize/checked_document_stream.h"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "engine/settings/settings_access.h"

namespace qor::serialize {

CheckedDocumentStream::CheckedDocumentStream(std::ostream& target, const types::JsonLimits& limits)
    : std::ostream(nullptr), passing_(&target, limits) {
  rdbuf(&passing_);
}

CheckedDocumentStream::CheckedDocumentStream(const types::JsonLimits& limits)
    : std::ostream(nullptr), passing_(nullptr, limits) {
  rdbuf(&passing_);
}

bool CheckedDocumentStream::surelyWithin() {
  flush();
  passing_.pass();
  return passing_.surelyWithin();
}

const std::optional<types::WrittenJsonExcess>& CheckedDocumentStream::finish() {
  flush();
  passing_.pass();
  return passing_.finish();
}

CheckedDocumentStream::Passing::Passing(std::ostream* target, const types::JsonLimits& limits)
    : target_(target), limits_(limits), scan_(limits) {
  if (target == nullptr) exact_.emplace(limits);
  setp(held_.data(), held_.data() + held_.size());
}

void CheckedDocumentStream::Passing::take(std::string_view piece) {
  if (exact_) {
    exact_->read(piece);
  } else if (scan_.fault() == types::JsonLimitFault::None) {
    scan_.read(piece);
  }
  if (target_ != nullptr) target_->write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

bool CheckedDocumentStream::Passing::surelyWithin() const {
  return scan_.fault() == types::JsonLimitFault::None && scan_.valuesAtMost() <= limits_.maxValues;
}

bool CheckedDocumentStream::Passing::pass() {
  const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
  if (count != 0) take(std::string_view(pbase(), count));
  setp(held_.data(), held_.data() + held_.size());
  return target_ == nullptr || static_cast<bool>(*target_);
}

CheckedDocumentStream::Passing::int_type CheckedDocumentStream::Passing::overflow(int_type c) {
  if (!pass()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize CheckedDocumentStream::Passing::xsputn(const char* bytes, std::streamsize count) {
  if (count > static_cast<std::streamsize>(epptr() - pptr())) {
    if (!pass()) return 0;
    if (count > static_cast<std::streamsize>(held_.size())) {
      // A long run goes on at once.
      take(std::string_view(bytes, static_cast<std::size_t>(count)));
      return target_ == nullptr || *target_ ? count : 0;
    }
  }
  std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
  pbump(static_cast<int>(count));
  return count;
}

int CheckedDocumentStream::Passing::sync() { return pass() ? 0 : -1; }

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
  int limit = 0;
  std::string_view setting;
  std::string what;
  switch (excess.fault) {
    case types::JsonLimitFault::TooDeep:
      limit = limits.maxNestingDepth;
      setting = types::kJsonNestingSetting;
      what = fmt::format("The level of the arrays and objects at {}", where(excess));
      break;
    case types::JsonLimitFault::TooManyValues:
      limit = limits.maxValues;
      setting = types::kJsonValuesSetting;
      what = "The number of values of the document";
      break;
    case types::JsonLimitFault::WhiteSpaceTooLong:
      limit = limits.maxWhiteSpace;
      setting = types::kJsonWhiteSpaceSetting;
      what = fmt::format("The run of white space at {}", where(excess));
      break;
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
