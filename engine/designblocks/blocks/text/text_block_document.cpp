// The document form of text and caption blocks: the block object with its
// style runs and paragraph overrides, each a versioned record. Loaded
// values are checked: run bounds are made to fit the text (text_run_bounds.h),
// font sizes must be positive and finite, list levels stay in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <cereal/archives/json.hpp>
#include <glm/vec3.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_run_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/types/json_member_seek.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

// Each run and each paragraph override carries its own version number, separate from
// kTextBlockDocumentVersion. A new run member needs this number raised and a matching version
// check in readRun, or runs saved earlier would be asked for a key they do not hold.
constexpr int kRunVersion = 6;
constexpr int kParagraphVersion = 3;
// Deepest list level a loaded paragraph can have. readParagraph clamps to it, so a stored level of
// 12 loads as 8 and a stored -3 as 0. The writer stores the level as it stands.
constexpr std::int32_t kMaxIndentLevel = 8;

// An optional becomes a nested object with a "nullopt" flag, and writeData runs just when there is
// a value. The callers here store that value under "data", so a run's font size of 12 gives a node
// with nullopt false and data 12, while an unset one holds the flag alone.
template <typename T, typename F>
void writeOptional(Out& archive, const char* name, const std::optional<T>& value, F&& writeData) {
  writeNode(archive, name, [&] {
    writeBool(archive, "nullopt", !value.has_value());
    if (value) writeData(*value);
  });
}

// Mirror of writeOptional. With the flag true, readData is not called and the result stays empty,
// which matters because the writer leaves "data" out in that case. The callback has to read the
// same "data" key its writing counterpart used.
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

// The vector gets its own version record ahead of its coordinates, so readVec3 has to consume that
// record before it reads x.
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
    // The braced list makes the three reads run from left to right, which C++ guarantees for
    // braces but not for function arguments. Reading through a call with three arguments could
    // take the members in another order than they were written.
    value = {readFloat(archive, "x"), readFloat(archive, "y"), readFloat(archive, "z")};
  });
  return value;
}

// Rejects zero, negative sizes, NaN and infinity. The two callers react differently: a block with
// an unusable size keeps the size it had, while a run drops its override and so has no size of its
// own.
bool isUsableFontSize(float size) { return std::isfinite(size) && size > 0.0f; }

// Writes the members in the order readRun takes them for the current run version. Keep both
// sequences in step when adding or moving a member.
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
  // The bounds are offsets into the block's text and are written as they stand. They are fitted to
  // the text on load, by clampTextRuns in deserialize.
  writeInt(archive, "runStart", run.runStart);
  writeInt(archive, "runEnd", run.runEnd);
}

