// The document form of text and caption blocks: the block object with its
// style runs and paragraph overrides, each a versioned record. Loaded
// values are checked: run bounds are clamped into the text and ordered,
// font sizes must be positive and finite, list levels stay in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <cereal/archives/json.hpp>
#include <glm/vec3.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

constexpr int kRunVersion = 6;
constexpr int kParagraphVersion = 3;
constexpr std::int32_t kMaxIndentLevel = 8;

template <typename T, typename F>
void writeOptional(Out& archive, const char* name, const std::optional<T>& value, F&& writeData) {
  writeNode(archive, name, [&] {
    writeBool(archive, "nullopt", !value.has_value());
    if (value) writeData(*value);
  });
}

template <typename T, typename F>
std::optional<T> readOptional(In& archive, const char* name, F&& readData) {
  std::optional<T> result;
  readNode(archive, name, [&] {
    if (!readBool(archive, "nullopt")) result = readData();
  });
  return result;
}

void writeColorOptional(Out& archive, const char* name, const std::optional<types::Color>& color) {
  writeOptional(archive, name, color, [&](const types::Color& value) { writeObject(archive, "data", value); });
}

std::optional<types::Color> readColorOptional(In& archive, const char* name) {
  return readOptional<types::Color>(archive, name, [&] {
    types::Color value;
    readObject(archive, "data", value);
    return value;
  });
}

void writeVec3(Out& archive, const char* name, const glm::vec3& value) {
  writeNode(archive, name, [&] {
    writeVersion(archive, 1);
    writeFloat(archive, "x", value.x);
    writeFloat(archive, "y", value.y);
    writeFloat(archive, "z", value.z);
  });
}

glm::vec3 readVec3(In& archive, const char* name) {
  glm::vec3 value{};
  readNode(archive, name, [&] {
    readVersion(archive);
    value = {readFloat(archive, "x"), readFloat(archive, "y"), readFloat(archive, "z")};
  });
  return value;
}

bool isUsableFontSize(float size) { return std::isfinite(size) && size > 0.0f; }

void writeRun(Out& archive, const TextRunProps& run) {
  writeVersion(archive, kRunVersion);
  writeColorOptional(archive, "color", run.color);
  writeOptional(archive, "font", run.font, [&](const std::string& font) { writeString(archive, "data", font); });
  writeString(archive, "typeface", run.typeface);
  writeString(archive, "externalReference", run.externalReference);
  writeOptional(archive, "fontSize", run.fontSize, [&](float size) { writeFloat(archive, "data", size); });
  writeUint(archive, "textCase", static_cast<std::uint32_t>(run.textCase));
  writeUint(archive, "textDecorationLine", run.textDecorationLine);
  writeUint(archive, "textDecorationStyle", run.textDecorationStyle);
  writeColorOptional(archive, "textDecorationUnderlineColor", run.textDecorationUnderlineColor);
  writeFloat(archive, "textDecorationThickness", run.textDecorationThickness);
  writeBool(archive, "textDecorationSkipInk", run.textDecorationSkipInk);
  writeFloat(archive, "textDecorationUnderlineOffset", run.textDecorationUnderlineOffset);
  writeFloat(archive, "kerning", run.kerning);
  writeInt(archive, "runStart", run.runStart);
  writeInt(archive, "runEnd", run.runEnd);
}

