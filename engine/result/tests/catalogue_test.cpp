/*
 * Pins the content of the error catalogue: order and numbering, counts per category and
 * placeholder type, text limits, documentation paths and the texts made from chosen templates.
 * Table-wide tests walk errorCatalogue() row by row; others build an Error from parameters and
 * read its first entry, which runs the template filling as well. They pass an empty
 * source_location because no check here looks at it. The tests share only the constant table, so
 * their order does not matter. Many totals are exact, so adding, removing or retyping a definition
 * means updating them here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/result/error.h"

namespace qor {
namespace {

// The enum is scoped and does not convert to an integer by itself; the result is the 1-based
// catalogue position.
std::uint32_t number(ErrorId id) { return static_cast<std::uint32_t>(id); }

// Characters of a UTF-8 text (continuation bytes are not counted).
std::size_t codePoints(std::string_view text) {
  // The mask keeps the top two bits, which are 10 in a continuation byte. For the bytes C3 A9 (one
  // accented letter), C3 gives C0 and is counted, A9 gives 80 and is not, so the result is 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Looks a definition up by its text, where errorDefinition needs an ErrorId. Null means no row has
// that id; otherwise the pointer refers to the table itself.
const ErrorDefinition* findDefinition(std::string_view id) {
  for (const auto& def : errorCatalogue())
    if (def.id == id) return &def;
  return nullptr;
}

std::string docsOf(std::string_view id) {
  const auto* def = findDefinition(id);
  // The marker differs from "", so a mistyped or removed id cannot pass as a definition without
  // documentation.
  return def ? std::string(def->docs) : std::string("<missing>");
}

TEST(ErrorCatalogue, HoldsAllDefinitionsInByteOrder) {
  auto catalogue = errorCatalogue();
  // The table size and kErrorCount are counted separately, one from the rows and one from the
  // enum, and both must give the same number.
  ASSERT_EQ(catalogue.size(), 870u);
  EXPECT_EQ(kErrorCount, 870u);
  // Starts at 1 because each row is compared with the one before it. The strict comparison also
  // rules out duplicate ids.
  for (std::size_t i = 1; i < catalogue.size(); ++i)
    EXPECT_LT(catalogue[i - 1].id, catalogue[i].id) << "row " << i;

  // The first and last numbers and the step from COMPUTE to EDITOR, where a row added or lost in
  // the categories before it would show as a shift.
  EXPECT_EQ(number(ErrorId::ASSET_CANNOT_APPLY_COLOR_NO_TARGET), 1u);
  EXPECT_EQ(number(ErrorId::COMPUTE_VIDEO_UNSUPPORTED_AUDIO_TRACKS), 467u);
  EXPECT_EQ(number(ErrorId::EDITOR_AUDIO_BUFFER_INVALID_SIZE), 468u);
  EXPECT_EQ(number(ErrorId::UTILS_ZSTD_DECOMPRESS_FAILED), 870u);
  // The opposite direction: the number must lead back to the row with the matching text.
  EXPECT_EQ(errorDefinition(ErrorId::ASSET_CANNOT_APPLY_COLOR_NO_TARGET).id, "ASSET.CANNOT_APPLY_COLOR_NO_TARGET");
  EXPECT_EQ(errorDefinition(ErrorId::EDITOR_AUDIO_BUFFER_INVALID_SIZE).id, "EDITOR.AUDIO_BUFFER_INVALID_SIZE");
  EXPECT_EQ(errorDefinition(ErrorId::UTILS_ZSTD_DECOMPRESS_FAILED).id, "UTILS.ZSTD_DECOMPRESS_FAILED");

  // Digits before letters, letters before the underscore.
  EXPECT_LT(number(ErrorId::BLOCK_NOT_VALID), number(ErrorId::BLOCK_NO_AUDIO_TRACKS_FOUND));
  // The texts first differ at 'S' (0x53) against '_' (0x5F), so the VALUES id comes before the
  // VALUE id.
  EXPECT_LT(number(ErrorId::BLOCK_VALUES_NOT_FINITE_TWO), number(ErrorId::BLOCK_VALUE_NOT_FINITE));
}

TEST(ErrorCatalogue, CategoryCounts) {
  std::map<std::string_view, int> counts;
  for (const auto& def : errorCatalogue()) {
    ++counts[def.category];
    // The category is the part before the first dot: "ASSET.URI_META_MISSING" gives "ASSET".
    EXPECT_EQ(def.id.substr(0, def.id.find('.')), def.category) << def.id;
  }
  // The counts add up to 870, and the first six to 467, the last COMPUTE position tested above.
  // Comparing whole maps also catches a new or missing category.
  const std::map<std::string_view, int> expected = {
      {"ASSET", 59}, {"AUDIO", 17}, {"BINDING", 75}, {"BLOCK", 233}, {"CODEC", 59},  {"COMPUTE", 24}, {"EDITOR", 96},
      {"ENCODE", 107}, {"EVENT", 1}, {"FETCH", 6},   {"MEDIA", 23},  {"SCENE", 56}, {"UTILS", 114}};
  EXPECT_EQ(counts, expected);
}

TEST(ErrorCatalogue, DeclaredPlaceholders) {
  int withPlaceholders = 0;
  std::map<ErrorPlaceholderType, int> byType;
  for (const auto& def : errorCatalogue()) {
    EXPECT_LE(def.placeholders.size(), 5u) << def.id;
    if (!def.placeholders.empty()) ++withPlaceholders;
    // Counts placeholders, not definitions: 271 + 130 + 18 makes 419 placeholders spread over 308
    // definitions.
    for (const auto& ph : def.placeholders) ++byType[ph.type];
  }
  EXPECT_EQ(withPlaceholders, 308);
  EXPECT_EQ(byType[ErrorPlaceholderType::String], 271);
  EXPECT_EQ(byType[ErrorPlaceholderType::Integer], 130);
  EXPECT_EQ(byType[ErrorPlaceholderType::Double], 18);

  // One name, different types in different definitions.
  const auto& finite = errorDefinition(ErrorId::BLOCK_VALUE_NOT_FINITE);
  // ASSERT leaves the test here on a wrong size, before index 0 is read from a possibly empty
  // span.
  ASSERT_EQ(finite.placeholders.size(), 1u);
  EXPECT_EQ(finite.placeholders[0].name, "value");
  EXPECT_EQ(finite.placeholders[0].type, ErrorPlaceholderType::Double);
  // The editor's check of a float gives the rejected value as a double too.
  const auto& editorFinite = errorDefinition(ErrorId::EDITOR_VALUE_NOT_FINITE);
  ASSERT_EQ(editorFinite.placeholders.size(), 1u);
  EXPECT_EQ(editorFinite.placeholders[0].type, ErrorPlaceholderType::Double);
  const auto& notNumber = errorDefinition(ErrorId::BLOCK_VALUE_NOT_NUMBER);
  ASSERT_EQ(notNumber.placeholders.size(), 1u);
  EXPECT_EQ(notNumber.placeholders[0].type, ErrorPlaceholderType::Integer);
  // Declaration order is kept.
  const auto& member = errorDefinition(ErrorId::UTILS_REFLECTION_KEY_PATH_MEMBER_MISSING);
  // Five is the largest count the catalogue allows, so index 0 and index 4 check both ends of the
  // declared order.
  ASSERT_EQ(member.placeholders.size(), 5u);
  EXPECT_EQ(member.placeholders[0].name, "member");
  EXPECT_EQ(member.placeholders[4].name, "members");
}

TEST(ErrorCatalogue, TextLimitsAndFlag) {
  int flagged = 0;
  for (const auto& def : errorCatalogue()) {
    EXPECT_FALSE(def.message.empty()) << def.id;
    EXPECT_FALSE(def.hint.empty()) << def.id;
    // The limits are in characters, so a letter that takes several UTF-8 bytes counts once.
    EXPECT_LE(codePoints(def.message), 215u) << def.id;
    EXPECT_LE(codePoints(def.hint), 270u) << def.id;
    if (def.flag) {
      ++flagged;
      EXPECT_EQ(def.id, "CODEC.WEBCODECS_NOT_AVAILABLE_NODE");
    }
  }
  // Needed besides the id check in the loop, which never runs if no row is flagged.
  EXPECT_EQ(flagged, 1);
}

TEST(ErrorCatalogue, DocumentationPaths) {
  int empty = 0;
  for (const auto& def : errorCatalogue()) {
    if (def.docs.empty()) {
      // Having no documentation path is allowed; these rows are only counted, which leaves 445
      // paths to check.
      ++empty;
      continue;
    }
    // folders, a slug, a hyphen and six lower-case hexadecimal digits
    auto dash = def.docs.rfind('-');
    // Must stop the test: npos + 1 wraps to 0, and the whole path would then be taken for the
    // digits.
    ASSERT_NE(dash, std::string_view::npos) << def.id;
    // The last hyphen counts, since folders and slugs contain hyphens too:
    // "import-media/file-format-support-8cdc84" gives "8cdc84".
    auto hex = def.docs.substr(dash + 1);
    EXPECT_EQ(hex.size(), 6u) << def.id;
    EXPECT_TRUE(std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        << def.id;
  }
  EXPECT_EQ(empty, 425);

  // Samples from each of the thirteen categories, with and without a path.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ASSET.URI_META_MISSING", "concepts/assets-a84fdd"},
      {"AUDIO.DEVICE_INIT_FAILED", ""},
      {"AUDIO.UNSUPPORTED_CODEC", "import-media/file-format-support-8cdc84"},
      {"BINDING.JSON_PARSE_FAILED", ""},
      {"BLOCK.ID_INVALID", "concepts/blocks-90241e"},
      {"BLOCK.HISTORY_HANDLE_INVALID_AT", "concepts/undo-and-history-99479d"},
      {"BLOCK.SCENE_CREATE_DIFFERENT", "concepts/scenes-e8596d"},
      {"CODEC.UNSUPPORTED_H265_CODEC_STRING", "import-media/file-format-support-8cdc84"},
      {"CODEC.VIDEO_TRACK_NOT_FOUND", ""},
      {"COMPUTE.MP4_DURATION_ZERO", ""},
      {"EDITOR.AUDIO_NOT_LOADED", "concepts/editing-workflow-032d27"},
      {"EDITOR.PAGE_RESIZE_DISABLED", "concepts/pages-7b6bae"},
      {"EDITOR.SCENE_CONTENT_EMPTY", "concepts/scenes-e8596d"},
      {"EDITOR.FONT_URI_EMPTY", "text/custom-fonts-9565b3"},
      {"EDITOR.HISTORY_HANDLE_INVALID", "concepts/undo-and-history-99479d"},
      {"EDITOR.ZOOM_NO_CAMERA", ""},
      {"EDITOR.SETTING_NOT_FOUND", "settings-970c98"},
      {"EDITOR.SAFE_AREA_INSETS_NEGATIVE", "rules/define-safe-zones-ca89db"},
      {"EDITOR.VECTOR_NO_PATH_EDITING", "stickers-and-shapes/vector-edit-f3a7b2"},
      {"ENCODE.EXPORT_FAILED", ""},
      {"EVENT.SUBSCRIPTION_NOT_FOUND", "concepts/events-353f97"},
      {"FETCH.URI_INVALID", ""},
      {"MEDIA.BLOCK_SIZE_ZERO", ""},
      {"SCENE.ARCHIVE_INVALID", "concepts/scenes-e8596d"},
      {"SCENE.NO_PAGE_FOUND", "concepts/pages-7b6bae"},
      {"UTILS.URI_PARSE_FAILED", ""},
  };
  for (const auto& [id, docs] : cases) EXPECT_EQ(docsOf(id), docs) << id;
}

// Creating every definition with exactly its declared parameters fills every
// placeholder: nothing is left in braces and no diagnostic is printed, except
// for the JSON examples of the three export-options hints.
TEST(ErrorCatalogue, EveryDefinitionFillsWithItsDeclaredParameters) {
  // Runs from 1 to kErrorCount inclusive: 0 is ErrorId::None, and errorDefinition aborts for an id
  // outside the catalogue.
  for (std::uint32_t n = 1; n <= kErrorCount; ++n) {
    auto id = static_cast<ErrorId>(n);
    const auto& def = errorDefinition(id);
    ErrorParameters params;
    for (const auto& ph : def.placeholders) {
      // Each value has the declared type, and none contains a brace, so a brace found later comes
      // from the template.
      switch (ph.type) {
        case ErrorPlaceholderType::Integer: params.emplace(std::string(ph.name), std::int64_t{7}); break;
        case ErrorPlaceholderType::Double: params.emplace(std::string(ph.name), 0.5); break;
        case ErrorPlaceholderType::String: params.emplace(std::string(ph.name), std::string("TEXT")); break;
      }
    }
    // The capture surrounds only the constructor, where the templates are filled and diagnostics
    // printed. It has to end before the next round, as GoogleTest allows one stdout capture at a
    // time.
    testing::internal::CaptureStdout();
    Error error(id, std::move(params), std::source_location{});
    std::string printed = testing::internal::GetCapturedStdout();
    const auto& info = error.entries()[0].info;
    // These hints show a JSON object in braces, which the filling reports as an unknown
    // placeholder, so only the check for silence is skipped for them.
    bool json = def.id == "ENCODE.AUDIO_EXPORT_OPTIONS_NOT_OBJECT" || def.id == "ENCODE.EXPORT_OPTIONS_NOT_OBJECT" ||
                def.id == "ENCODE.VIDEO_EXPORT_OPTIONS_NOT_OBJECT";
    if (!json) {
      EXPECT_EQ(printed, "") << def.id;
    }
    // Searches for the declared names only, so the braces of a JSON example do not count as
    // leftovers.
    for (const auto& ph : def.placeholders) {
      std::string braced = "{" + std::string(ph.name) + "}";
      EXPECT_EQ(info.message.find(braced), std::string::npos) << def.id;
      EXPECT_EQ(info.hint.find(braced), std::string::npos) << def.id;
    }
    EXPECT_EQ(info.id, def.id);
    EXPECT_EQ(info.docs, def.docs);
    EXPECT_EQ(info.flag, def.flag);
  }
}

// The text in these braces has quotes and a colon, so the build-time check does not take it for a
// placeholder name. Filling the template reports it but must leave it in place.
TEST(ErrorCatalogue, JsonExampleHintsKeepTheirExample) {
  const std::pair<ErrorId, std::string_view> cases[] = {
      {ErrorId::ENCODE_AUDIO_EXPORT_OPTIONS_NOT_OBJECT,
       "Pass the audio export options as a JSON object string, e.g. {\"sampleRate\": 48000}."},
      {ErrorId::ENCODE_EXPORT_OPTIONS_NOT_OBJECT,
       "Pass the export options as a JSON object string, e.g. {\"pngCompressionLevel\": 6}."},
      {ErrorId::ENCODE_VIDEO_EXPORT_OPTIONS_NOT_OBJECT,
       "Pass the video export options as a JSON object string, e.g. {\"videoBitrate\": 8000000}."},
  };
  for (const auto& [id, hint] : cases) {
    const auto& def = errorDefinition(id);
    testing::internal::CaptureStdout();
    Error error(id, {}, std::source_location{});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error.entries()[0].info.hint, hint);
    auto open = hint.find('{');
    // Cuts out what stands between the braces, quotes included: "sampleRate": 48000 for the first
    // case.
    std::string name(hint.substr(open + 1, hint.find('}') - open - 1));
    // Compares the whole output, so exactly one report is expected, with no line break after it.
    EXPECT_EQ(printed, "[qor::Error] Unknown placeholder '{" + name + "}' in template for error '" + std::string(def.id) + "'");
  }
}

TEST(ErrorCatalogue, PinnedTemplates) {
  Error uri(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string("a b")}}, std::source_location{});
  EXPECT_EQ(uri.entries()[0].info.message, "Failed to parse URI: a b");
  EXPECT_EQ(uri.entries()[0].info.hint, "The URI 'a b' is malformed. Confirm scheme, host, and path.");
  // The definition still holds the unfilled template after an error was made from it.
  EXPECT_EQ(errorDefinition(ErrorId::UTILS_URI_PARSE_FAILED).message, "Failed to parse URI: {uri}");

  // The value is placed directly after "get", with no space or quotes added.
  Error getter(ErrorId::BLOCK_PROPERTY_GETTER_MISMATCH, {{"kind", std::string("Float")}}, std::source_location{});
  EXPECT_EQ(getter.entries()[0].info.message, "Incorrect function used, expected getFloat.");
  EXPECT_EQ(getter.entries()[0].info.hint, "The property's type is 'Float'. Call the matching getFloat(...) accessor instead.");

  // The message consists of the parameter alone, while the scope has to be filled in at both
  // places in the hint.
  Error denied(ErrorId::BLOCK_SCOPE_PERMISSION_DENIED,
               {{"scope", std::string("layer/move")}, {"message", std::string("Denied.")}}, std::source_location{});
  EXPECT_EQ(denied.entries()[0].info.message, "Denied.");
  EXPECT_EQ(denied.entries()[0].info.hint,
            "Unlock the scope 'layer/move' via setScopeEnabled(block, 'layer/move', true) before invoking this API.");

  // The template does not choose the plural; the caller passes "" for 1 and "s" for 2. An empty
  // string is a valid value and leaves no gap.
  Error one(ErrorId::COMPUTE_VIDEO_UNSUPPORTED_AUDIO_TRACKS, {{"count", std::int64_t{1}}, {"plural", std::string()}},
            std::source_location{});
  EXPECT_EQ(one.entries()[0].info.message, "Video has 1 unsupported audio track.");
  Error two(ErrorId::COMPUTE_VIDEO_UNSUPPORTED_AUDIO_TRACKS, {{"count", std::int64_t{2}}, {"plural", std::string("s")}},
            std::source_location{});
  EXPECT_EQ(two.entries()[0].info.message, "Video has 2 unsupported audio tracks.");

  Error crop(ErrorId::EDITOR_CROP_ELEMENT_NOT_CROPPABLE, {{"operation", std::string("flipCrop")}}, std::source_location{});
  EXPECT_EQ(crop.entries()[0].info.message, "This element can't be cropped.");
  EXPECT_NE(crop.entries()[0].info.hint.find("before calling flipCrop."), std::string::npos);

  // One parameter can serve both texts: the 4 appears in the message and in the hint.
  Error large(ErrorId::UTILS_FILE_TOO_LARGE,
              {{"path", std::string("/a")}, {"size", std::int64_t{10}}, {"max", std::int64_t{4}}}, std::source_location{});
  EXPECT_EQ(large.entries()[0].info.message, "File /a has size 10 larger than the maximum supported 4");
  EXPECT_EQ(large.entries()[0].info.hint, "Loading is capped at 4 bytes. Use streaming APIs for files larger than this.");

  // The number is written in short form, 3.5 without trailing zeros. The bounds 0.25 and 3.0 are
  // fixed words of the template.
  Error speed(ErrorId::EDITOR_PLAYBACK_SPEED_OUT_OF_RANGE, {{"speed", 3.5}}, std::source_location{});
  EXPECT_EQ(speed.entries()[0].info.message, "Invalid playback speed 3.5. Must be between 0.25 and 3.0.");

  // The line break comes from getMessage().
  Error wrapped(ErrorId::ENCODE_CONTEXT_RENDER_CREATE_FAILED, {}, std::source_location{});
  EXPECT_EQ(wrapped.getMessage(), "Could not create render context.\n");

  EXPECT_EQ(errorDefinition(ErrorId::BLOCK_ID_INVALID).message,
            "The block with ID {block} is not valid. It may have been deleted, e.g., when a new scene was loaded.");
  // makeStorageFromExpected depends on this bare template: the producer's free text becomes the
  // whole message.
  EXPECT_EQ(errorDefinition(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR).message, "{message}");
  EXPECT_EQ(errorDefinition(ErrorId::EVENT_SUBSCRIPTION_NOT_FOUND).message, "Event subscription does not exist.");
}

TEST(ErrorCatalogue, MultiLineTemplates) {
  Error missing(ErrorId::UTILS_REFLECTION_KEY_PATH_MEMBER_MISSING,
                {{"member", std::string("x")},
                 {"type", std::string("T")},
                 {"keyPath", std::string("a/x")},
                 {"prefix", std::string("a/")},
                 {"members", std::string("\"y\", \"z\"")}},
                std::source_location{});
  EXPECT_EQ(missing.entries()[0].info.message,
            "Member \"x\" for type \"T\" not found for given key path \"a/x\".\n"
            "Valid members for key path \"a/*\" are: \n"
            "\"y\", \"z\".");

  // The prefix brings its own line break, so the list of valid properties starts on a new line.
  Error notFound(ErrorId::BLOCK_PROPERTY_NOT_FOUND_WITH_HINT,
                 {{"prefix", std::string("Property not found: \"q\".\n")}, {"properties", std::string("\"a\", \"b\"")}},
                 std::source_location{});
  EXPECT_EQ(notFound.entries()[0].info.message,
            "Property not found: \"q\".\nValid properties, as listed by `findAllProperties(id)`, are:\n\"a\", \"b\".");

  // A definition counts once, even if its message and hint both contain line breaks.
  int withBreaks = 0;
  for (const auto& def : errorCatalogue())
    if (def.message.find('\n') != std::string_view::npos || def.hint.find('\n') != std::string_view::npos) ++withBreaks;
  EXPECT_EQ(withBreaks, 4);
}

}  // namespace
}  // namespace qor