// Reads a run of any version: keys a version does not have get their
// defaults; in version 1 "font" held the legacy font reference.
TextRunProps readRun(In& archive) {
  TextRunProps run;
  const std::int16_t v = readVersion(archive);
  run.color = readColorOptional(archive, "color");
  // From version 4 on in the order the writer writes them.
  if (v >= 4) {
    run.font = readOptional<std::string>(archive, "font", [&] { return readString(archive, "data"); });
    run.typeface = readString(archive, "typeface");
    run.externalReference = readString(archive, "externalReference");
  }
  run.fontSize = readOptional<float>(archive, "fontSize", [&] { return readFloat(archive, "data"); });
  // An unusable size clears the override instead of rejecting the document, so a run stored with
  // size 0 or -4 loads without a font size of its own.
  if (run.fontSize && !isUsableFontSize(*run.fontSize)) run.fontSize.reset();
  // The version checks leave a member that the run's version lacks at the value TextRunProps
  // starts with. A version 3 run, for instance, brings a text case but no decoration and no
  // kerning.
  if (v >= 3) run.textCase = readEnum(archive, "textCase", text::TextCase::Titlecase);
  if (v >= 5) {
    run.textDecorationLine = static_cast<std::uint8_t>(readEnumNumber(archive, "textDecorationLine", 7));
    run.textDecorationStyle = static_cast<std::uint8_t>(readEnumNumber(archive, "textDecorationStyle", 255));
    run.textDecorationUnderlineColor = readColorOptional(archive, "textDecorationUnderlineColor");
    run.textDecorationThickness = readFloat(archive, "textDecorationThickness");
    run.textDecorationSkipInk = readBool(archive, "textDecorationSkipInk");
    run.textDecorationUnderlineOffset = readFloat(archive, "textDecorationUnderlineOffset");
  }
  if (v >= 6) run.kerning = readFloat(archive, "kerning");
  // Taken unchecked, since this function does not know the text's length. The caller must pass the
  // finished list through clampTextRuns before the runs are used.
  run.runStart = readInt(archive, "runStart");
  run.runEnd = readInt(archive, "runEnd");
  // Runs up to version 3 have their font members read here, after the bounds. In version 1 a set
  // "font" moves into externalReference and font becomes a present but empty string, so the run
  // still counts as having a font of its own. With "font" unset both stay as they were, and the
  // run asks for no lookup.
  if (v <= 1) {
    if (auto legacy = readOptional<std::string>(archive, "font", [&] { return readString(archive, "data"); })) {
      run.externalReference = std::move(*legacy);
      run.font = std::string();
    }
  } else if (v <= 3) {
    // Versions 2 and 3 already keep the font and the legacy reference apart, so both are taken
    // over directly.
    run.font = readOptional<std::string>(archive, "font", [&] { return readString(archive, "data"); });
    run.externalReference = readString(archive, "externalReference");
  }
  return run;
}

void writeParagraph(Out& archive, const TextParagraphProps& paragraph) {
  writeVersion(archive, kParagraphVersion);
  writeInt(archive, "paragraphIndex", paragraph.paragraphIndex);
  writeUint(archive, "listStyle", static_cast<std::uint32_t>(paragraph.listStyle));
  writeInt(archive, "indentLevel", paragraph.indentLevel);
  // An unset alignment and a set value of Auto are different states, and the optional form keeps
  // them apart through its flag.
  writeOptional(archive, "horizontalAlignment", paragraph.horizontalAlignment,
                [&](types::HorizontalTextAlignment value) { writeUint(archive, "data", static_cast<std::uint32_t>(value)); });
  writeOptional(archive, "lineHeight", paragraph.lineHeight, [&](float value) { writeFloat(archive, "data", value); });
}

TextParagraphProps readParagraph(In& archive) {
  TextParagraphProps paragraph;
  const std::int16_t v = readVersion(archive);
  // A negative index is raised to 0, so an override stored for paragraph -1 applies to the first
  // index instead of being dropped.
  paragraph.paragraphIndex = std::max(readInt(archive, "paragraphIndex"), 0);
  paragraph.listStyle = readEnum(archive, "listStyle", text::ListStyle::Ordered);
  paragraph.indentLevel = std::clamp(readInt(archive, "indentLevel"), 0, kMaxIndentLevel);
  // Alignment came with paragraph version 2 and line height with version 3. A version 2 record
  // therefore brings an alignment and leaves the line height at its initial value.
  if (v >= 2) {
    paragraph.horizontalAlignment = readOptional<types::HorizontalTextAlignment>(archive, "horizontalAlignment", [&] {
      return readEnum(archive, "data", types::HorizontalTextAlignment::Auto);
    });
  }
  if (v >= 3) paragraph.lineHeight = readOptional<float>(archive, "lineHeight", [&] { return readFloat(archive, "data"); });
  return paragraph;
}