TextRunProps readRun(In& archive) {
  TextRunProps run;
  readVersion(archive);
  run.color = readColorOptional(archive, "color");
  run.font = readOptional<std::string>(archive, "font", [&] { return readString(archive, "data"); });
  run.typeface = readString(archive, "typeface");
  run.externalReference = readString(archive, "externalReference");
  run.fontSize = readOptional<float>(archive, "fontSize", [&] { return readFloat(archive, "data"); });
  if (run.fontSize && !isUsableFontSize(*run.fontSize)) run.fontSize.reset();
  run.textCase = readEnum(archive, "textCase", text::TextCase::Titlecase);
  run.textDecorationLine = static_cast<std::uint8_t>(readEnumNumber(archive, "textDecorationLine", 7));
  run.textDecorationStyle = static_cast<std::uint8_t>(readEnumNumber(archive, "textDecorationStyle", 255));
  run.textDecorationUnderlineColor = readColorOptional(archive, "textDecorationUnderlineColor");
  run.textDecorationThickness = readFloat(archive, "textDecorationThickness");
  run.textDecorationSkipInk = readBool(archive, "textDecorationSkipInk");
  run.textDecorationUnderlineOffset = readFloat(archive, "textDecorationUnderlineOffset");
  run.kerning = readFloat(archive, "kerning");
  run.runStart = readInt(archive, "runStart");
  run.runEnd = readInt(archive, "runEnd");
  return run;
}

void writeParagraph(Out& archive, const TextParagraphProps& paragraph) {
  writeVersion(archive, kParagraphVersion);
  writeInt(archive, "paragraphIndex", paragraph.paragraphIndex);
  writeUint(archive, "listStyle", static_cast<std::uint32_t>(paragraph.listStyle));
  writeInt(archive, "indentLevel", paragraph.indentLevel);
  writeOptional(archive, "horizontalAlignment", paragraph.horizontalAlignment,
                [&](types::HorizontalTextAlignment value) { writeUint(archive, "data", static_cast<std::uint32_t>(value)); });
  writeOptional(archive, "lineHeight", paragraph.lineHeight, [&](float value) { writeFloat(archive, "data", value); });
}

TextParagraphProps readParagraph(In& archive) {
  TextParagraphProps paragraph;
  readVersion(archive);
  paragraph.paragraphIndex = std::max(readInt(archive, "paragraphIndex"), 0);
  paragraph.listStyle = readEnum(archive, "listStyle", text::ListStyle::Ordered);
  paragraph.indentLevel = std::clamp(readInt(archive, "indentLevel"), 0, kMaxIndentLevel);
  paragraph.horizontalAlignment = readOptional<types::HorizontalTextAlignment>(archive, "horizontalAlignment", [&] {
    return readEnum(archive, "data", types::HorizontalTextAlignment::Auto);
  });
  paragraph.lineHeight = readOptional<float>(archive, "lineHeight", [&] { return readFloat(archive, "data"); });
  return paragraph;
}

// Run bounds clamped into the text and ordered; runs left empty are dropped.
void clampRuns(Text& text) {
  const auto length = static_cast<std::int32_t>(text.text.size());
  std::vector<TextRunProps> kept;
  for (TextRunProps run : text.textRuns) {
    run.runStart = std::clamp(run.runStart, 0, length);
    run.runEnd = std::clamp(run.runEnd, 0, length);
    if (run.runEnd < run.runStart) std::swap(run.runStart, run.runEnd);
    if (run.runEnd > run.runStart) kept.push_back(std::move(run));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const TextRunProps& a, const TextRunProps& b) { return a.runStart < b.runStart; });
  text.textRuns = std::move(kept);
}

}  // namespace

void TextBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity block) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const Text& text = reg.get<Text>(block);
  const auto& fill = reg.get<types::FillColor>(block);
  const auto& background = reg.get<types::BackgroundColor>(block);
  writeVersion(archive, kTextBlockDocumentVersion);
  writeString(archive, "text", text.text);
  writeString(archive, "fontFileUri", text.fontFileUri);
  writeString(archive, "typeface", text.typeface);
  writeString(archive, "externalReference", "");
  writeFloat(archive, "opacity", reg.get<types::Opacity>(block).value);
  writeFloat(archive, "fontSize", text.fontSize);
  writeObject(archive, "color", fill.value);
  writeBool(archive, "colorEnabled", fill.enabled);
  writeObject(archive, "backgroundColor", background.color);
  writeBool(archive, "backgroundColorEnabled", background.enabled);
  writeFloat(archive, "backgroundColorPaddingLeft", background.paddingLeft);
  writeFloat(archive, "backgroundColorPaddingTop", background.paddingTop);
  writeFloat(archive, "backgroundColorPaddingRight", background.paddingRight);
  writeFloat(archive, "backgroundColorPaddingBottom", background.paddingBottom);
  writeFloat(archive, "backgroundColorCornerRadius", background.cornerRadius);
  const auto alignment = static_cast<std::uint32_t>(text.horizontalAlignment);
  writeUint(archive, "alignment", text.horizontalAlignment == types::HorizontalTextAlignment::Auto ? 0 : alignment);
  writeUint(archive, "horizontalAlignment", alignment);
  writeUint(archive, "verticalAlignment", static_cast<std::uint32_t>(text.verticalAlignment));
  writeFloat(archive, "lineHeight", text.lineHeight);
  writeFloat(archive, "letterSpacing", text.letterSpacing);
  writeFloat(archive, "paragraphSpacing", text.paragraphSpacing);
  writeArray(archive, "textRuns", [&] {
    for (const auto& run : text.textRuns) writeElement(archive, [&] { writeRun(archive, run); });
  });
  writeBool(archive, "hideLinesOutsideOfFrame", text.clipLinesOutsideOfFrame);
  writeBool(archive, "clipLinesOutsideOfFrame", text.clipLinesOutsideOfFrame);
  writeBool(archive, "automaticFontSizeEnabled", text.automaticFontSizeEnabled);
  writeFloat(archive, "minAutomaticFontSize", text.minAutomaticFontSize);
  writeFloat(archive, "maxAutomaticFontSize", text.maxAutomaticFontSize);
  writeBool(archive, "useLigatures", text.useLigatures);
  writeBool(archive, "useKerning", text.useKerning);
  writeBool(archive, "useContextualLigatures", text.useContextualLigatures);
  writeBool(archive, "useDiscretionaryLigatures", text.useDiscretionaryLigatures);
  writeArray(archive, "paragraphOverrides", [&] {
    for (const auto& paragraph : text.paragraphOverrides) {
      writeElement(archive, [&] { writeParagraph(archive, paragraph); });
    }
  });
  writeBool(archive, "has_caption", reg.allOf<Caption>(block));
  const auto* frame = reg.tryGet<DesignBlockFrame>(block);
  writeBool(archive, "hasLayoutReferenceFrame", frame != nullptr);
  writeVec3(archive, "layoutReferenceOrigin", frame != nullptr ? frame->origin : glm::vec3(0.0f));
  writeVec3(archive, "layoutReferenceDimensions", frame != nullptr ? frame->dimensions : glm::vec3(0.0f));
  writeObject(archive, "stroke", reg.get<types::Stroke>(block));
  writeBool(archive, "baselinePathSet", text.baselinePath.has_value());
  writeString(archive, "baselinePath", text.baselinePath.value_or(""));
  writeFloat(archive, "baselinePathOffset", text.pathOffset);
  writeBool(archive, "baselinePathFlipped", text.pathFlipped);
  writeString(archive, "baselinePathExternalRef", text.pathExternalRef);
}

