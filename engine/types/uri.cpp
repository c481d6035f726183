#include "engine/types/uri.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "engine/result/echoed_value.h"
#include "engine/types/uri_scan.h"
#include "engine/utils/string_utils.h"

namespace qor::types {
namespace {

// Parsed texts by their space-replaced form. Emptied completely once it
// holds more than this many entries; there is no eviction order. Longer
// texts (data URIs) are parsed each time rather than kept.
constexpr std::size_t kParseCacheLimit = 200;
constexpr std::size_t kCachedTextLimit = 4096;

struct ParseCache {
  std::mutex mutex;
  std::unordered_map<std::string, URI> entries;
};

ParseCache& parseCache() {
  static ParseCache cache;
  return cache;
}

}  // namespace

Error URI::tooLong(std::string_view text, std::size_t maxLength) {
  Error error(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", echoedValue(text)}});
  error.entries()[0].context = fmt::format("longer than {} bytes", maxLength);
  return error;
}

Result<URI> URI::fromString(std::string_view input, std::size_t maxLength) {
  if (input.size() > maxLength) return tooLong(input, maxLength);
  std::string replaced = utils::replaceAll(input, " ", "%20");

  auto& cache = parseCache();
  const bool cached = replaced.size() <= kCachedTextLimit;
  if (cached) {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.entries.find(replaced); it != cache.entries.end()) return it->second;
  }

  uri_components components;
  if (uri_scan(replaced.data(), replaced.size(), &components) != 0) {
    if (auto error = validateEncoding(replaced)) return std::move(*error);
    return makeError(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", replaced}});
  }

  // A scheme is the same in any case; the URI names it in small letters, as
  // every reader of one compares it (the cache keeps the text as given).
  const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto schemeEnd = replaced.begin() + std::ptrdiff_t(components.scheme.length);
  std::optional<std::string> givenKey;
  if (std::any_of(replaced.begin(), schemeEnd, isCapital)) {
    if (cached) givenKey = replaced;
    for (auto c = replaced.begin(); c != schemeEnd; ++c) {
      if (isCapital(*c)) *c = char(*c - 'A' + 'a');
    }
  }
  URI uri;
  uri.scheme = {0, components.scheme.length};
  uri.authority = {components.authority.offset, components.authority.length};
  uri.path = {components.path.offset, components.path.length};
  std::size_t end = uri.path.offset + uri.path.length;
  if (components.query.length > 0) {
    uri.query = {components.query.offset, components.query.length};
    end = uri.query.offset + uri.query.length;
  }
  uri.fragment = replaced.substr(components.fragment.offset, components.fragment.length);
  if (!cached) {
    replaced.resize(end);
    uri.text = std::move(replaced);
    return uri;
  }
  uri.text = replaced.substr(0, end);

  {
    std::lock_guard lock(cache.mutex);
    if (cache.entries.size() > kParseCacheLimit) cache.entries.clear();
    cache.entries.emplace(givenKey ? std::move(*givenKey) : std::move(replaced), uri);
  }
  return uri;
}

std::optional<Error> URI::validateEncoding(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte > 0x7E) {
      return makeError(ErrorId::UTILS_URI_NON_ASCII, {{"uri", text},
                                                      {"byte", fmt::format("{:X}", byte)},
                                                      {"position", static_cast<std::int64_t>(i)}});
    }
  }
  return std::nullopt;
}

std::string_view URI::spanText(const Span& span) const {
  return std::string_view(text).substr(std::min(span.offset, text.size()), span.length);
}

std::string_view URI::getScheme() const { return spanText(scheme); }
std::string_view URI::getAuthority() const { return spanText(authority); }
std::string_view URI::getPath() const { return spanText(path); }
std::string_view URI::getQuery() const { return spanText(query); }
std::string_view URI::getFragment() const { return fragment; }

bool URI::hasAuthority() const {
  const std::size_t hierBegin = scheme.length > 0 ? scheme.length + 1 : 0;
  return text.compare(std::min(hierBegin, text.size()), 2, "//") == 0;
}

std::string URI::toString() const { return fragment.empty() ? text : text + "#" + fragment; }

std::string URI::getFileName() const {
  const auto pathText = getPath();
  const auto slash = pathText.rfind('/');
  return std::string(slash == std::string_view::npos ? pathText : pathText.substr(slash + 1));
}

std::string URI::getBaseDirectory() const {
  std::string out;
  if (scheme.length > 0) {
    out += getScheme();
    out += ':';
  }
  if (hasAuthority()) {
    out += "//";
    out += getAuthority();
  }
  const auto pathText = getPath();
  const auto slash = pathText.rfind('/');
  if (slash != std::string_view::npos) out += pathText.substr(0, slash);
  return out;
}

void URI::appendPath(std::string_view segment) {
  std::string newPath(getPath());
  if (newPath.empty() ? hasAuthority() : newPath.back() != '/') newPath += '/';
  if (!segment.empty() && segment.front() == '/') segment.remove_prefix(1);
  newPath += segment;

  const std::size_t oldLength = path.length;
  text.replace(path.offset, oldLength, newPath);
  path.length = newPath.size();
  if (query.length > 0) query.offset = query.offset + newPath.size() - oldLength;
}

}  // namespace qor::types
