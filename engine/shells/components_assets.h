// Asset records named by the main module. Owed by the asset sources area:
// until it is built the image asset record is empty.
#pragma once

namespace qor::assets {

struct ImageAsset {
  bool operator==(const ImageAsset&) const = default;
};

}  // namespace qor::assets
