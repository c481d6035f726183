// The "basePath" setting as the engine keeps it: a URI (or a plain folder
// path) of ASCII characters only, so that every URI joined onto it parses.
#pragma once

#include <string>

namespace qor::settings {

// The base path as the engine keeps it, for a base path the host gives:
// - a text of ASCII characters only stays as it is;
// - a URI with a scheme ("file:///srv/bilder-ü/") has its bytes beyond
//   ASCII percent-encoded ("file:///srv/bilder-%C3%BC/");
// - a plain folder path ("/srv/bilder-ü", or one relative to the working
//   directory) becomes the "file" URI of its absolute path, every byte a
//   URI does not hold as itself percent-encoded, which names the same
//   folder.
std::string basePathAsUri(std::string given);

}  // namespace qor::settings
