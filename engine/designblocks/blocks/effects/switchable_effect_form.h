// The document form of effects whose props are floats and that can be
// switched off: "enabled" (from version 2) and the version come before the
// fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/types/float_fields.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"

namespace qor::designblocks {

template <typename R, std::size_t N>
void writeSwitchableFloats(cereal::JSONOutputArchive& archive, const R& record, bool enabled, int version,
                           const types::jsonfields::FloatField<R> (&fields)[N]) {
  types::jsonfields::writeBool(archive, "enabled", enabled);
  types::jsonfields::writeVersion(archive, version);
  types::jsonfields::writeFloatFields(archive, record, fields);
}

// The version and, from version 2 on, "enabled" of an effect's record.
struct SwitchableHead {
  std::int16_t version;
  std::optional<bool> enabled;
};

// The writer writes "enabled" before the version it depends on: it is taken
// where it stands and used from version 2 on.
inline SwitchableHead readSwitchableHead(cereal::JSONInputArchive& archive) {
  bool stored = false;
  const bool storedRead = types::jsonfields::readMemberInPlace(archive, "enabled", stored);
  SwitchableHead head{types::jsonfields::readVersion(archive), std::nullopt};
  if (head.version >= 2) head.enabled = storedRead ? stored : types::jsonfields::readBool(archive, "enabled");
  return head;
}

template <typename R, std::size_t N>
std::optional<bool> readSwitchableFloats(cereal::JSONInputArchive& archive, R& record,
                                         const types::jsonfields::FloatField<R> (&fields)[N]) {
  const std::optional<bool> enabled = readSwitchableHead(archive).enabled;
  types::jsonfields::readFloatFields(archive, record, fields);
  return enabled;
}

}  // namespace qor::designblocks
