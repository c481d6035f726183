// The JSON forms of the asset records that documents embed: the asset
// definition record (the elements of "documentTypefaces"), the image asset
// record of older scene documents, and the text animation record of
// animation blocks. Writers write the newest record version; readers accept
// the older ones.
//
// Failures are exceptions, as with every document record: a member the
// record's version requires and the document lacks is the archive's
// "JSON Parsing failed - provided NVP (<name>) not found"; a value of
// another JSON kind, a number outside its field or enumeration, or one that
// is not finite is a cereal::Exception naming the member. The document
// loaders turn them into their load error.
#pragma once

#include <vector>

#include "engine/utils/archive_fwd.h"

#include "engine/model/assets/image_asset.h"

namespace qor::animation {
struct TextAnimationProps;
}  // namespace qor::animation

namespace qor::serialize {

inline constexpr int kAssetDefinitionRecordVersion = 2;
inline constexpr int kImageAssetRecordVersion = 2;
inline constexpr int kTextAnimationRecordVersion = 1;

// The members of the record, written into the current object.
void saveAssetDefinition(cereal::JSONOutputArchive& archive, const assets::AssetDefinition& asset);
// Reads the record's members from the current object into `asset`, which
// the caller constructs fresh.
void loadAssetDefinition(cereal::JSONInputArchive& archive, assets::AssetDefinition& asset);

// The named array of asset definition records, each read into a freshly
// constructed definition, in array order.
std::vector<assets::AssetDefinition> loadAssetDefinitions(cereal::JSONInputArchive& archive, const char* name);

void saveImageAsset(cereal::JSONOutputArchive& archive, const assets::ImageAsset& image);
// Versions 1 and 2 ("imageUri" in version 1, "imageFileURI" from 2 on).
void loadImageAsset(cereal::JSONInputArchive& archive, assets::ImageAsset& image);

void saveTextAnimationProps(cereal::JSONOutputArchive& archive, const animation::TextAnimationProps& props);

}  // namespace qor::serialize
