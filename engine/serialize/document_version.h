// The version every document carries in its "version" member: its text
// form ("1.10.0", "1.5.0.beta.2"), its parser and the comparisons the
// readers use to decide which members an older document holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::serialize {

struct DocumentVersion {
  std::int16_t major = 0;
  std::int16_t minor = 0;
  std::int16_t patch = 0;
  // Empty for release versions; otherwise e.g. "beta" or "rc.2".
  std::string suffix;

  // All four fields equal, the suffix included.
  bool operator==(const DocumentVersion&) const = default;
};

// Written into every scene document.
inline const DocumentVersion kSceneDocumentVersion{1, 10, 0, {}};
// Written into every block-set document.
inline const DocumentVersion kBlockSetDocumentVersion{1, 3, 0, {}};

// Longest text `parseVersion` accepts; longer text is no version.
inline constexpr std::size_t kMaxVersionTextLength = 256;

// "major.minor.patch", followed by "." and the suffix when there is one.
std::string versionToString(const DocumentVersion& version);

// Reads "<digits>.<digits>.<digits>" optionally followed by "." and a
// non-empty suffix that runs to the end of the text. The whole text must
// match; leading zeros are allowed. No value for anything else: a line
// break anywhere, a number above 32767, or text longer than
// kMaxVersionTextLength bytes.
std::optional<DocumentVersion> parseVersion(std::string_view text);

// The orderings compare (major, minor, patch) only. Since "at least" and
// "at most" also accept equality, which includes the suffix, a version
// whose numbers equal the threshold's but whose suffix differs is neither
// below, above, at least nor at most the threshold.
bool isBelow(const DocumentVersion& version, const DocumentVersion& threshold);
bool isAbove(const DocumentVersion& version, const DocumentVersion& threshold);
bool isAtLeast(const DocumentVersion& version, const DocumentVersion& threshold);
bool isAtMost(const DocumentVersion& version, const DocumentVersion& threshold);

}  // namespace qor::serialize
