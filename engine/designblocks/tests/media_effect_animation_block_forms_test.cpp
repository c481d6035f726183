/*
 * Exercises the functions that write and read camera, audio, gradient, effect and animation
 * documents, working on plain structs with no registry or scene. The write helper turns a struct
 * into JSON text and parses it with the key order kept; the read helper turns a document back into
 * text and passes it to a reader. Tests usually write a struct, check keys and values, read it
 * back, and then edit the document into an older version or a broken one. Several of them also
 * check that a failed read leaves the struct as it was.
 */
#include <string>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/designblocks/blocks/animations/baseline_animation_block.h"
#include "engine/designblocks/blocks/animations/block_swipe_text_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/breathing_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/crop_zoom_animation_block.h"
#include "engine/designblocks/blocks/design/audio_block.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/designblocks/blocks/effects/adjustments_block.h"
#include "engine/designblocks/blocks/effects/cross_cut_block.h"
#include "engine/designblocks/blocks/fills/conical_gradient_block.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

// Runs a writer on a cereal archive and returns the parsed document. The ordered JSON type matters
// here: plain nlohmann::json sorts its keys and would hide the order in which they were written.
template <typename F>
nlohmann::ordered_json write(F&& body) {
  auto text = types::writeJsonObject([&](Out& archive) { body(archive); });
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(text.hasValue());
  return qor::types::parseOrderedJson(*text);
}

// Sends the document through text, as a stored one would arrive, and reports the outcome as a
// Result. Whatever body returns is dropped, so a caller that wants the version number stores it in
// a captured variable.
template <typename F>
Result<void> read(const nlohmann::ordered_json& document, F&& body) {
  return types::readJsonObject(document.dump(), [&](In& archive) { body(archive); });
}

// Lists the top-level keys in document order; nested objects are not entered.
std::vector<std::string> keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(MoreBlockForms, CameraRoundTripWithDefaultClearColor) {
  Camera camera;
  camera.resolution = {1920.0f, 1080.0f};
  camera.zoomLevel = 0.5f;
  camera.pixelRatio = 2.0f;
  const nlohmann::ordered_json json = write([&](Out& a) { writeCamera(a, camera); });
  // Comparing the whole list checks the order as well as the names, and would also show an extra
  // key.
  EXPECT_EQ(keys(json), (std::vector<std::string>{"version", "resolution", "zoomLevel", "pixelRatio", "clearColor"}));
  EXPECT_EQ(json["version"], 3);
  // The nested resolution carries a version of its own, independent of the camera's 3.
  EXPECT_EQ(json["resolution"]["version"], 1);
  EXPECT_EQ(json["resolution"]["width"], 1920.0);
  // The test supplies no colour, so these are the values the writer puts in by itself.
  EXPECT_EQ(json["clearColor"]["tint"], 1.0);
  EXPECT_EQ(json["clearColor"]["colorSpace"], 0);

  Camera loaded;
  // Starts at 0, so the 3 checked below must come from the reader.
  std::int16_t version = 0;
  ASSERT_TRUE(read(json, [&](In& a) { version = readCamera(a, loaded); }));
  EXPECT_EQ(version, 3);
  EXPECT_EQ(loaded, camera);
  // The clear colour is never read.
  nlohmann::ordered_json withoutColor = json;
  // cereal throws when a named value is not there, so this read could not succeed if the reader
  // asked for the colour.
  withoutColor.erase("clearColor");
  EXPECT_TRUE(read(withoutColor, [&](In& a) { readCamera(a, loaded); }));
}

