/*
 * Builds one shared version record from macros that the build may define; each one left undefined
 * falls back to a zero value.
 */
#include "engine/commands/build_version.h"

#include <fmt/format.h>

#ifndef QOR_VERSION_MAJOR
#define QOR_VERSION_MAJOR 0
#endif
#ifndef QOR_VERSION_MINOR
#define QOR_VERSION_MINOR 0
#endif
#ifndef QOR_VERSION_PATCH
#define QOR_VERSION_PATCH 0
#endif
#ifndef QOR_SOURCE_REVISION
#define QOR_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace qor {

const BuildVersion& buildVersion() {
  // Built on the first call; later calls return the same object.
  static const BuildVersion version{
      QOR_VERSION_MAJOR,
      QOR_VERSION_MINOR,
      QOR_VERSION_PATCH,
      fmt::format("{}.{}.{}", QOR_VERSION_MAJOR, QOR_VERSION_MINOR, QOR_VERSION_PATCH),
      QOR_SOURCE_REVISION,
  };
  return version;
}

}  // namespace qor
