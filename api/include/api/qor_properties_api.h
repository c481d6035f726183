// The facade's properties by key: discovery and typed reads and writes of a
// block's properties.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORPropertiesApi : public QORFacadeBase<QORPropertiesApi> {
 public:
  // ---- Properties by key (qor_properties.cpp, qor_properties_queries.cpp) ----
  // A key of the property table is served by its record; any other key names
  // a member of the block type's props component ("text/fontSize"). Reads
  // and writes of another type than the key's answer the getter or setter
  // mismatch error naming the key's type; unknown keys on a valid block
  // answer "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT" listing the block's keys.
  QORResult<std::vector<std::string>> findAllProperties(Block block);
  QORResult<reflection::PropertyType> getPropertyType(const std::string& key);
  QORResult<bool> isPropertyReadable(const std::string& key);
  QORResult<bool> isPropertyWritable(const std::string& key);
  QORResult<std::vector<std::string>> getEnumValues(const std::string& key);

  QORResult<bool> getBool(Block block, const std::string& key);
  QORResult<void> setBool(Block block, const std::string& key, bool value);
  QORResult<int> getInt(Block block, const std::string& key);
  QORResult<void> setInt(Block block, const std::string& key, int value);
  // Font sizes are stored in points and exchanged in pixels when the root
  // scene's font size unit is Pixel.
  QORResult<float> getFloat(Block block, const std::string& key);
  QORResult<void> setFloat(Block block, const std::string& key, float value);
  QORResult<double> getDouble(Block block, const std::string& key);
  QORResult<void> setDouble(Block block, const std::string& key, double value);
  QORResult<std::string> getString(Block block, const std::string& key);
  QORResult<void> setString(Block block, const std::string& key, const std::string& value);
  QORResult<types::Color> getColor(Block block, const std::string& key);
  QORResult<void> setColor(Block block, const std::string& key, const types::Color& value);
  QORResult<std::string> getEnum(Block block, const std::string& key);
  QORResult<void> setEnum(Block block, const std::string& key, const std::string& value);
  QORResult<std::vector<types::GradientColorStop>> getGradientColorStops(Block block, const std::string& key);
  QORResult<void> setGradientColorStops(Block block, const std::string& key,
                                        const std::vector<types::GradientColorStop>& stops);
  // Colour conveniences by key (qor_properties_color_accessors.cpp): a colour outside
  // [0, 1] is refused before the key is looked at; reads of another colour
  // space answer "BLOCK.COLOR_NOT_IN_COLOR_SPACE".
  QORResult<void> setColorRGBA(Block block, const std::string& key, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getColorRGBA(Block block, const std::string& key);
  QORResult<void> setColorSpot(Block block, const std::string& key, const std::string& name, float tint);
  QORResult<std::string> getColorSpotName(Block block, const std::string& key);
  QORResult<float> getColorSpotTint(Block block, const std::string& key);
  // The set keeps the first source of each width, ordered by width; it is
  // read widest first.
  QORResult<std::vector<types::Source>> getSourceSet(Block block, const std::string& key);
  QORResult<void> setSourceSet(Block block, const std::string& key, const std::vector<types::Source>& sources);
  // Nothing when a list of `count` entries for the property `key`
  // ("fill/gradient/colors", "stroke/dashArray", a source set) keeps to the
  // budget its setter holds it to ("documents/maxListLength"), else that
  // setter's refusal: a host checks the length of what it hands over before
  // converting it.
  QORResult<void> checkListLength(const std::string& key, std::size_t count);

 protected:
  QORPropertiesApi() = default;
  ~QORPropertiesApi() = default;
};

}  // namespace qor