TEST(MoreBlockForms, VersionOneCameraKeepsPixelRatio) {
  const nlohmann::ordered_json json = {{"version", 1},
                               {"resolution", {{"version", 1}, {"width", 10}, {"height", 20}}},
                               {"zoomLevel", 4}};
  Camera loaded;
  std::int16_t version = 0;
  ASSERT_TRUE(read(json, [&](In& a) { version = readCamera(a, loaded); }));
  EXPECT_EQ(version, 1);
  // Version 1 has no pixel ratio key and the reader leaves the field alone. The 1 seen here is the
  // default of a new Camera, not a value set by the load.
  EXPECT_FLOAT_EQ(loaded.pixelRatio, 1.0f);
  EXPECT_FLOAT_EQ(loaded.zoomLevel, 4.0f);
  EXPECT_FLOAT_EQ(loaded.resolution.height, 20.0f);
}

TEST(MoreBlockForms, CameraDocumentsThatCannotBeUsedFail) {
  // Each bad document is a copy of this one with a single change, so a refusal can be put down to
  // that change.
  const nlohmann::ordered_json good = {{"version", 3},
                               {"resolution", {{"version", 1}, {"width", 10}, {"height", 20}}},
                               {"zoomLevel", 2},
                               {"pixelRatio", 1}};
  std::vector<nlohmann::ordered_json> bad;
  for (const char* key : {"zoomLevel", "pixelRatio"}) {
    // Zero and negative values are refused. 1e300 is a valid double but lies beyond the range of
    // float, so it must fail as well and not turn into infinity.
    for (double value : {0.0, -1.0, 1e300}) {
      nlohmann::ordered_json doc = good;
      doc[key] = value;
      bad.push_back(doc);
    }
    nlohmann::ordered_json missing = good;
    missing.erase(key);
    bad.push_back(missing);
    nlohmann::ordered_json wrongKind = good;
    // A number inside a string is not converted.
    wrongKind[key] = "2";
    bad.push_back(wrongKind);
  }
  nlohmann::ordered_json negative = good;
  negative["resolution"]["width"] = -5;
  bad.push_back(negative);
  nlohmann::ordered_json noResolution = good;
  noResolution.erase("resolution");
  bad.push_back(noResolution);
  nlohmann::ordered_json bigVersion = good;
  // 70000 does not fit the 16-bit version. Cut down to 16 bits it would become 70000 - 65536 =
  // 4464, so the reader has to notice the overflow.
  bigVersion["version"] = 70000;
  bad.push_back(bigVersion);
  for (const auto& doc : bad) {
    Camera loaded;
    // The value 7 appears in none of the documents. In those where only the pixel ratio,
    // resolution or version is bad, the zoom of 2 is readable, so finding 7 afterwards shows that
    // nothing is stored until the whole document has passed.
    loaded.zoomLevel = 7.0f;
    EXPECT_FALSE(read(doc, [&](In& a) { readCamera(a, loaded); })) << doc.dump();
    EXPECT_FLOAT_EQ(loaded.zoomLevel, 7.0f) << doc.dump();
  }
  // Non-finite numbers cannot be written.
  Camera broken;
  broken.zoomLevel = std::numeric_limits<float>::infinity();
  // Calls writeJsonObject directly, because the write helper expects success.
  EXPECT_FALSE(types::writeJsonObject([&](Out& a) { writeCamera(a, broken); }));
}

