// The mirroring that old documents stored as two flags, and the command that
// converts it into negative Scale components after layout.
#pragma once

namespace qor::editor {

// The mirroring of a block read from an old document.
struct NeedsLegacyFlip {
  bool flipX = false;
  bool flipY = false;
  bool operator==(const NeedsLegacyFlip&) const = default;
};

// Asks for the conversion of every NeedsLegacyFlip of the scene.
struct LegacyFlipCommand {};

}  // namespace qor::editor
