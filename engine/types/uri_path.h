// Local file-system paths named by "file://" and "bundle://" URIs.
//
// Paths come out percent-decoded and lexically normalised (repeated "/",
// "." and ".." segments resolved). A "bundle://" URI names a file inside a
// base folder and can never leave it. Failures are "UTILS.URI_PARSE_FAILED"
// with the URI as uri parameter and the reason as the error's context.
#pragma once

#include <string>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

class URI;

// The local path of a "file" URI. Only an empty authority or "localhost" is
// accepted; query and fragment are not part of the path. An empty path gives
// an empty string.
Result<std::string> fileUriToLocalPath(const URI& uri);

// The decoded path inside the bundle that a "bundle://" URI names: its
// authority and path, with "." and empty segments dropped. Any ".." segment,
// plain or percent-encoded, is refused.
Result<std::string> bundleUriToRelativePath(const URI& uri);

// Where a "bundle://" URI points below `basePath`:
// - a base with the "file" scheme gives its local path joined with the
//   decoded bundle path;
// - a base without a scheme (a plain folder path, used as written) gives that
//   folder joined with the decoded bundle path; an empty base gives the
//   bundle path alone;
// - a base with another scheme (such as https) gives the base URI's text with
//   the still-encoded bundle path appended to its path.
Result<std::string> resolveBundleUri(const URI& uri, std::string_view basePath);

// Dispatch on the text: "file://..." gives fileUriToLocalPath, "bundle://..."
// gives resolveBundleUri against `basePath`, any other text is returned
// unchanged.
Result<std::string> uriToLocalPath(std::string_view uriText, std::string_view basePath);

}  // namespace qor::types
