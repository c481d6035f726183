// The "basePath" setting as the engine keeps it: a URI (or a plain folder
// path) of characters a URI holds as they are, so that every URI joined
// onto it parses and names the folder the host meant.
#pragma once

#include <string>

namespace qor::settings {

// The base path as the engine keeps it, for a base path the host gives:
// - an empty or blank text stays as it is (no base path);
// - a URI with a scheme ("file:///srv/bilder-ü/") has its bytes beyond
//   ASCII percent-encoded ("file:///srv/bilder-%C3%BC/");
// - a plain folder path of characters a URI's path holds as they are
//   ("/srv/assets") stays as it is;
// - any other plain folder path ("/srv/bilder-ü", "/srv/a#1", "/srv/[x]",
//   or one relative to the working directory) becomes the "file" URI of
//   its absolute path, every byte a URI does not hold as itself
//   percent-encoded, which names the same folder.
std::string basePathAsUri(std::string given);

}  // namespace qor::settings