// Reads the current form; every value is read before the block changes, so
// a document that fails to read leaves the block as it was.
void TextBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity block) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  Text text = reg.allOf<Text>(block) ? reg.get<Text>(block) : Text{};
  types::FillColor fill = reg.allOf<types::FillColor>(block) ? reg.get<types::FillColor>(block) : types::FillColor{};
  types::BackgroundColor background =
      reg.allOf<types::BackgroundColor>(block) ? reg.get<types::BackgroundColor>(block) : types::BackgroundColor{};
  types::Stroke stroke = reg.allOf<types::Stroke>(block) ? reg.get<types::Stroke>(block) : types::Stroke{};

  const std::int16_t version = readVersion(archive);
  text.text = readString(archive, "text");
  text.fontFileUri = readString(archive, "fontFileUri");
  text.typeface = readString(archive, "typeface");
  text.externalReference = readString(archive, "externalReference");
  const float opacity = readFloat(archive, "opacity");
  const float fontSize = readFloat(archive, "fontSize");
  if (isUsableFontSize(fontSize)) text.fontSize = fontSize;
  readObject(archive, "color", fill.value);
  fill.enabled = readBool(archive, "colorEnabled");
  readObject(archive, "backgroundColor", background.color);
  background.enabled = readBool(archive, "backgroundColorEnabled");
  background.paddingLeft = readFloat(archive, "backgroundColorPaddingLeft");
  background.paddingTop = readFloat(archive, "backgroundColorPaddingTop");
  background.paddingRight = readFloat(archive, "backgroundColorPaddingRight");
  background.paddingBottom = readFloat(archive, "backgroundColorPaddingBottom");
  background.cornerRadius = readFloat(archive, "backgroundColorCornerRadius");
  text.horizontalAlignment = readEnum(archive, "horizontalAlignment", types::HorizontalTextAlignment::Auto);
  text.verticalAlignment = readEnum(archive, "verticalAlignment", types::VerticalTextAlignment::Center);
  text.lineHeight = readFloat(archive, "lineHeight");
  text.letterSpacing = readFloat(archive, "letterSpacing");
  text.paragraphSpacing = readFloat(archive, "paragraphSpacing");
  text.textRuns.clear();
  readArray(archive, "textRuns", [&](std::size_t) {
    readElement(archive, "textRuns", [&] { text.textRuns.push_back(readRun(archive)); });
  });
  clampRuns(text);
  text.clipLinesOutsideOfFrame = readBool(archive, "clipLinesOutsideOfFrame");
  text.automaticFontSizeEnabled = readBool(archive, "automaticFontSizeEnabled");
  text.minAutomaticFontSize = readFloat(archive, "minAutomaticFontSize");
  text.maxAutomaticFontSize = readFloat(archive, "maxAutomaticFontSize");
  text.useLigatures = readBool(archive, "useLigatures");
  text.useKerning = readBool(archive, "useKerning");
  text.useContextualLigatures = readBool(archive, "useContextualLigatures");
  text.useDiscretionaryLigatures = readBool(archive, "useDiscretionaryLigatures");
  text.paragraphOverrides.clear();
  readArray(archive, "paragraphOverrides", [&](std::size_t) {
    readElement(archive, "paragraphOverrides", [&] { text.paragraphOverrides.push_back(readParagraph(archive)); });
  });
  readBool(archive, "has_caption");
  const bool hasFrame = readBool(archive, "hasLayoutReferenceFrame");
  const glm::vec3 origin = readVec3(archive, "layoutReferenceOrigin");
  const glm::vec3 dimensions = readVec3(archive, "layoutReferenceDimensions");
  readObject(archive, "stroke", stroke);
  const bool pathSet = readBool(archive, "baselinePathSet");
  const std::string path = readString(archive, "baselinePath");
  text.baselinePath = pathSet ? std::optional<std::string>(path) : std::nullopt;
  text.pathOffset = readFloat(archive, "baselinePathOffset");
  text.pathFlipped = readBool(archive, "baselinePathFlipped");
  text.pathExternalRef = readString(archive, "baselinePathExternalRef");

  reg.emplaceOrReplace<std::int16_t>(block, version);
  reg.emplaceOrReplace<Text>(block, std::move(text));
  reg.emplaceOrReplace<types::FillColor>(block, fill);
  reg.emplaceOrReplace<types::BackgroundColor>(block, background);
  reg.emplaceOrReplace<types::Opacity>(block, types::Opacity{opacity});
  reg.emplaceOrReplace<types::Stroke>(block, std::move(stroke));
  if (hasFrame) reg.emplaceOrReplace<DesignBlockFrame>(block, DesignBlockFrame{origin, dimensions});
}

}  // namespace qor::designblocks