TEST(MoreBlockForms, AudioAtEveryVersion) {
  Audio audio{{}, "https://example.test/a.mp3", "de"};
  const nlohmann::ordered_json json = write([&](Out& a) { writeAudio(a, audio); });
  EXPECT_EQ(keys(json), (std::vector<std::string>{"version", "fileURI", "language"}));
  EXPECT_EQ(json["version"], 3);

  struct Case {
    nlohmann::ordered_json doc;
    Audio expected;
    // Set only when the document itself carried looping, muted and volume, as version 1 does.
    std::optional<LegacyPlayback> playback;
  };
  // Version 1 keeps playback settings beside the file and has no language. Version 2 drops the
  // playback settings, and its language is ignored: "fr" in the document still loads as an empty
  // string. Version 3 reads the language.
  const Case cases[] = {
      {json, audio, std::nullopt},
      {{{"version", 1}, {"looping", true}, {"muted", true}, {"volume", 0.5}, {"fileURI", "a.wav"}},
       Audio{{}, "a.wav", ""},
       LegacyPlayback{true, true, 0.5f}},
      {{{"version", 2}, {"fileURI", "b.wav"}, {"language", "fr"}}, Audio{{}, "b.wav", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh struct for each case, so no field can carry over from the document before.
    Audio loaded;
    std::optional<LegacyPlayback> playback;
    ASSERT_TRUE(read(c.doc, [&](In& a) { readAudio(a, loaded, playback); })) << c.doc.dump();
    EXPECT_EQ(loaded, c.expected);
    EXPECT_EQ(playback, c.playback);
  }
  Audio loaded;
  std::optional<LegacyPlayback> playback;
  // Version 1 needs its playback keys and version 3 needs its language; neither falls back to a
  // default.
  EXPECT_FALSE(read(nlohmann::ordered_json{{"version", 1}, {"fileURI", "x"}}, [&](In& a) { readAudio(a, loaded, playback); }));
  EXPECT_FALSE(read(nlohmann::ordered_json{{"version", 3}, {"fileURI", "x"}}, [&](In& a) { readAudio(a, loaded, playback); }));
  // Both refused documents had a fileURI of "x", so an empty one shows that it was not stored
  // ahead of the failure.
  EXPECT_TRUE(loaded.fileURI.empty());
}

TEST(MoreBlockForms, ConicalGradientWritesStopsAndCentre) {
  const ConicalGradient gradient;
  const types::GradientBase stops;
  const nlohmann::ordered_json json = write([&](Out& a) { writeConicalGradient(a, gradient, stops); });
  EXPECT_EQ(keys(json), (std::vector<std::string>{"version", "gradient", "centerPoint"}));
  // A default GradientBase already holds two stops.
  EXPECT_EQ(json["gradient"]["colorStops"].size(), 2u);
  EXPECT_EQ(json["centerPoint"], (nlohmann::ordered_json{{"version", 1}, {"x", 0.0}, {"y", 0.0}}));

  nlohmann::ordered_json doc = json;
  doc["centerPoint"]["x"] = 0.5;
  // Keeps the second stop only. The target starts with two default stops, so a size of 1 after
  // loading shows that the list is replaced and not added to.
  doc["gradient"]["colorStops"] = nlohmann::ordered_json::array({json["gradient"]["colorStops"][1]});
  ConicalGradient loaded;
  types::GradientBase loadedStops;
  ASSERT_TRUE(read(doc, [&](In& a) { readConicalGradient(a, loaded, loadedStops); }));
  EXPECT_FLOAT_EQ(loaded.centerPointX, 0.5f);
  ASSERT_EQ(loadedStops.colorStops.size(), 1u);
  EXPECT_EQ(loadedStops.colorStops[0], stops.colorStops[1]);

  // An empty stop list reads as empty; a malformed one fails and keeps both.
  doc["gradient"]["colorStops"] = nlohmann::ordered_json::array();
  ASSERT_TRUE(read(doc, [&](In& a) { readConicalGradient(a, loaded, loadedStops); }));
  EXPECT_TRUE(loadedStops.colorStops.empty());
  // This entry has only its first half, which makes the list malformed.
  doc["gradient"]["colorStops"] = nlohmann::ordered_json::array({{{"first", 0.5}}});
  // This value is valid and differs from the loaded 0, so it would show if the centre were stored
  // although the stops failed.
  doc["centerPoint"]["y"] = 0.25;
  EXPECT_FALSE(read(doc, [&](In& a) { readConicalGradient(a, loaded, loadedStops); }));
  EXPECT_TRUE(loadedStops.colorStops.empty());
  EXPECT_FLOAT_EQ(loaded.centerPointY, 0.0f);
}

// Covers the enabled switch, which is no field of the effect struct: the writer takes it as a
// separate argument and the reader returns it as an optional.
TEST(MoreBlockForms, EffectsWriteEnabledFirstAndReadItFromVersionTwo) {
  Adjustments adjustments;
  adjustments.sharpness = 0.25f;
  const nlohmann::ordered_json json = write([&](Out& a) { writeAdjustments(a, adjustments, false); });
  const std::vector<std::string> expected = {"enabled",  "version", "brightness", "saturation", "exposure",
                                             "contrast", "gamma",   "shadows",    "highlights", "whites",
                                             "blacks",   "clarity", "temperature", "sharpness"};
  EXPECT_EQ(keys(json), expected);
  Adjustments loaded;
  std::optional<bool> enabled;
  ASSERT_TRUE(read(json, [&](In& a) { enabled = readAdjustments(a, loaded); }));
  EXPECT_EQ(enabled, false);
  EXPECT_EQ(loaded, adjustments);
  nlohmann::ordered_json v1 = json;
  v1.erase("enabled");
  v1["version"] = 1;
  // The variable still holds false from the read before, so an empty optional must come from this
  // call. It lets the caller tell a document that says nothing about the switch from one that
  // turns the effect off.
  ASSERT_TRUE(read(v1, [&](In& a) { enabled = readAdjustments(a, loaded); }));
  EXPECT_FALSE(enabled.has_value());
  nlohmann::ordered_json v2 = json;
  v2.erase("enabled");
  // From version 2 on the key is required; leaving it out is an error and not a silent default.
  EXPECT_FALSE(read(v2, [&](In& a) { readAdjustments(a, loaded); }));

  const CrossCut crossCut;
  const nlohmann::ordered_json cc = write([&](Out& a) { writeCrossCut(a, crossCut, true); });
  EXPECT_EQ(keys(cc), (std::vector<std::string>{"enabled", "version", "slices", "offset", "speedV", "time"}));
  CrossCut loadedCut;
  // Changed beforehand, so that the equality below has to come from the read.
  loadedCut.slices = 9.0f;
  ASSERT_TRUE(read(cc, [&](In& a) { enabled = readCrossCut(a, loadedCut); }));
  EXPECT_EQ(enabled, true);
  EXPECT_EQ(loadedCut, crossCut);
  nlohmann::ordered_json ccV1 = {{"version", 1}, {"slices", 3}, {"offset", 0.1}, {"speedV", 0.2}, {"time", 0.3}};
  ASSERT_TRUE(read(ccV1, [&](In& a) { enabled = readCrossCut(a, loadedCut); }));
  EXPECT_FALSE(enabled.has_value());
  EXPECT_FLOAT_EQ(loadedCut.slices, 3.0f);
}

TEST(MoreBlockForms, AnimationPropsAtEveryVersion) {
  BlockSwipeTextAnimation swipe;
  swipe.direction = BlockSwipeTextAnimationDirection::Down;
  swipe.useTextColor = false;
  swipe.blockColor = types::makeSRGBColor(0.2f, 0.4f, 0.6f, 1.0f);
  const nlohmann::ordered_json swipeJson = write([&](Out& a) { writeBlockSwipeTextAnimation(a, swipe); });
  EXPECT_EQ(keys(swipeJson), (std::vector<std::string>{"version", "direction", "useTextColor", "blockColor"}));
  BlockSwipeTextAnimation swipeLoaded;
  ASSERT_TRUE(read(swipeJson, [&](In& a) { readBlockSwipeTextAnimation(a, swipeLoaded); }));
  EXPECT_EQ(swipeLoaded, swipe);

  BaselineAnimation baseline;
  baseline.direction = BaselineAnimationDirection::Left;
  const nlohmann::ordered_json baselineJson = write([&](Out& a) { writeBaselineAnimation(a, baseline); });
  // Directions are stored as numbers; Left is 3.
  EXPECT_EQ(baselineJson, (nlohmann::ordered_json{{"version", 1}, {"direction", 3}}));
  BaselineAnimation baselineLoaded;
  ASSERT_TRUE(read(baselineJson, [&](In& a) { readBaselineAnimation(a, baselineLoaded); }));
  EXPECT_EQ(baselineLoaded, baseline);

  // Directions outside the enumeration are refused.
  for (int direction : {4, -1, 255}) {
    BaselineAnimation b;
    EXPECT_FALSE(read(nlohmann::ordered_json{{"version", 1}, {"direction", direction}},
                      [&](In& a) { readBaselineAnimation(a, b); }));
    EXPECT_EQ(b.direction, BaselineAnimationDirection::Up);
    // The other keys stay valid, so comparing with a default struct below shows that neither the
    // colour nor useTextColor was stored before the direction was refused.
    nlohmann::ordered_json doc = swipeJson;
    doc["direction"] = direction;
    BlockSwipeTextAnimation s;
    EXPECT_FALSE(read(doc, [&](In& a) { readBlockSwipeTextAnimation(a, s); }));
    EXPECT_EQ(s, BlockSwipeTextAnimation{});
  }

  // Blur and crop zoom: version 1 has no fade, even when the key is there.
  BlurAnimation blur;
  ASSERT_TRUE(read(nlohmann::ordered_json{{"version", 1}, {"intensity", 0.5}, {"fade", true}},
                   [&](In& a) { readBlurAnimation(a, blur); }));
  // A new BlurAnimation has fade on, as the document written below shows, so the reader must have
  // set this false itself and ignored the key.
  EXPECT_FALSE(blur.fade);
  EXPECT_FLOAT_EQ(blur.intensity, 0.5f);
  const nlohmann::ordered_json blurJson = write([&](Out& a) { writeBlurAnimation(a, BlurAnimation{}); });
  EXPECT_EQ(blurJson, (nlohmann::ordered_json{{"version", 2}, {"intensity", 1.0}, {"fade", true}}));
  // Read into the struct whose fade is now false, so the true below comes from the document.
  ASSERT_TRUE(read(blurJson, [&](In& a) { readBlurAnimation(a, blur); }));
  EXPECT_TRUE(blur.fade);

  CropZoomAnimation crop;
  ASSERT_TRUE(read(nlohmann::ordered_json{{"version", 1}, {"scale", 2}}, [&](In& a) { readCropZoomAnimation(a, crop); }));
  // The same rule as for blur: the default is true, and version 1 turns it off.
  EXPECT_FALSE(crop.fade);
  EXPECT_FLOAT_EQ(crop.scale, 2.0f);
  const nlohmann::ordered_json cropJson = write([&](Out& a) { writeCropZoomAnimation(a, CropZoomAnimation{}); });
  EXPECT_EQ(cropJson, (nlohmann::ordered_json{{"version", 2}, {"scale", 1.25}, {"fade", true}}));
  // Version 2 requires the fade key.
  EXPECT_FALSE(read(nlohmann::ordered_json{{"version", 2}, {"scale", 2}}, [&](In& a) { readCropZoomAnimation(a, crop); }));

  BlurLoopAnimation blurLoop;
  // 0.75 is exact in both float and double, so the JSON comparison needs no tolerance.
  blurLoop.intensity = 0.75f;
  const nlohmann::ordered_json loopJson = write([&](Out& a) { writeBlurLoopAnimation(a, blurLoop); });
  EXPECT_EQ(loopJson, (nlohmann::ordered_json{{"version", 1}, {"intensity", 0.75}}));
  BreathingLoopAnimation breathing;
  // Blur loop and breathing loop share one document form, so the document of one can be read as
  // the other and written back unchanged.
  ASSERT_TRUE(read(loopJson, [&](In& a) { readBreathingLoopAnimation(a, breathing); }));
  EXPECT_FLOAT_EQ(breathing.intensity, 0.75f);
  EXPECT_EQ(write([&](Out& a) { writeBreathingLoopAnimation(a, breathing); }), loopJson);
  EXPECT_FALSE(read(nlohmann::ordered_json{{"version", 1}}, [&](In& a) { readBlurLoopAnimation(a, blurLoop); }));
}

}  // namespace
}  // namespace qor::designblocks
