/*
 * Converts asset definitions, image assets and text animation properties to and from cereal JSON
 * records. A record opens with its version; optional payload parts follow a boolean flag, and
 * variants follow an integer that selects the alternative. The writers and readers of a part use
 * the same field names in the same order, so a change to one side needs its counterpart on the
 * other. Fields that came with a later version are read only after checking the version, which
 * keeps older records loadable.
 */
#include "engine/serialize/asset_definition_json.h"

#include <limits>
#include <type_traits>

#include "engine/model/animation/block_animation_records.h"
#include "engine/types/json_fields.h"

namespace qor::serialize {
namespace {

using namespace types::jsonfields;

// Read at full width first, so that 65536 is reported as out of range instead of being cut to 0 by
// the cast; 65535 still passes.
std::uint16_t readUint16(In& archive, const char* name) {
  const std::uint32_t value = readUint(archive, name);
  if (value > std::numeric_limits<std::uint16_t>::max()) failOutOfRange(name);
  return static_cast<std::uint16_t>(value);
}

// The same check for one byte: 255 passes, while 256 would otherwise become 0.
std::uint8_t readUint8(In& archive, const char* name) {
  const std::uint32_t value = readUint(archive, name);
  if (value > std::numeric_limits<std::uint8_t>::max()) failOutOfRange(name);
  return static_cast<std::uint8_t>(value);
}

// --- maps and lists ----------------------------------------------------------

void writeStrings(Out& archive, const char* name, const std::vector<std::string>& values) {
  writeArray(archive, name, [&] {
    for (const auto& value : values) archive(value);
  });
}

// Document order and repeated strings are kept, and an empty array gives an empty list.
std::vector<std::string> readStrings(In& archive, const char* name) {
  std::vector<std::string> out;
  readArray(archive, name, [&](std::size_t) { out.push_back(readStringElement(archive, name)); });
  return out;
}

// The views are copied into strings, so the output has the same form as that of the vector
// overload.
void writeStrings(Out& archive, const char* name, const assets::AssetTextList& values) {
  writeArray(archive, name, [&] {
    for (const std::string_view value : values) archive(std::string(value));
  });
}

// A map becomes an array of objects with "key" and "value", so the keys are data and never field
// names.
void writeStringMap(Out& archive, const char* name, const assets::AssetTextMap& map) {
  writeArray(archive, name, [&] {
    for (const auto& [key, value] : map) {
      writeElement(archive, [&] {
        writeString(archive, "key", std::string(key));
        writeString(archive, "value", std::string(value));
      });
    }
  });
}

// Of two entries with the same key the first counts.
void readStringMap(In& archive, const char* name, assets::AssetTextMap& texts) {
  std::unordered_map<std::string, std::string> map;
  readArray(archive, name, [&](std::size_t) {
    readElement(archive, name, [&] {
      // Key and value are read in statements of their own because the order in which function
      // arguments are evaluated is not fixed.
      std::string key = readString(archive, "key");
      std::string value = readString(archive, "value");
      map.try_emplace(std::move(key), std::move(value));
    });
  });
  // Assigned only once the whole array is read, so a read that throws leaves `texts` as it was.
  texts = map;
}

// --- colour --------------------------------------------------------------------

void writeRGB(Out& archive, const types::RGBColor& rgb) {
  // The components go straight into the node that is open, without a node or version of their own;
  // a colour and the approximation of a spot colour can therefore share this code.
  writeFloatOrZero(archive, "r", rgb.r);
  writeFloatOrZero(archive, "g", rgb.g);
  writeFloatOrZero(archive, "b", rgb.b);
}

void writeCMYK(Out& archive, const types::CMYKColor& cmyk) {
  writeFloatOrZero(archive, "c", cmyk.c);
  writeFloatOrZero(archive, "m", cmyk.m);
  writeFloatOrZero(archive, "y", cmyk.y);
  writeFloatOrZero(archive, "k", cmyk.k);
}

types::RGBColor readRGB(In& archive) {
  // Expects the caller to have opened the node and read whatever precedes the components.
  types::RGBColor rgb;
  rgb.r = readFloat(archive, "r");
  rgb.g = readFloat(archive, "g");
  rgb.b = readFloat(archive, "b");
  return rgb;
}

types::CMYKColor readCMYK(In& archive) {
  types::CMYKColor cmyk;
  cmyk.c = readFloat(archive, "c");
  cmyk.m = readFloat(archive, "m");
  cmyk.y = readFloat(archive, "y");
  cmyk.k = readFloat(archive, "k");
  return cmyk;
}

void writeColor(Out& archive, const assets::AssetColor& color) {
  writeVersion(archive, 1);
  // The number is the position in the variant, and readColor takes 0 as RGB, 1 as CMYK and 2 as
  // spot. The order of the alternatives in AssetColor is therefore part of the document format.
  writeInt(archive, "type", static_cast<std::int32_t>(color.index()));
  if (const auto* rgb = std::get_if<types::RGBColor>(&color)) {
    writeRGB(archive, *rgb);
  } else if (const auto* cmyk = std::get_if<types::CMYKColor>(&color)) {
    writeCMYK(archive, *cmyk);
  } else {
    // std::get throws for any other alternative, so a further colour kind needs a branch before
    // this one.
    const auto& spot = std::get<assets::AssetSpotColor>(color);
    writeString(archive, "name", spot.name);
    writeString(archive, "externalReference", spot.externalReference);
    // Again a variant position, 0 for RGB and 1 for CMYK. A spot colour with a CMYK approximation
    // has type 2, its two strings, repType 1 and then c, m, y and k, all in one node.
    writeInt(archive, "repType", static_cast<std::int32_t>(spot.representation.index()));
    if (const auto* approximation = std::get_if<types::RGBColor>(&spot.representation)) {
      writeRGB(archive, *approximation);
    } else {
      writeCMYK(archive, std::get<types::CMYKColor>(spot.representation));
    }
  }
}

// An unknown kind, or an unknown approximation of a spot colour, reads as
// RGB 0, 0, 0.
assets::AssetColor readColor(In& archive) {
  (void)readVersion(archive);
  // The version has to be consumed but decides nothing here; the type alone selects the fields to
  // read.
  switch (readInt(archive, "type")) {
    case 0:
      return readRGB(archive);
    case 1:
      return readCMYK(archive);
    case 2: {
      assets::AssetSpotColor spot;
      spot.name = readString(archive, "name");
      spot.externalReference = readString(archive, "externalReference");
      // Kept in a local because both comparisons need it and the field is read once.
      const std::int32_t repType = readInt(archive, "repType");
      if (repType == 0) {
        spot.representation = readRGB(archive);
      } else if (repType == 1) {
        spot.representation = readCMYK(archive);
      }
      return spot;
    }
    // Whatever other fields the unknown kind has stay unread.
    default:
      return types::RGBColor{};
  }
}

// --- typeface --------------------------------------------------------------------

void writeTypeface(Out& archive, const assets::Typeface& typeface) {
  // The typeface and each of its fonts carry separate versions, so either layout can change
  // without the other.
  writeVersion(archive, 1);
  writeString(archive, "name", typeface.name);
  writeArray(archive, "fonts", [&] {
    for (const auto& font : typeface.fonts) {
      writeElement(archive, [&] {
        writeVersion(archive, 1);
        writeString(archive, "uri", font.uri);
        writeString(archive, "subFamily", font.subFamily);
        // Weight and style are written as plain unsigned numbers; the narrower limits are enforced
        // when they are read back.
        writeUint(archive, "weight", font.weight);
        writeUint(archive, "style", font.style);
      });
    }
  });
}

assets::Typeface readTypeface(In& archive) {
  assets::Typeface typeface;
  (void)readVersion(archive);
  typeface.name = readString(archive, "name");
  readArray(archive, "fonts", [&](std::size_t) {
    readElement(archive, "fonts", [&] {
      assets::Font font;
      (void)readVersion(archive);
      font.uri = readString(archive, "uri");
      font.subFamily = readString(archive, "subFamily");
      // A weight above 65535, or a style above 255 in the next line, fails the read instead of
      // giving a wrong font.
      font.weight = readUint16(archive, "weight");
      font.style = readUint8(archive, "style");
      typeface.fonts.push_back(std::move(font));
    });
  });
  return typeface;
}

// --- source set ------------------------------------------------------------------

void writeSourceSet(Out& archive, const std::vector<types::Source>& sources) {
  // The dot is part of one literal field name; there is no "payload" object around it.
  writeArray(archive, "payload.sourceSet", [&] {
    for (const auto& source : sources) {
      writeElement(archive, [&] {
        writeString(archive, "uri", source.uri);
        writeUint(archive, "width", source.width);
        writeUint(archive, "height", source.height);
      });
    }
  });
}

// The order of the sources is kept. An empty array gives an empty list, which the caller still
// stores as a source set that is present.
std::vector<types::Source> readSourceSet(In& archive) {
  std::vector<types::Source> sources;
  readArray(archive, "payload.sourceSet", [&](std::size_t) {
    readElement(archive, "payload.sourceSet", [&] {
      types::Source source;
      source.uri = readString(archive, "uri");
      source.width = readUint(archive, "width");
      source.height = readUint(archive, "height");
      sources.push_back(std::move(source));
    });
  });
  return sources;
}

// --- transform preset ------------------------------------------------------------

// The document codes: 0 fixed aspect ratio, 1 free, 2 fixed size, 3 content.
void writeTransformPreset(Out& archive, const assets::AssetTransformPreset& preset) {
  writeVersion(archive, 1);
  // The codes are spelled out instead of taken from the variant's index as for colours, so
  // reordering the alternatives does not alter the documents.
  if (const auto* fixedRatio = std::get_if<assets::AssetFixedAspectRatio>(&preset)) {
    writeInt(archive, "type", 0);
    writeFloatOrZero(archive, "width", fixedRatio->width);
    writeFloatOrZero(archive, "height", fixedRatio->height);
  } else if (std::holds_alternative<assets::AssetFreeAspectRatio>(preset)) {
    writeInt(archive, "type", 1);
  } else if (const auto* fixedSize = std::get_if<assets::AssetFixedSize>(&preset)) {
    writeInt(archive, "type", 2);
    writeFloatOrZero(archive, "width", fixedSize->width);
    writeFloatOrZero(archive, "height", fixedSize->height);
    // Stored as the enumerator's number, which makes the values of DesignUnit part of the format.
    writeUint(archive, "designUnit", static_cast<std::uint32_t>(fixedSize->designUnit));
  } else {
    // Every alternative not tested above ends up here, so a new one needs its own branch and code
    // first.
    writeInt(archive, "type", 3);
  }
}

// An unknown code reads as a fixed aspect ratio of 0 by 0.
assets::AssetTransformPreset readTransformPreset(In& archive) {
  (void)readVersion(archive);
  // As with colours, the version is consumed without effect and the code decides which fields are
  // expected.
  switch (readInt(archive, "type")) {
    case 0: {
      assets::AssetFixedAspectRatio ratio;
      ratio.width = readFloat(archive, "width");
      ratio.height = readFloat(archive, "height");
      return ratio;
    }
    case 1:
      return assets::AssetFreeAspectRatio{};
    case 2: {
      assets::AssetFixedSize size;
      size.width = readFloat(archive, "width");
      size.height = readFloat(archive, "height");
      size.designUnit = readEnum(archive, "designUnit", types::DesignUnit::Inch);
      return size;
    }
    case 3:
      // This kind and the free one have no fields beyond the code.
      return assets::AssetContentAspectRatio{};
    default:
      return assets::AssetFixedAspectRatio{};
  }
}

}  // namespace

// The record is flat: payload parts, credits, licence and utm values are fields with dotted names
// beside the id. Only the four payload parts are optional.
void saveAssetDefinition(cereal::JSONOutputArchive& archive, const assets::AssetDefinition& asset) {
  const assets::AssetPayload& payload = *asset.payload;
  // The loader decides by this number which fields to ask for, so a field added here needs a
  // higher version and a matching check there.
  writeVersion(archive, kAssetDefinitionRecordVersion);
  writeString(archive, "id", asset.id);
  writeStrings(archive, "groups", asset.groups);
  writeStringMap(archive, "meta", asset.meta);
  // The flag is written in either case and the node only when there is a value. An asset with just
  // a colour has true and "payload.color", then three flags that are false.
  writeBool(archive, "hasPayloadColor", payload.color.has_value());
  if (payload.color) writeNode(archive, "payload.color", [&] { writeColor(archive, *payload.color); });
  writeBool(archive, "hasPayloadTypeface", payload.typeface.has_value());
  if (payload.typeface) writeNode(archive, "payload.typeface", [&] { writeTypeface(archive, *payload.typeface); });
  writeBool(archive, "hasPayloadSourceSet", payload.sourceSet.has_value());
  if (payload.sourceSet) writeSourceSet(archive, *payload.sourceSet);
  writeBool(archive, "hasPayloadTransformPreset", payload.transformPreset.has_value());
  if (payload.transformPreset) {
    writeNode(archive, "payload.transformPreset", [&] { writeTransformPreset(archive, *payload.transformPreset); });
  }
  writeStringMap(archive, "label", asset.label);
  // The same key and value objects as in writeStringMap, except that the value is an array of
  // strings.
  writeArray(archive, "tags", [&] {
    for (const auto& [locale, tags] : asset.tags) {
      writeElement(archive, [&] {
        writeString(archive, "key", std::string(locale));
        writeStrings(archive, "value", tags);
      });
    }
  });
  // These six fields carry no flags and are written even when empty, since the loader reads them
  // unconditionally.
  writeString(archive, "credits.name", asset.credits->name);
  writeString(archive, "credits.url", asset.credits->url);
  writeString(archive, "license.name", asset.license->name);
  writeString(archive, "license.url", asset.license->url);
  writeString(archive, "utm.source", asset.utm->source);
  writeString(archive, "utm.medium", asset.utm->medium);
}

// Fields are assigned as they are read, so an exception midway can leave the asset with a new id
// but its old payload; a caller that catches it should not go on using the asset.
void loadAssetDefinition(cereal::JSONInputArchive& archive, assets::AssetDefinition& asset) {
  // Starting from an empty payload means that parts absent from the record also disappear from an
  // asset that is loaded over.
  assets::AssetPayload payload;
  const std::int16_t version = readVersion(archive);
  asset.id = readString(archive, "id");
  asset.groups = readStrings(archive, "groups");
  readStringMap(archive, "meta", asset.meta);
  if (readBool(archive, "hasPayloadColor")) {
    readNode(archive, "payload.color", [&] { payload.color = readColor(archive); });
  }
  if (readBool(archive, "hasPayloadTypeface")) {
    readNode(archive, "payload.typeface", [&] { payload.typeface = readTypeface(archive); });
  }
  if (readBool(archive, "hasPayloadSourceSet")) payload.sourceSet = readSourceSet(archive);
  // The version is tested first so that a version 1 record, which has no such flag, is never asked
  // for it; its transform preset stays empty.
  if (version >= 2 && readBool(archive, "hasPayloadTransformPreset")) {
    readNode(archive, "payload.transformPreset", [&] { payload.transformPreset = readTransformPreset(archive); });
  }
  readStringMap(archive, "label", asset.label);
  std::unordered_map<std::string, std::vector<std::string>> tagLists;
  readArray(archive, "tags", [&](std::size_t) {
    readElement(archive, "tags", [&] {
      std::string locale = readString(archive, "key");
      std::vector<std::string> tags = readStrings(archive, "value");
      // Of two lists for the same locale the first is kept whole; they are not merged.
      tagLists.try_emplace(std::move(locale), std::move(tags));
    });
  });
  asset.tags = tagLists;
  asset.payload = std::move(payload);
  // Initialisers in braces are evaluated from left to right, so the name is read before the url.
  // Arguments in parentheses would not promise that order, here or in the two lines below.
  asset.credits = assets::AssetResultCredits{readString(archive, "credits.name"), readString(archive, "credits.url")};
  asset.license = assets::AssetResultLicense{readString(archive, "license.name"), readString(archive, "license.url")};
  asset.utm = assets::AssetResultUTM{readString(archive, "utm.source"), readString(archive, "utm.medium")};
}

std::vector<assets::AssetDefinition> loadAssetDefinitions(cereal::JSONInputArchive& archive, const char* name) {
  std::vector<assets::AssetDefinition> definitions;
  readNode(archive, name, [&] {
    // The size is taken on entering the array, before its first element. All definitions then
    // exist with default values and are filled in place, and an empty array gives an empty result.
    definitions.resize(loadArraySize(archive));
    for (auto& definition : definitions) {
      // An exception from one definition ends the whole load, and nothing is returned.
      readElement(archive, name, [&] { loadAssetDefinition(archive, definition); });
    }
  });
  return definitions;
}

// Only the current field names are written; the older name of the image address is known to the
// loader alone.
void saveImageAsset(cereal::JSONOutputArchive& archive, const assets::ImageAsset& image) {
  writeVersion(archive, kImageAssetRecordVersion);
  writeString(archive, "id", image.id);
  writeString(archive, "imageFileURI", image.imageFileURI);
  writeString(archive, "thumbPath", image.thumbPath);
  writeInt(archive, "width", image.width);
  writeInt(archive, "height", image.height);
}

void loadImageAsset(cereal::JSONInputArchive& archive, assets::ImageAsset& image) {
  const std::int16_t version = readVersion(archive);
  image.id = readString(archive, "id");
  // Records before version 2 hold the same value under "imageUri". A version 1 record is thus read
  // by its old name and gets the new one when it is saved again.
  image.imageFileURI = readString(archive, version < 2 ? "imageUri" : "imageFileURI");
  image.thumbPath = readString(archive, "thumbPath");
  image.width = readInt(archive, "width");
  image.height = readInt(archive, "height");
}

void saveTextAnimationProps(cereal::JSONOutputArchive& archive, const animation::TextAnimationProps& props) {
  writeVersion(archive, kTextAnimationRecordVersion);
  // The enumerator's number is stored, so renumbering the writing styles would change what
  // existing records mean.
  writeUint(archive, "writingStyle", static_cast<std::uint32_t>(props.writingStyle));
  writeFloatOrZero(archive, "overlap", props.overlap);
}

}  // namespace qor::serialize
