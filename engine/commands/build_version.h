// The engine's version as fixed when it was built. Every report of the
// engine's version uses these values.
#pragma once

#include <string>

namespace qor {

struct BuildVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  // The version text ("0.1.0").
  std::string text;
  // The 40-digit hexadecimal revision of the sources (all zeros when the
  // build could not tell).
  std::string revision;
};

const BuildVersion& buildVersion();

}  // namespace qor
