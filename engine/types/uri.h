// Parsed URI references: the accepted text together with the positions of
// its components, kept exactly as written (no case folding, no decoding).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

class URI {
 public:
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const Span&) const = default;
  };

  // The accepted text with every space written as "%20", up to but not
  // including the "#" of a fragment; a "?" that starts an empty query is
  // dropped.
  std::string text;
  // The fragment without its "#"; empty when there is none.
  std::string fragment;
  Span scheme;
  // Without the two slashes; length 0 when absent or empty, and the offset
  // is then where the path starts.
  Span authority;
  Span path;
  // Without the "?"; (0, 0) when the query is absent or empty.
  Span query;

  // Parses an RFC 3986 URI reference. Spaces are written as "%20" first.
  // Errors: "UTILS.URI_PARSE_FAILED" for a text longer than `maxLength`
  // (before anything is copied; see tooLong), "UTILS.URI_NON_ASCII" for a
  // byte above 0x7E, "UTILS.URI_PARSE_FAILED" for any other text outside
  // the grammar. Results of short texts are cached; safe to call from
  // several threads.
  static Result<URI> fromString(std::string_view text, std::size_t maxLength = kDefaultMaxLength);

  // The longest URI text taken by default: 1 MiB, which holds the data and
  // buffer URIs people write and keeps a huge text from being copied and
  // scanned over and over.
  static constexpr std::size_t kDefaultMaxLength = std::size_t(1) << 20;

  // The error of a URI text longer than `maxLength`: "UTILS.URI_PARSE_FAILED"
  // with the text's beginning as its uri and the limit as its context.
  static Error tooLong(std::string_view text, std::size_t maxLength);

  // "UTILS.URI_NON_ASCII" for the first byte above 0x7E, else nothing.
  static std::optional<Error> validateEncoding(const std::string& text);

  std::string_view getScheme() const;
  std::string_view getAuthority() const;
  std::string_view getPath() const;
  std::string_view getQuery() const;
  std::string_view getFragment() const;

  // True when the text carries "//" and an authority, which may be empty
  // (as in "file:///tmp").
  bool hasAuthority() const;

  // `text`, then "#" and the fragment when there is one.
  std::string toString() const;

  // The part of the path after its last "/" (the whole path without one).
  std::string getFileName() const;

  // Scheme and ":", "//" and the authority when the URI has one, then the
  // path up to its last "/" (nothing when the path holds no "/"). Query and
  // fragment are dropped.
  std::string getBaseDirectory() const;

  // Appends a segment to the path with exactly one "/" between them; one
  // leading "/" of the segment is dropped. An empty path after an authority
  // also gets the "/", so the segment never becomes part of the authority.
  // The segment is not checked against the grammar.
  void appendPath(std::string_view segment);

  bool operator==(const URI&) const = default;

 private:
  std::string_view spanText(const Span& span) const;
};

}  // namespace qor::types