// Font references: a legacy reference until version 11, a font file and a
// reference until 19, a font file and a typeface since 20. True when the
// block's font must be looked up among the legacy fonts.
bool readFontReferences(In& archive, std::int16_t v, Text& text) {
  // The result covers the block's own font alone. The caller extends it with the references found
  // in the runs, which are read later.
  bool needsFontLookup = false;
  // Up to version 11 the single "font" string is the reference, and the lookup is asked for even
  // when that string is empty. From version 12 to 19 either of the two strings being non-empty is
  // enough.
  if (v <= 11) {
    text.externalReference = readString(archive, "font");
    needsFontLookup = true;
  } else if (v <= 19) {
    text.fontFileUri = readString(archive, "fontFileUri");
    text.externalReference = readString(archive, "externalReference");
    needsFontLookup = !text.externalReference.empty() || !text.fontFileUri.empty();
  } else {
    text.fontFileUri = readString(archive, "fontFileUri");
    text.typeface = readString(archive, "typeface");
    // The writer stores this key as an empty string, so from version 20 on its value is passed
    // over and the typeface takes its place.
    passMember(archive, "externalReference");
  }
  // Of the documents that bring a font file URI, this concerns versions 12 to 14. One font's file
  // ending changes from ttf to otf. The search takes the last occurrence and replaces just the
  // file name, so a leading path such as "fonts/" and anything after the name survive.
  if (v <= 14 && !text.fontFileUri.empty()) {
    constexpr std::string_view kOld = "velmar_font_kumar_one_outline.ttf";
    if (const auto at = text.fontFileUri.rfind(kOld); at != std::string::npos) {
      text.fontFileUri.replace(at, kOld.size(), "velmar_font_kumar_one_outline.otf");
    }
  }
  return needsFontLookup;
}

// These five keys exist from version 21 on, and the caller checks that. For older documents the
// padding and corner radius already in the background copy remain.
void readBackgroundPadding(In& archive, types::BackgroundColor& background) {
  background.paddingLeft = readFloat(archive, "backgroundColorPaddingLeft");
  background.paddingTop = readFloat(archive, "backgroundColorPaddingTop");
  background.paddingRight = readFloat(archive, "backgroundColorPaddingRight");
  background.paddingBottom = readFloat(archive, "backgroundColorPaddingBottom");
  background.cornerRadius = readFloat(archive, "backgroundColorCornerRadius");
}

// Whether lines outside the frame are clipped, the automatic font size and
// the font features, with the defaults of versions that lack them.
void readFrameAndFontOptions(In& archive, std::int16_t v, Text& text) {
  // Three cases: from version 17 on the clip key counts and the hide key is passed over; versions
  // 8 to 12 have the value under the hide key; versions 13 to 16 and those before 8 get false. A
  // version 15 document thus loads without clipping whatever it holds.
  if (v >= 17) {
    passMember(archive, "hideLinesOutsideOfFrame");
    text.clipLinesOutsideOfFrame = readBool(archive, "clipLinesOutsideOfFrame");
  } else if (v >= 8 && v <= 12) {
    text.clipLinesOutsideOfFrame = readBool(archive, "hideLinesOutsideOfFrame");
  } else {
    text.clipLinesOutsideOfFrame = false;
  }
  if (v >= 18) {
    text.automaticFontSizeEnabled = readBool(archive, "automaticFontSizeEnabled");
    text.minAutomaticFontSize = readFloat(archive, "minAutomaticFontSize");
    text.maxAutomaticFontSize = readFloat(archive, "maxAutomaticFontSize");
  } else {
    text.automaticFontSizeEnabled = false;
    text.minAutomaticFontSize = -1.0f;
    text.maxAutomaticFontSize = -1.0f;
  }
  // The conditional skips the read entirely for older versions, so the missing key is never asked
  // for.
  text.useLigatures = v >= 24 ? readBool(archive, "useLigatures") : true;
  // Versions 24 and 25 know useLigatures but not these three switches. A version 24 document with
  // ligatures off still loads with contextual ligatures on.
  if (v >= 26) {
    text.useKerning = readBool(archive, "useKerning");
    text.useContextualLigatures = readBool(archive, "useContextualLigatures");
    text.useDiscretionaryLigatures = readBool(archive, "useDiscretionaryLigatures");
  } else {
    text.useKerning = true;
    text.useContextualLigatures = true;
    text.useDiscretionaryLigatures = false;
  }
}

