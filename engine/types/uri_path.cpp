/*
 * Turns file and bundle URIs into local paths, or into longer URIs when the base has some other
 * scheme. Escapes are decoded before dots and slashes are judged, so an escaped ".." counts like a
 * plain one: file paths resolve it, bundle paths are refused for it. A bundle path is built in two
 * forms side by side, one decoded and one as written, and the scheme of the base decides which is
 * joined. All of this works on text alone; the file system is not asked.
 */
#include "engine/types/uri_path.h"

#include <optional>
#include <vector>

#include "engine/types/uri.h"

namespace qor::types {
namespace {

// The default argument is evaluated at the call, so the error carries the place of the failed
// check and not of this helper.
Error pathError(std::string_view uri, std::string_view reason,
                std::source_location location = std::source_location::current()) {
  Error error(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string(uri)}}, location);
  error.entries()[0].context = reason;
  return error;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes percent escapes. Nothing for a broken escape or a decoded zero
// byte, which would cut the path short at the system interface.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (text.size() - i < 3) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      // Output is not decoded a second time: "%2541" gives "%41", not "A".
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

// Calls `visit` with each "/"-separated part of `text`, empty ones included.
template <typename Visit>
void forEachSegment(std::string_view text, Visit&& visit) {
  std::size_t begin = 0;
  while (true) {
    const auto slash = text.find('/', begin);
    // A text with n slashes gives n + 1 visits: "a//b" gives "a", "" and "b", and an empty text
    // gives one empty part.
    visit(text.substr(begin, slash == std::string_view::npos ? std::string_view::npos : slash - begin));
    if (slash == std::string_view::npos) return;
    begin = slash + 1;
  }
}

// Collapses repeated "/", drops "." and resolves ".." lexically; ".." at the
// root of an absolute path stays at the root. A trailing "/" is kept.
std::string normalizePath(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> kept;
  bool directory = false;
  forEachSegment(path, [&](std::string_view segment) {
    // Overwritten for each segment, so after the walk it tells of the last one: "/a/b/.." ends on
    // ".." and becomes "/a/".
    directory = segment.empty() || segment == "." || segment == "..";
    if (segment.empty() || segment == ".") return;
    if (segment == "..") {
      // A ".." that was kept cannot be cancelled by the next one: "../.." stays whole, while
      // "a/../b" becomes "b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);
      }
      return;
    }
    kept.push_back(segment);
  });
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // A relative path that cancels itself out, such as "a/..", gives "." and not an empty string.
  if (kept.empty()) return absolute ? out : ".";
  if (directory) out += '/';
  return out;
}

std::string joinPath(std::string_view base, std::string_view relative) {
  if (relative.empty()) return std::string(base);
  if (base.empty()) return std::string(relative);
  std::string out(base);
  if (out.back() != '/') out += '/';
  out += relative;
  return out;
}

struct BundlePath {
  std::string decoded;  // for the file system
  std::string encoded;  // for URLs, segments as written
};

Result<BundlePath> splitBundlePath(const URI& uri) {
  if (uri.getScheme() != "bundle" || !uri.hasAuthority()) return pathError(uri.toString(), "not a bundle URI");
  std::string raw(uri.getAuthority());
  raw += uri.getPath();

  BundlePath out;
  std::optional<Error> failure;
  forEachSegment(raw, [&](std::string_view segment) {
    // The walk cannot be stopped early, so later segments are passed over and the first failure is
    // the one reported.
    if (failure) return;
    auto decoded = percentDecode(segment);
    if (!decoded) {
      failure = pathError(uri.toString(), "bundle URI holds an invalid percent escape or a zero byte");
      return;
    }
    // An escaped "/" must not smuggle a ".." past this check.
    bool escapes = false;
    forEachSegment(*decoded, [&](std::string_view part) { escapes = escapes || part == ".."; });
    if (escapes) {
      failure = pathError(uri.toString(), "bundle URI must not leave its base with '..'");
      return;
    }
    if (decoded->empty() || *decoded == ".") return;
    if (!out.decoded.empty()) {
      out.decoded += '/';
      out.encoded += '/';
    }
    out.decoded += *decoded;
    // Added undecoded, so that an escape such as "%23" does not turn into the "#" of a fragment
    // inside a URL.
    out.encoded += segment;
  });
  if (failure) return std::move(*failure);
  if (!out.decoded.empty()) out.decoded = normalizePath(out.decoded);
  return out;
}

}  // namespace

Result<std::string> fileUriToLocalPath(const URI& uri) {
  if (uri.getScheme() != "file") return pathError(uri.toString(), "not a file URI");
  const auto authority = uri.getAuthority();
  if (!authority.empty() && authority != "localhost") {
    return pathError(uri.toString(), "file URI names a host other than localhost");
  }
  auto decoded = percentDecode(uri.getPath());
  if (!decoded) return pathError(uri.toString(), "file URI holds an invalid percent escape or a zero byte");
  // Normalising must follow decoding: "/a/%2E%2E/b" comes out as "/b".
  return normalizePath(*decoded);
}

Result<std::string> bundleUriToRelativePath(const URI& uri) {
  QOR_TRY(auto parts, splitBundlePath(uri));
  return std::move(parts.decoded);
}

Result<std::string> resolveBundleUri(const URI& uri, std::string_view basePath) {
  QOR_TRY(auto parts, splitBundlePath(uri));
  QOR_TRY(auto base, URI::fromString(basePath));
  if (base.getScheme() == "file") {
    QOR_TRY(auto folder, fileUriToLocalPath(base));
    return joinPath(folder, parts.decoded);
  }
  // Joined to the base as passed in, not to base.text, where spaces have become "%20" and a "#"
  // with what follows is cut off.
  if (base.getScheme().empty()) return joinPath(basePath, parts.decoded);
  base.appendPath(parts.encoded);
  return std::move(base.text);
}

Result<std::string> uriToLocalPath(std::string_view uriText, std::string_view basePath) {
  const bool isFile = uriText.starts_with("file://");
  // The prefixes are matched in lower case and with both slashes, so "file:/a" comes back as it
  // is.
  if (!isFile && !uriText.starts_with("bundle://")) return std::string(uriText);
  QOR_TRY(auto uri, URI::fromString(uriText));
  if (isFile) return fileUriToLocalPath(uri);
  return resolveBundleUri(uri, basePath);
}

}  // namespace qor::types