// The path the baseline follows, from version 27 on; none before.
void readBaselinePath(In& archive, std::int16_t v, Text& text) {
  if (v >= 27) {
    // The flag and the string are both read in all cases because the writer stores both even
    // without a path. The flag decides: set with an empty string gives a present but empty path,
    // while unset gives none.
    const bool pathSet = readBool(archive, "baselinePathSet");
    const std::string path = readString(archive, "baselinePath");
    text.baselinePath = pathSet ? std::optional<std::string>(path) : std::nullopt;
    text.pathOffset = readFloat(archive, "baselinePathOffset");
    text.pathFlipped = readBool(archive, "baselinePathFlipped");
    text.pathExternalRef = readString(archive, "baselinePathExternalRef");
  } else {
    text.baselinePath.reset();
    text.pathOffset = 0.0f;
    text.pathFlipped = false;
    text.pathExternalRef.clear();
  }
}

}  // namespace

// Needs Text, FillColor, BackgroundColor, Opacity and Stroke on the block, since they are fetched
// with get; the layout frame may be absent. The members go out in the order deserialize reads them
// for the current version, so a change to one sequence needs the same change in the other.
void TextBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity block) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const Text& text = reg.get<Text>(block);
  const auto& fill = std::as_const(reg).get<types::FillColor>(block);
  const auto& background = std::as_const(reg).get<types::BackgroundColor>(block);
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
  // The older "alignment" key never carries Auto: 0 is written in its place, and the true value
  // goes under "horizontalAlignment". Reading from version 23 on ignores this key and takes the
  // second one.
  writeUint(archive, "alignment", text.horizontalAlignment == types::HorizontalTextAlignment::Auto ? 0 : alignment);
  writeUint(archive, "horizontalAlignment", alignment);
  writeUint(archive, "verticalAlignment", static_cast<std::uint32_t>(text.verticalAlignment));
  writeFloat(archive, "lineHeight", text.lineHeight);
  writeFloat(archive, "letterSpacing", text.letterSpacing);
  writeFloat(archive, "paragraphSpacing", text.paragraphSpacing);
  writeArray(archive, "textRuns", [&] {
    for (const auto& run : text.textRuns) writeElement(archive, [&] { writeRun(archive, run); });
  });
  // The same value goes under both keys. Readers of version 17 and later use the clip key, and the
  // hide key is the one versions 8 to 12 were read from.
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
  // A frame laid out beyond the float range (a size in percent of a
  // parent that large) is written as none: the load lays the text out anew.
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  const auto finite = [](const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  // JSON has no number form for infinity or NaN. Setting the pointer to null joins this case with
  // that of a block without a frame, so the three writes below need one test each.
  if (frame != nullptr && (!finite(frame->origin) || !finite(frame->dimensions))) frame = nullptr;
  // The two vectors are written as zeros when there is no frame, because the reader takes them
  // whatever the flag says.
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

// Reads every version of the form (keys a version lacks get the defaults
// that version implies); every value is read before the block changes, so a
// document that fails to read leaves the block as it was. Documents before
// version 20 name legacy fonts: the block is marked for their lookup.
void TextBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity block) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  // Works on copies of the block's current components, or on default ones for a block that lacks
  // them. A value that is not assigned below, such as an unusable font size, therefore keeps what
  // the block had.
  Text text = reg.allOf<Text>(block) ? reg.get<Text>(block) : Text{};
  types::FillColor fill = reg.allOf<types::FillColor>(block) ? reg.get<types::FillColor>(block) : types::FillColor{};
  types::BackgroundColor background =
      reg.allOf<types::BackgroundColor>(block) ? reg.get<types::BackgroundColor>(block) : types::BackgroundColor{};
  types::Stroke stroke = reg.allOf<types::Stroke>(block) ? reg.get<types::Stroke>(block) : types::Stroke{};

  // In the order the writer writes the members.
  const std::int16_t v = readVersion(archive);
  text.text = readString(archive, "text");
  // The limit is compared with the length in bytes, as size() counts them. Without the main
  // entities service there are no settings to ask and the check is skipped. The exception leaves
  // before any component is written.
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    if (auto refused = settings::checkTextLength(settings::getSettings(main->registry), text.text.size())) {
      throw types::JsonFormError(std::move(*refused));
    }
  }
  bool needsFontLookup = readFontReferences(archive, v, text);
  const float opacity = v >= 13 ? readFloat(archive, "opacity") : 1.0f;
  const float fontSize = readFloat(archive, "fontSize");
  // A stored size of 0 does not fail the load; the copy's current size simply stays.
  if (isUsableFontSize(fontSize)) text.fontSize = fontSize;
  readObject(archive, "color", fill.value);
  fill.enabled = v >= 9 ? readBool(archive, "colorEnabled") : true;
  readObject(archive, "backgroundColor", background.color);
  background.enabled = v >= 9 ? readBool(archive, "backgroundColorEnabled") : true;
  if (v >= 21) readBackgroundPadding(archive, background);
  // From version 23 on two alignment keys are present and the older one may hold 0 where the text
  // is set to Auto, so it is passed over. Earlier versions have just "alignment".
  if (v >= 23) passMember(archive, "alignment");
  text.horizontalAlignment = readEnum(archive, v < 23 ? "alignment" : "horizontalAlignment",
                                      types::HorizontalTextAlignment::Auto);
  text.verticalAlignment =
      v >= 3 ? readEnum(archive, "verticalAlignment", types::VerticalTextAlignment::Center) : types::VerticalTextAlignment::Top;
  text.lineHeight = readFloat(archive, "lineHeight");
  text.letterSpacing = readFloat(archive, "letterSpacing");
  text.paragraphSpacing = v >= 19 ? readFloat(archive, "paragraphSpacing") : 0.0f;
  std::optional<editor::NeedsLegacyFlip> flip;
  // The flip flags belong to documents up to version 9. Leaving the optional empty for later ones
  // means no NeedsLegacyFlip component is written at the end.
  if (v <= 9) flip = editor::NeedsLegacyFlip{readBool(archive, "flipX"), readBool(archive, "flipY")};
  if (v >= 6) {
    // The copy may hold the block's present runs, and the loop appends. Without the clear, loading
    // over an existing block would add the document's runs to the old ones.
    text.textRuns.clear();
    readArray(archive, "textRuns", [&](std::size_t) {
      readElement(archive, "textRuns", [&] { text.textRuns.push_back(readRun(archive)); });
    });
  }
  // Has to follow the reading of both the text and the runs. The bound is the byte length, so run
  // offsets count bytes of the stored string, not visible characters.
  clampTextRuns(text.textRuns, static_cast<std::int32_t>(text.text.size()));
  // One run with a reference is enough to mark the whole block. A version 18 block with no font
  // strings of its own is still marked if any of its runs names a legacy font.
  if (v <= 19) {
    for (const TextRunProps& run : text.textRuns) needsFontLookup = needsFontLookup || !run.externalReference.empty();
  }
  readFrameAndFontOptions(archive, v, text);
  if (v >= 25) {
    text.paragraphOverrides.clear();
    readArray(archive, "paragraphOverrides", [&](std::size_t) {
      readElement(archive, "paragraphOverrides", [&] { text.paragraphOverrides.push_back(readParagraph(archive)); });
    });
  }
  // The value is read to get past the key and then dropped; this function does not add or remove
  // the Caption component.
  if (v >= 22) readBool(archive, "has_caption");
  CommonDesignBlockProps common =
      reg.allOf<CommonDesignBlockProps>(block) ? reg.get<CommonDesignBlockProps>(block) : CommonDesignBlockProps{};
  if (v >= 4 && v <= 8) common.exportable = readBool(archive, "exportable");
  if (v >= 5 && v <= 8) common.alwaysOnTop = readBool(archive, "alwaysOnTop");
  bool hasFrame = false;
  glm::vec3 origin(0.0f), dimensions(0.0f);
  // All three members are taken even when the flag is false, matching the zeros the writer stores
  // then. The values count only if the flag is true.
  if (v >= 11) {
    hasFrame = readBool(archive, "hasLayoutReferenceFrame");
    origin = readVec3(archive, "layoutReferenceOrigin");
    dimensions = readVec3(archive, "layoutReferenceDimensions");
  }
  if (v >= 14) readObject(archive, "stroke", stroke);
  readBaselinePath(archive, v, text);

  // From here on the block changes; reads that can throw lie above this line and must stay there.
  // The document's version is kept on the block as a bare std::int16_t component, so storing any
  // other value of that type on the same block would overwrite it.
  reg.emplaceOrReplace<std::int16_t>(block, v);
  reg.emplaceOrReplace<Text>(block, std::move(text));
  reg.emplaceOrReplace<types::FillColor>(block, fill);
  reg.emplaceOrReplace<types::BackgroundColor>(block, background);
  reg.emplaceOrReplace<types::Opacity>(block, types::Opacity{opacity});
  reg.emplaceOrReplace<types::Stroke>(block, std::move(stroke));
  // Common properties came with the text block's own form up to version 8. For later documents the
  // block's existing component is left untouched.
  if (v <= 8) reg.emplaceOrReplace<CommonDesignBlockProps>(block, std::move(common));
  if (flip) reg.emplaceOrReplace<editor::NeedsLegacyFlip>(block, *flip);
  if (hasFrame) reg.emplaceOrReplace<DesignBlockFrame>(block, DesignBlockFrame{origin, dimensions});
  // A document from version 11 on holds the block's laid-out frame: an
  // automatically sized block grows from its alignment side from there.
  reg.remove<WasAutoLayoutedTag>(block);
  // One automatic dimension is enough. The size is not part of this form, so it must already be on
  // the block when this runs. The tag was removed just before, so emplace adds it to a block that
  // does not have it.
  if (const auto* size = std::as_const(reg).tryGet<layout::Size>(block);
      v >= 11 && size != nullptr &&
      (size->width.unit == layout::LayoutUnit::Auto || size->height.unit == layout::LayoutUnit::Auto)) {
    reg.emplace<WasAutoLayoutedTag>(block);
  }
  if (v <= 15) {
    // Up to version 15 the text colour is also the block's fill, left for
    // postDeserialize to turn into its colour fill block.
    types::Fill legacyFill;
    // The enabled state goes along with the colour, so a text whose colour was switched off keeps
    // a disabled fill.
    legacyFill.enabled = fill.enabled;
    legacyFill.value.type = types::FillValue::FillType::Color;
    legacyFill.value.data = fill.value;
    reg.emplaceOrReplace<types::Fill>(block, std::move(legacyFill));
  }
  if (needsFontLookup) {
    reg.getOrEmplace<NeedsLegacyFontAssetLookupTag>(block);
    const auto* time = services.getService<transitions::UpdateTimeService>();
    // The lookup's limit is an absolute time: loaded at an elapsed time of 12.5, it is set to
    // 42.5. Without the time service it counts from 0 and becomes 30. Loading again replaces the
    // old limit with a new one.
    reg.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(
        block, assets::LegacyAssetLookupTimeout{(time != nullptr ? time->elapsedTime : 0.0) + 30.0});
  }
}

}  // namespace qor::designblocks
