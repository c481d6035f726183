// Loading scene and block archives through the facade: hostile archives on
// both roads (held whole in memory, and read entry by entry while they
// arrive), and what a streamed load makes of its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <string>

#include "api/tests/api_test_support.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/compression/compression_service.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/text_envelope.h"

namespace qor::testing {
namespace {

using scene::archival::testing::buildZip;
using scene::archival::testing::TestEntry;
using scene::archival::testing::TestZip;
using scene::archival::testing::toData;

// Resident memory of the process in bytes.
std::uint64_t residentBytes() {
  // The first two fields of statm are the total and the resident size, both in pages. The total is
  // read to get to the second field, and the result counts 4096 bytes to a page. Where the file
  // cannot be opened the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  std::uint64_t resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

class ArchiveLoadingTest : public FacadeTest {
 protected:
  // Streamed archives are served by ranges from this URL.
  static constexpr const char* kStreamedUrl = "https://archives.test/streamed.zip";

  // The way in for the road held in memory. The new buffer stays in the registry, so a test that
  // compares buffer counts has to take its first count after this call.
  std::string bufferHolding(const std::string& bytes) {
    const std::string uri = qor().createBuffer().value();
    EXPECT_TRUE(qor().setBufferData(uri, 0, toData(bytes)).hasValue());
    return uri;
  }

  // Makes kStreamedUrl an archive whose bytes arrive one frame after they
  // were asked for, and has the archival service take archive jobs.
  void streamFrom(const std::string& bytes) {
    // A new provider for each call, so a repeated load starts from the first byte again.
    auto provider = std::make_shared<scene::archival::testing::TrickleProvider>(bytes);
    provider->automatic = true;
    services().get<resource::ResourceRegistry>().setResource(kStreamedUrl,
                                                             scene::archival::testing::resourceOver(provider));
    // The flag outlives the call. A test that goes back to the road held in memory has to switch
    // it off itself.
    settings().features.fileSystemUsageEnabled = true;
  }

  // Loads the scene archive at `url`, running frames until it settles.
  QORResult<Block> loadScene(const std::string& url, bool applyDocumentSettings = false) {
    // Empty until the callback has run, which may be within the call or in a later frame. The loop
    // below stops at the first frame that finds it filled, and runs no frame when the answer came
    // at once.
    std::optional<QORResult<Block>> result;
    qor().loadSceneFromArchiveURL(
        url, [&](QORResult<unsigned int> loaded) { result = std::move(loaded); }, applyDocumentSettings);
    for (int frame = 0; frame < 200 && !result; ++frame) qor().update();
    // A load without an answer after 200 frames becomes an ordinary error, so the test fails on
    // its own expectations and does not hang.
    if (!result) return makeError(ErrorId::SCENE_NOT_IMPLEMENTED);
    return *result;
  }
  QORResult<std::vector<Block>> loadBlocks(const std::string& url) {
    std::optional<QORResult<std::vector<Block>>> result;
    qor().loadBlocksFromArchiveURL(url, [&](QORResult<std::vector<Block>> loaded) { result = std::move(loaded); });
    // Streamed bytes come a frame after they were asked for, so a load needs several frames, and
    // 200 is the bound.
    for (int frame = 0; frame < 200 && !result; ++frame) qor().update();
    if (!result) return makeError(ErrorId::SCENE_NOT_IMPLEMENTED);
    return *result;
  }

  // Counts the registry's buffers whoever made them, the test's own included. The tests therefore
  // compare two counts and expect no absolute number.
  std::size_t bufferCount() { return services().get<resource::BufferRegistry>().bufferIds().size(); }
  // Tests compare this entity before and after a failed load; the same entity means that the scene
  // was not replaced.
  ecs::Entity rootScene() { return scene::findRootScene(scene()); }
};

// The refusal of an archive held in memory: why (the words the streamed
// road gives, `reason` their beginning) and the archive's URL in square
// brackets, then the fixed words of `message`.
void expectRefusal(const std::string& text, std::string_view reason, const std::string& url, std::string_view message,
                   const std::string& what) {
  // The final full stop goes because the text continues with the URL. For the reason "Entries
  // 'a.png' and 'b.png' overlap." the text has to start with "[Entries 'a.png' and 'b.png'
  // overlap" and end with the URL in parentheses, the closing bracket and the message. What lies
  // between is not compared, so a reason may be cut off in mid-sentence.
  std::string_view why = reason;
  if (why.ends_with('.')) why.remove_suffix(1);
  EXPECT_TRUE(text.starts_with("[" + std::string(why))) << what << ": " << text;
  EXPECT_TRUE(text.ends_with(" (" + url + ")] " + std::string(message))) << what << ": " << text;
}

// Opens the refusals of the streamed road. Its length is also what gets cut from a streamed text
// to obtain the reason expected on the road held in memory.
constexpr std::string_view kStreamedRefusal = "Archival request failed: ";

// The hostile archives, each with the fixed words of its refusal on the
// road held in memory and the text its refusal starts with on the streamed
// one (which the road held in memory gives as its reason).
struct Hostile {
  // Printed with each failed expectation, as the cases share one loop.
  const char* what;
  std::string bytes;
  // Its place in the text depends on `setting`. Without a setting it is the end of the refusal,
  // after the bracket with the reason. With one it follows the bracketed URL and is the beginning
  // of the limit's own words.
  const char* inMemory;
  // Compared as a beginning, so it may stop before a measured number or the name of a setting.
  const char* streamed;
  // The reason the road held in memory gives where its reader finds other
  // words than the streamed one.
  const char* inMemoryReason = nullptr;
  // The setting a refusal beyond a limit names; both roads then give the
  // words of that limit (the road held in memory with the URL as context).
  const char* setting = nullptr;
};

// Each case starts from an archive that buildZip made and then changes single fields at the
// offsets that TestZip recorded, so the rest of the archive stays well formed and the refusal can
// be traced to that one change.
std::vector<Hostile> hostileArchives() {
  std::vector<Hostile> cases;
  // 256 MiB of zeros in about 260 KB.
  TestZip bomb = buildZip({{.name = "scene.scene", .content = "x"}, {.name = "bomb.bin", .zeros = 256ull << 20, .deflate = true}});
  // 256 MiB is 268435456 bytes, below the entry size limit of 1073741824 that the ZIP64 case runs
  // into. The entry is therefore refused for its ratio, which is about a thousand to one, and not
  // for its size.
  cases.push_back({"a deflate bomb", bomb.bytes,
                   "Archive entry 'bomb.bin' compression ratio (its size over its compressed size) ",
                   "Archival request failed: Archive entry 'bomb.bin' compression ratio", nullptr,
                   "archival/maxCompressionRatio"});
  TestZip overlap = buildZip({{.name = "a.png", .content = std::string(100, 'a')}, {.name = "b.png", .content = "b"}});
  // Bytes 42 to 45 of a central directory record hold the offset of the local header. With the
  // second record pointing at the first header, both entries claim the same bytes.
  overlap.put32(overlap.centralRecords[1] + 42, std::uint32_t(overlap.localHeaders[0]));
  cases.push_back({"overlapping entries", overlap.bytes, "Not a valid archive.",
                   "Archival request failed: Entries 'a.png' and 'b.png' overlap."});
  TestZip flipped = buildZip({{.name = "scene.scene", .content = "a scene document"}});
  // Flips one bit of the fourth content byte, which turns the 'c' of "scene" into 'C'. Sizes and
  // records still agree, so the checksum is what gives the change away.
  flipped.bytes[flipped.dataOffsets[0] + 3] ^= 0x20;
  cases.push_back({"a flipped byte", flipped.bytes, "Not a valid archive.",
                   "Archival request failed: Entry 'scene.scene' fails its CRC-32 check.",
                   "Entry 'scene.scene' cannot be read: CRC error"});
  TestZip truncated = buildZip({{.name = "a.png", .content = "a"}, {.name = "b.png", .content = "b"}});
  // Bytes 12 to 15 of the end record hold the size of the central directory. Declared 3 bytes
  // short, the directory ends inside its last record.
  truncated.put32(truncated.endRecord + 12, std::uint32_t(truncated.endRecord - truncated.centralDirectory - 3));
  cases.push_back({"a truncated central directory", truncated.bytes, "Not a valid archive.",
                   "Archival request failed: Central directory entry exceeds buffer."});
  // Deflated bytes that inflate to more, or fewer, bytes than the records
  // declare.
  for (const auto& [declared, what, streamedText, memoryText] :
       {std::tuple{3u, "an entry longer than it declares", "Archival request failed: Entry 'sized.bin' produced more data than expected.",
                   "Entry 'sized.bin' inflates to more than the 3 bytes it declares"},
        std::tuple{9u, "an entry shorter than it declares",
                   "Archival request failed: Compressed entry 'sized.bin' ended before producing expected data.",
                   "Entry 'sized.bin' holds 5 bytes but declares 9"}}) {
    // The content has 5 bytes. Declaring 3 makes the inflated data too long, declaring 9 makes it
    // too short.
    TestZip sized = buildZip({{.name = "sized.bin", .content = "hello", .deflate = true}});
    // The uncompressed size is at byte 22 of the local header and at byte 24 of the central
    // record. Both get the same wrong value; if one kept the true size, the archive would be
    // refused for the disagreement before the inflated length mattered.
    sized.put32(sized.localHeaders[0] + 22, declared);
    sized.put32(sized.centralRecords[0] + 24, declared);
    cases.push_back({what, sized.bytes, "Not a valid archive.", streamedText, memoryText});
  }
  TestZip huge = buildZip({{.name = "big.bin", .content = "z", .deflate = true}});
  // The uncompressed size through a ZIP64 field near 2^64.
  std::string record = huge.bytes.substr(huge.centralRecords[0], huge.endRecord - huge.centralRecords[0]);
  // A ZIP64 extra field: id 1, a length of 8 bytes, then the 64-bit size with its low half first.
  // The halves make 0xFFFFFFFFFFFFFFF0, which is 2^64 - 16 and prints as 1.8446744073709552e+19.
  std::string extra;
  scene::archival::testing::append16(extra, 1);
  scene::archival::testing::append16(extra, 8);
  scene::archival::testing::append32(extra, 0xFFFFFFF0);
  scene::archival::testing::append32(extra, 0xFFFFFFFF);
  // The archive has a single entry, so `record` is the whole central directory, and the end of the
  // record is where the extra field belongs, after the name.
  record += extra;
  std::string zip64 = huge.bytes.substr(0, huge.centralRecords[0]) + record;
  TestZip patched{.bytes = zip64};
  // 0xFFFFFFFF in the 32-bit size sends a reader to the ZIP64 field, and byte 30 holds the length
  // of the extra data. The offsets of the unpatched archive still hold, because the new bytes were
  // added behind them.
  patched.put32(huge.centralRecords[0] + 24, 0xFFFFFFFF);
  patched.put16(huge.centralRecords[0] + 30, std::uint16_t(extra.size()));
  std::string end = huge.bytes.substr(huge.endRecord);
  TestZip tail{.bytes = end};
  // The directory has grown by the extra field, so its size in the end record has to grow too. Its
  // start has not moved, and the offset stored next to the size stays right.
  tail.put32(12, std::uint32_t(record.size()));
  cases.push_back({"a ZIP64 size near 2^64", patched.bytes + tail.bytes,
                   "Archive entry 'big.bin' size 1.8446744073709552e+19 is above the limit of 1073741824",
                   "Archival request failed: Archive entry 'big.bin' size 1.8446744073709552e+19", nullptr,
                   "archival/maxEntrySize"});
  return cases;
}

TEST_F(ArchiveLoadingTest, HostileArchivesFailClearlyAndLeaveTheSceneAlone) {
  // Built once for both ways in: the bomb alone deflates 256 MiB.
  const std::vector<Hostile> hostiles = hostileArchives();
  // The second pass sends the same bytes down the streamed road, so the two roads are held to the
  // same set of archives.
  for (const bool streamed : {false, true}) {
    for (const Hostile& hostile : hostiles) {
      // A new scene for each case, so that `before` does not depend on what the previous case left
      // behind.
      createSceneWithPage();
      const ecs::Entity before = rootScene();
      std::string url;
      if (streamed) {
        streamFrom(hostile.bytes);
        url = kStreamedUrl;
      } else {
        url = bufferHolding(hostile.bytes);
      }
      // Taken after the archive's own buffer was made, which is thus part of both counts. A
      // difference after the load is a buffer that the load left behind.
      const std::size_t heldBuffers = bufferCount();
      const std::uint64_t resident = residentBytes();
      auto loaded = loadScene(url);
      // Read once: the resident size may shrink between two reads.
      const std::uint64_t after = residentBytes();
      // The sizes are unsigned, so a plain difference would wrap when memory shrank. From 500 to
      // 400 this gives 400 - 400 = 0, and from 300 to 400 it gives 400 - 300 = 100.
      const std::uint64_t grown = after - std::min(resident, after);
      ASSERT_FALSE(loaded.hasValue()) << hostile.what;
      const std::string text = errorText(loaded.error());
      // Refusals beyond a limit end with the name of the setting on both roads, so that the reader
      // learns which one to change.
      if (hostile.setting != nullptr) {
        const std::string named = " set by \"" + std::string(hostile.setting) + "\".";
        EXPECT_TRUE(text.ends_with(named)) << hostile.what << ": " << text;
        // The beginning is compared for the road held in memory, where the bracket holds the URL
        // alone and no reason. The streamed beginning is checked below with the other cases.
        EXPECT_TRUE(streamed || text.starts_with("[" + url + "] " + hostile.inMemory)) << hostile.what << ": " << text;
      }
      if (streamed) {
        EXPECT_EQ(text.find(hostile.streamed), 0u) << hostile.what << ": " << text;
      } else if (hostile.setting == nullptr) {
        // Falls back on the streamed text without its prefix: "Archival request failed: Entries
        // 'a.png' and 'b.png' overlap." leaves "Entries 'a.png' and 'b.png' overlap." as the
        // reason.
        const std::string_view reason = hostile.inMemoryReason != nullptr
                                            ? std::string_view(hostile.inMemoryReason)
                                            : std::string_view(hostile.streamed).substr(kStreamedRefusal.size());
        expectRefusal(errorText(loaded.error()), reason, url, hostile.inMemory, hostile.what);
      }
      EXPECT_EQ(rootScene(), before) << hostile.what;
      EXPECT_EQ(bufferCount(), heldBuffers) << hostile.what;
      // The limit of 100 MiB is well below the 256 MiB that the bomb inflates to, so a load that
      // still held the inflated entry would show here.
      EXPECT_LT(grown, 100ull << 20) << hostile.what;
      // Puts the engine back on the road held in memory and frees the URL for the next archive.
      settings().features.fileSystemUsageEnabled = false;
      services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
    }
  }
}

TEST_F(ArchiveLoadingTest, AStreamedArchiveWithoutItsDocumentNamesWhatIsMissing) {
  const std::string bytes = buildZip({{.name = "images/1.png", .content = "png bytes"}}).bytes;
  // Runs before streamFrom, which switches the archival service on. The same archive gets other
  // words on this road.
  EXPECT_EQ(errorText(loadScene(bufferHolding(bytes)).error()), "Received empty scene content.");
  streamFrom(bytes);
  const std::size_t buffers = bufferCount();
  auto streamed = loadScene(kStreamedUrl);
  ASSERT_FALSE(streamed.hasValue());
  EXPECT_EQ(errorText(streamed.error()).find("Archival request failed: Archive is missing a scene file."), 0u)
      << errorText(streamed.error());
  // The buffer made for the entry went with the failed load.
  EXPECT_EQ(bufferCount(), buffers);
}

// A blocks document holding one graphic whose image fill names `uri`.
std::string blocksDocumentNaming(QOR& api, const std::string& uri) {
  // Leaves the graphic and its fill in the engine; the saved text is a second copy of them. A
  // `uri` under {{scene_root}} is stored as it stands, and loading the archive is what replaces it
  // with the buffer of the entry.
  auto graphic = api.create("graphic");
  auto fill = api.createFill("image");
  EXPECT_TRUE(api.setString(fill.value(), "fill/image/imageFileURI", uri).hasValue());
  EXPECT_TRUE(api.setFill(graphic.value(), fill.value()).hasValue());
  std::optional<QORResult<std::string>> text;
  // No frame runs between the call and the use of `text`, so this helper relies on the save
  // answering before it returns.
  api.saveBlocksToString({graphic.value()}, [&](QORResult<std::string> saved) { text = std::move(saved); }, {}, {});
  return text->value();
}

TEST_F(ArchiveLoadingTest, StreamedEntriesWithDescriptorsVideosAndCompressedDocumentsLoad) {
  createSceneWithPage();
  // The length of 12 has to be given, since the literal starts with zero bytes and would otherwise
  // end at once: four size bytes and the eight of "ftypisom". The literal is in two parts because
  // the 'f' would otherwise be read as a further digit of \x18.
  const std::string video = std::string("\0\0\0\x18" "ftypisom", 12) + std::string(3000, 'v');
  const std::string document = blocksDocumentNaming(qor(), "{{scene_root}}/videos/1.mp4");
  // The document is compressed here and deflated again as an entry, so the load has to undo two
  // layers before it can read the text.
  auto compressed = services().get<compression::ICompressionService>().compress(
      std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), {});
  ASSERT_TRUE(compressed.hasValue());
  // Deflated entries with data descriptors, the last one right before the
  // central directory.
  const std::string bytes =
      buildZip({{.name = "blocks.blocks.zstd", .content = std::string(compressed->begin(), compressed->end()),
                 .deflate = true, .descriptor = true},
                {.name = "videos/1.mp4", .content = video, .deflate = true, .descriptor = true}})
          .bytes;
  streamFrom(bytes);
  auto loaded = loadBlocks(kStreamedUrl);
  ASSERT_TRUE(loaded.hasValue()) << errorText(loaded.error());
  ASSERT_EQ(loaded->size(), 1u);
  auto fill = qor().getFill(loaded->front());
  ASSERT_TRUE(fill.hasValue());
  const std::string uri = qor().getString(fill.value(), "fill/image/imageFileURI").value();
  // The document named the entry by its path in the archive. A buffer URI in its place shows that
  // the entry was unpacked and the fill pointed at it.
  ASSERT_TRUE(uri.starts_with("buffer://")) << uri;
  // The length comes from the buffer and not from `video`, so surplus bytes at its end would fail
  // the comparison too.
  auto length = qor().getBufferLength(uri);
  ASSERT_TRUE(length.hasValue());
  EXPECT_EQ(scene::archival::testing::toText(qor().getBufferData(uri, 0, length.value()).value()), video);
}

// `text` (a JSON object) with a member the format does not have, holding
// `count` numbers.
std::string widened(const std::string& text, int count) {
  // Opens with a comma, so the object has to hold a member already. For an object with the one
  // member "a":1 and a count of 3, the text ends in "a":1,"unknownMember":[0,0,0] and the closing
  // brace.
  std::string member = ",\"unknownMember\":[0";
  for (int i = 1; i < count; ++i) member += ",0";
  // Cuts at the last closing brace, which is the object's own, and puts the brace back after the
  // new member.
  return text.substr(0, text.rfind('}')) + member + "]}";
}

// The texts of a compressed document entry read while its archive arrives
// are held to the document limits as they come out of the compression.
TEST_F(ArchiveLoadingTest, AStreamedCompressedDocumentIsHeldToTheDocumentLimits) {
  createSceneWithPage();
  std::optional<QORResult<std::string>> saved;
  qor().saveSceneToString(toBlock(rootScene()), [&](QORResult<std::string> text) { saved = std::move(text); }, {});
  for (int frame = 0; frame < 200 && !saved; ++frame) qor().update();
  ASSERT_TRUE(saved && saved->hasValue());
  // The saved text is wrapped in an envelope. The cases need the JSON inside, so that they can add
  // members and put text in front of it.
  const std::string scene = serialize::decodeQOR1String(saved->value());
  const std::string blocks = serialize::decodeQOR1String(blocksDocumentNaming(qor(), "{{scene_root}}/images/1.png"));
  // The cases build on a text that begins with its object; with something else in front, the ones
  // about leading text would test another thing.
  ASSERT_TRUE(scene.starts_with("{") && blocks.starts_with("{"));
  constexpr int kLimit = 2000;
  // Lowered after both documents were saved and decoded, so the limit applies to the loads below.
  // 100 added numbers leave 1900 values for the document itself, while 2000 added numbers reach
  // the limit alone and the document's own values exceed it.
  settings().documents.maxValues = kLimit;
  const std::string tooMany = "[JSON text holds more than the limit of 2000 values set by \"documents/maxValues\"] ";
  const std::string noObject = "[the text opens no JSON object within its first 65536 bytes] ";
  const std::string sceneReader = "Received scene input is not a valid serialization.";
  const std::string blocksReader = "Received blocks input is not a valid serialization.";
  struct Case {
    const char* what;
    bool isScene;
    std::string text;
    // Empty where the document loads.
    std::string refusal;
  };
  // Too many values and a missing object are refused for scenes and blocks alike, with the words
  // of the reader at the end. 70000 line breaks push the object beyond the first 65536 bytes,
  // while 1000 spaces leave it within them and the document loads. The array case starts with
  // white space, so it is the bracket that counts and not the first byte.
  const Case cases[] = {
      {"a scene within the budget", true, widened(scene, 100), ""},
      {"a scene beyond it", true, widened(scene, kLimit), tooMany + sceneReader},
      {"blocks within the budget", false, widened(blocks, 100), ""},
      {"blocks beyond it", false, widened(blocks, kLimit), tooMany + blocksReader},
      {"a scene that opens an array", true, "  [" + scene + "]", noObject + sceneReader},
      {"blocks after too much white space", false, std::string(70000, '\n') + blocks, noObject + blocksReader},
      {"blocks after some white space", false, std::string(1000, ' ') + blocks, ""},
  };
  // Why the archive at kStreamedUrl did not load, if it did not.
  const auto failureOf = [&](bool isScene) -> std::optional<Error> {
    // The two loads return different types, so both are reduced to an optional error that one set
    // of expectations can check.
    if (isScene) {
      auto loaded = loadScene(kStreamedUrl);
      if (!loaded.hasValue()) return loaded.error();
      return std::nullopt;
    }
    auto loaded = loadBlocks(kStreamedUrl);
    if (!loaded.hasValue()) return loaded.error();
    return std::nullopt;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto compressed = services().get<compression::ICompressionService>().compress(
        std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), {});
    ASSERT_TRUE(compressed.hasValue());
    // The name tells the load which document it has and that it is compressed. The entry itself is
    // stored without deflate, so the limits meet one layer of compression.
    streamFrom(buildZip({{.name = c.isScene ? "scene.scene.zstd" : "blocks.blocks.zstd",
                          .content = std::string(compressed->begin(), compressed->end())}})
                   .bytes);
    const std::optional<Error> failure = failureOf(c.isScene);
    if (c.refusal.empty()) {
      // The message is evaluated when the expectation fails, and then `failure` holds an error, so
      // reading it is well defined.
      EXPECT_FALSE(failure.has_value()) << errorText(*failure);
    } else {
      ASSERT_TRUE(failure.has_value());
      // Searched for anywhere in the text, so words that the streamed road puts in front do not
      // matter.
      EXPECT_NE(errorText(*failure).find(c.refusal), std::string::npos) << errorText(*failure);
    }
    services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
  }
}

// A blocks archive of a graphic whose image fill names its second entry,
// built from `entries` (the document first, the image second) and damaged
// by `damage`.
struct LocalRecordCase {
  const char* what;
  // Runs on the entries before the archive is built. Changes made here, such as another local name
  // or a repeated entry, are laid out by buildZip with offsets that fit.
  std::function<void(std::vector<TestEntry>&)> shape;
  // Runs on the finished bytes and overwrites fields that buildZip has computed, which is how the
  // two records of an entry come to disagree.
  std::function<void(TestZip&)> damage;
  // The refusal on the streamed road; the road held in memory says "Not a
  // valid archive." with it as the reason, and logs it.
  const char* reason;
};

std::vector<LocalRecordCase> disagreeingLocalRecords() {
  using Entries = std::vector<TestEntry>;
  // Stands in for the step that a case does not need, so that the loop can call both functions
  // without a check.
  const auto none = [](Entries&) {};
  const auto keep = [](TestZip&) {};
  const auto described = [](Entries& entries) { entries[1].descriptor = true; };
  // The image's content is 9 bytes; a descriptor with signature follows it.
  const auto descriptorField = [](TestZip& zip, std::uint64_t field, std::uint32_t value) {
    // Behind the 9 content bytes and the 4 of the signature come the CRC-32 at field 0, the
    // compressed size at 4 and the uncompressed size at 8. Field 8 thus lies 9 + 4 + 8 = 21 bytes
    // after the start of the data.
    zip.put32(zip.dataOffsets[1] + 9 + 4 + field, value);
  };
  // The numbers added to localHeaders are places in a ZIP local header: 6 for the flags, 14 for
  // the CRC-32, 18 for the compressed and 22 for the uncompressed size. The central record keeps
  // the true values throughout, so a reader that looked at the central directory alone would
  // accept these archives.
  return {
      {"a local name that climbs out of the archive", [](Entries& e) { e[1].localName = "../../evil.scene"; }, keep,
       "Entry 'images/1.png' has another name in its local header."},
      {"a local size that disagrees", none, [](TestZip& zip) { zip.put32(zip.localHeaders[1] + 22, 10); },
       "Entry 'images/1.png' reports mismatching sizes (central=9 local=10)."},
      {"a local compressed size that disagrees", [](Entries& e) { e[1].deflate = true; },
       [](TestZip& zip) { zip.put32(zip.localHeaders[1] + 18, 3); },
       "Entry 'images/1.png' reports mismatching compressed size metadata"},
      {"a local CRC-32 that disagrees", none, [](TestZip& zip) { zip.put32(zip.localHeaders[1] + 14, 0x1234); },
       "Entry 'images/1.png' reports mismatching CRC-32 values"},
      {"the descriptor flag and zero sizes in the local header alone", none,
       [](TestZip& zip) {
         // Bit 3 of the flags, the value 8, announces a data descriptor, and zeros in the three
         // fields are what such a header normally holds. The local header is thus plausible in
         // itself, and the flags of the central record are what contradicts it.
         zip.put16(zip.localHeaders[1] + 6, 8);
         for (const int field : {14, 18, 22}) zip.put32(zip.localHeaders[1] + field, 0);
       },
       "Entry 'images/1.png' reports mismatching data descriptor flags (central=false local=true)."},
      {"a descriptor whose CRC-32 disagrees", described, [descriptorField](TestZip& zip) { descriptorField(zip, 0, 0x1234); },
       "Entry 'images/1.png' data descriptor reports CRC-32 00001234"},
      {"a descriptor whose size disagrees", described, [descriptorField](TestZip& zip) { descriptorField(zip, 8, 10); },
       "Entry 'images/1.png' data descriptor reports size 10 but the central directory 9."},
      {"a folder whose local header names another", [](Entries& e) { e.push_back({.name = "images/", .localName = "../"}); },
       keep, "Entry 'images/' has another name in its local header."},
      {"two entries of one name", [](Entries& e) { e.push_back(e[1]); }, keep,
       "The archive holds more than one entry named 'images/1.png'."},
      {"two documents", [](Entries& e) { e.push_back(e[0]); }, keep,
       "The archive holds more than one entry named 'blocks.blocks'."},
  };
}

TEST_F(ArchiveLoadingTest, LocalRecordsThatDisagreeWithTheCentralDirectoryAreRefusedOnBothRoads) {
  createSceneWithPage();
  const std::string document = blocksDocumentNaming(qor(), "{{scene_root}}/images/1.png");
  for (const LocalRecordCase& hostile : disagreeingLocalRecords()) {
    std::vector<TestEntry> entries{{.name = "blocks.blocks", .content = document},
                                   {.name = "images/1.png", .content = "png bytes"}};
    // The order matters: `shape` decides what gets built, and `damage` needs the offsets of the
    // finished archive. Both expect the document at index 0 and the image at index 1, so new
    // entries go to the end.
    hostile.shape(entries);
    TestZip zip = buildZip(entries);
    hostile.damage(zip);
    for (const bool streamed : {false, true}) {
      std::string url = kStreamedUrl;
      if (streamed) {
        streamFrom(zip.bytes);
      } else {
        url = bufferHolding(zip.bytes);
      }
      // Counted after the buffer of the archive was made, so that buffer does not look like one
      // left by the load.
      const std::size_t buffers = bufferCount();
      auto loaded = loadBlocks(url);
      if (loaded.hasValue()) {
        ADD_FAILURE() << hostile.what << (streamed ? " (streamed)" : "") << " loaded";
        continue;
      }
      if (streamed) {
        // The reason has to follow the prefix directly, at the very start of the text. Several
        // reasons stop early, so what comes after is left open.
        EXPECT_EQ(errorText(loaded.error()).find(std::string(kStreamedRefusal) + hostile.reason), 0u)
            << hostile.what << " (streamed): " << errorText(loaded.error());
      } else {
        expectRefusal(errorText(loaded.error()), hostile.reason, url, "Not a valid archive.", hostile.what);
      }
      EXPECT_EQ(bufferCount(), buffers) << hostile.what;
      settings().features.fileSystemUsageEnabled = false;
      services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
    }
  }
}

TEST_F(ArchiveLoadingTest, LocalRecordsThatAgreeLoadOnBothRoads) {
  createSceneWithPage();
  const std::string document = blocksDocumentNaming(qor(), "{{scene_root}}/images/1.png");
  // 5009 bytes with a long run of one letter, so the deflated entry is much smaller than its
  // content and a reader that mixed up the two sizes would be found out.
  const std::string image = std::string(5000, 'p') + "png bytes";
  // The counterpart of the test above: the comparison of the records must not refuse layouts that
  // the ZIP format allows. The signature of a descriptor is optional, and with ZIP64 the sizes in
  // a descriptor take 8 bytes instead of 4, so a reader has to work out which form it has before
  // it can compare.
  const std::vector<std::pair<const char*, TestEntry>> agreeing{
      {"a descriptor after zeros", {.descriptor = true}},
      {"a descriptor without its signature", {.descriptor = true, .descriptorSignature = false}},
      {"a descriptor after the values themselves", {.deflate = true, .descriptor = true, .localValues = true}},
      {"ZIP64 sizes in the local header", {.deflate = true, .zip64Local = true}},
      {"ZIP64 sizes and a descriptor of 8-byte sizes", {.deflate = true, .descriptor = true, .zip64Local = true}},
  };
  for (const auto& [what, shape] : agreeing) {
    // The table describes the layout alone. The name and the content are filled into a copy, as
    // they are the same for all the shapes.
    TestEntry entry = shape;
    entry.name = "images/1.png";
    entry.content = image;
    const std::string bytes = buildZip({{.name = "blocks.blocks", .content = document}, entry}).bytes;
    for (const bool streamed : {false, true}) {
      std::string url = kStreamedUrl;
      if (streamed) {
        streamFrom(bytes);
      } else {
        url = bufferHolding(bytes);
      }
      auto loaded = loadBlocks(url);
      if (!loaded.hasValue()) {
        ADD_FAILURE() << what << (streamed ? " (streamed)" : "") << ": " << errorText(loaded.error());
        continue;
      }
      const std::string uri = qor().getString(qor().getFill(loaded->front()).value(), "fill/image/imageFileURI").value();
      // Compares the content and not just the success of the load, since a descriptor read at the
      // wrong length could shift or cut the data.
      EXPECT_EQ(scene::archival::testing::toText(qor().getBufferData(uri, 0, image.size()).value()), image) << what;
      settings().features.fileSystemUsageEnabled = false;
      services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
    }
  }
}

TEST_F(ArchiveLoadingTest, AFontSettingTravelsInTheArchiveAndPointsAtItsEntryAfterALoad) {
  // Read in one call: a stream iterator's copy costs this build a call a byte.
  std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary | std::ios::ate);
  // The file is opened at its end, so the position is its size. A file that is missing or gives no
  // position counts as 0 bytes and leaves an empty string.
  std::string font(std::size_t(std::max<std::streamoff>(file ? std::streamoff(file.tellg()) : 0, 0)), '\0');
  file.seekg(0);
  file.read(font.data(), std::streamsize(font.size()));
  // Trims the string to what was really read, so a short read leaves no zero bytes at the end.
  font.resize(std::size_t(std::max<std::streamsize>(file.gcount(), 0)));
  // Ends the test here when the font is not installed, before an empty buffer could pass for a
  // font.
  ASSERT_GT(font.size(), 1000u);
  for (const bool streamed : {false, true}) {
    const auto [scene, page] = createSceneWithPage();
    const std::string original = bufferHolding(font);
    settings().fallbackFontUri = original;
    // Applies to the save as well, so each pass writes and reads its archive with the same value
    // of the flag.
    settings().features.fileSystemUsageEnabled = streamed;
    std::optional<QORResult<types::Data>> saved;
    qor().saveSceneToArchive(scene, [&](QORResult<types::Data> archive) { saved = std::move(archive); });
    for (int frame = 0; frame < 200 && !saved; ++frame) qor().update();
    ASSERT_TRUE(saved && saved->hasValue()) << streamed;
    EXPECT_EQ(settings().fallbackFontUri, original) << streamed << ": the setting is put back after the save";
    const std::string bytes = scene::archival::testing::toText(saved->value());
    std::string url;
    if (streamed) {
      streamFrom(bytes);
      url = kStreamedUrl;
    } else {
      url = bufferHolding(bytes);
    }
    // The document's settings name the font by its entry; the load points
    // them at the entry's buffer.
    auto loaded = loadScene(url, true);
    // Loaded with applyDocumentSettings set to true, without which the helper asks for the
    // document's settings to be left out.
    ASSERT_TRUE(loaded.hasValue()) << streamed << ": " << errorText(loaded.error());
    const std::string uri = settings().fallbackFontUri;
    // A buffer URI alone would prove little. If it equalled `original`, the setting might just
    // have been left alone, and if it equalled `url`, it would point at the whole archive and not
    // at the font in it.
    EXPECT_TRUE(uri.starts_with("buffer://") && uri != original && uri != url) << streamed << ": " << uri;
    auto length = qor().getBufferLength(uri);
    ASSERT_TRUE(length.hasValue()) << streamed << ": " << uri;
    // EXPECT_TRUE around the comparison keeps a failure from printing the whole font twice, as
    // EXPECT_EQ would.
    EXPECT_TRUE(scene::archival::testing::toText(qor().getBufferData(uri, 0, length.value()).value()) == font)
        << streamed;
    settings().features.fileSystemUsageEnabled = false;
    services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
  }
}

// The image URI of the first image fill of the engine's scene.
std::string imageOfTheScene(QOR& api) {
  // An empty string means that the scene has no image fill. The callers then fail on their check
  // for a buffer URI.
  const std::vector<Block> fills = api.findByType("//velmar.qor/fill/image").value();
  return fills.empty() ? "" : api.getString(fills.front(), "fill/image/imageFileURI").value();
}

TEST_F(ArchiveLoadingTest, ASceneThatReplacesAnArchivedOneReleasesItsBuffers) {
  const auto [scene, page] = createSceneWithPage();
  // The 8 bytes of the PNG signature and 5000 of filler make the 5008 bytes expected after each
  // load. The length is given so that the string does not depend on the literal's own end.
  const std::string picture = bufferHolding(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p'));
  const Block graphic = createBlockIn("//velmar.qor/graphic", page);
  auto fill = qor().createFill("image");
  ASSERT_TRUE(qor().setString(fill.value(), "fill/image/imageFileURI", picture).hasValue());
  ASSERT_TRUE(qor().setFill(graphic, fill.value()).hasValue());
  std::optional<QORResult<types::Data>> saved;
  qor().saveSceneToArchive(scene, [&](QORResult<types::Data> archive) { saved = std::move(archive); });
  for (int frame = 0; frame < 200 && !saved; ++frame) qor().update();
  ASSERT_TRUE(saved && saved->hasValue());
  const std::string bytes = scene::archival::testing::toText(saved->value());
  const std::string url = bufferHolding(bytes);
  // The host's two buffers (the picture, the archive) and one per entry.
  for (const bool streamed : {false, true}) {
    // Set by the first load of each road. The four loads after it have to arrive at the same
    // count, which holds only if each one releases as many buffers as it adds.
    std::optional<std::size_t> held;
    std::string previous;
    for (int load = 0; load < 5; ++load) {
      // Repeated for each load because the end of the round switches the flag off again.
      if (streamed) streamFrom(bytes);
      auto loaded = loadScene(streamed ? kStreamedUrl : url);
      ASSERT_TRUE(loaded.hasValue()) << errorText(loaded.error());
      if (!held) held = bufferCount();
      EXPECT_EQ(bufferCount(), *held) << "load " << load << (streamed ? " (streamed)" : "");
      const std::string image = imageOfTheScene(qor());
      ASSERT_TRUE(image.starts_with("buffer://") && image != picture) << image;
      EXPECT_EQ(qor().getBufferLength(image).value(), 5008u) << "the new scene's image is there";
      // The first round of a road has no earlier image to look for. From the second on, the image
      // of the replaced scene must be gone, which a steady count alone would not show.
      if (!previous.empty()) {
        EXPECT_FALSE(qor().getBufferLength(previous).hasValue()) << "the old one is gone";
      }
      previous = image;
      // The new scene's history starts with the load: no step leads back.
      EXPECT_FALSE(qor().canUndo().value());
      settings().features.fileSystemUsageEnabled = false;
    }
    services().get<resource::ResourceRegistry>().removeResource(kStreamedUrl);
  }
  EXPECT_TRUE(qor().getBufferLength(picture).hasValue()) << "the host's buffers stay";

  // A document that names an archive's buffer keeps it when it replaces
  // the scene; a new scene lets it go.
  std::optional<QORResult<std::string>> text;
  SaveToStringOptions options;
  // Lets the saved text keep the buffer URI of the image, which the load below has to find again.
  options.allowedResourceSchemes = {"buffer", "bundle"};
  qor().saveSceneToString(toBlock(rootScene()), [&](QORResult<std::string> document) { text = std::move(document); },
                          options);
  for (int frame = 0; frame < 200 && !text; ++frame) qor().update();
  ASSERT_TRUE(text && text->hasValue()) << (text ? errorText(text->error()) : "no answer");
  const std::string named = imageOfTheScene(qor());
  std::optional<QORResult<unsigned int>> reloaded;
  // The scene that goes and the scene that comes name the same buffer. A release that went by the
  // old scene alone would take the image from the new one.
  qor().loadSceneFromString(text->value(), [&](QORResult<unsigned int> result) { reloaded = std::move(result); });
  for (int frame = 0; frame < 200 && !reloaded; ++frame) qor().update();
  ASSERT_TRUE(reloaded && reloaded->hasValue());
  EXPECT_EQ(imageOfTheScene(qor()), named);
  EXPECT_TRUE(qor().getBufferLength(named).hasValue());
  // Nothing in the new scene names the buffer, so it goes now, while `picture`, which the test
  // made itself, has to survive this as well.
  createSceneWithPage();
  EXPECT_FALSE(qor().getBufferLength(named).hasValue());
  EXPECT_TRUE(qor().getBufferLength(picture).hasValue());
}

TEST_F(ArchiveLoadingTest, BuffersOfALoadedBlocksArchiveStayWhileUndoCanBringTheirBlocksBack) {
  const auto [scene, page] = createSceneWithPage();
  const std::string document = blocksDocumentNaming(qor(), "{{scene_root}}/images/1.png");
  const std::string url = bufferHolding(
      buildZip({{.name = "blocks.blocks", .content = document}, {.name = "images/1.png", .content = "png bytes"}}).bytes);
  auto loaded = loadBlocks(url);
  ASSERT_TRUE(loaded.hasValue()) << errorText(loaded.error());
  // Puts the graphic on the page, so that destroying it and bringing it back are changes to the
  // scene that the history covers.
  ASSERT_TRUE(qor().appendChild(page, loaded->front()).hasValue());
  const auto imageOf = [&](Block block) {
    return qor().getString(qor().getFill(block).value(), "fill/image/imageFileURI").value();
  };
  const std::string image = imageOf(loaded->front());
  ASSERT_TRUE(image.starts_with("buffer://")) << image;
  qor().update();
  // Records the state with the graphic in it, which is what the undo below returns to. The frame
  // before it lets the changes settle first.
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  // From here until the undo no live block names the buffer; the history is what still needs it.
  ASSERT_TRUE(qor().destroy(loaded->front()).hasValue());
  qor().update();
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  // The undo has to bring the block back under its old id, since the checks after it go on using
  // that id.
  ASSERT_TRUE(qor().isValid(loaded->front()));
  EXPECT_EQ(imageOf(loaded->front()), image);
  // The 9 bytes of "png bytes": the buffer still has its content, and the URI on the fill is not
  // just a name left over.
  EXPECT_EQ(qor().getBufferLength(image).value(), 9u);
  // A new scene takes the history along, and the buffer with it.
  createSceneWithPage();
  EXPECT_FALSE(qor().getBufferLength(image).hasValue());
}

TEST_F(ArchiveLoadingTest, AVideoEntryWithoutATemporaryFileFailsTheStreamedLoad) {
  createSceneWithPage();
  const ecs::Entity before = rootScene();
  const std::string video = std::string("\0\0\0\x18" "ftypisom", 12) + std::string(3000, 'v');
  const std::string document = blocksDocumentNaming(qor(), "{{scene_root}}/videos/1.mp4");
  streamFrom(buildZip({{.name = "blocks.blocks", .content = document}, {.name = "videos/1.mp4", .content = video}}).bytes);
  // No buffer holds this archive, as it is streamed, so a difference after the load comes from its
  // entries.
  const std::size_t buffers = bufferCount();
  const char* previous = std::getenv("TMPDIR");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("TMPDIR", "/nonexistent/folder", 1);
  auto loaded = loadBlocks(kStreamedUrl);
  // TMPDIR belongs to the whole process, so it is put back before the first ASSERT. A failed
  // ASSERT leaves the test at once, and later tests would then run with the folder that does not
  // exist. An unset variable is unset again, not set to an empty string.
  if (kept) {
    ::setenv("TMPDIR", kept->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_FALSE(loaded.hasValue());
  // Names the entry, so the reader learns which file could not be unpacked.
  EXPECT_EQ(errorText(loaded.error()).find(
                "Archival request failed: Failed to create a temporary file for entry 'videos/1.mp4'."),
            0u)
      << errorText(loaded.error());
  // The load ends without a trace: no buffer of an entry stays behind, and the scene is the one
  // from before.
  EXPECT_EQ(bufferCount(), buffers);
  EXPECT_EQ(rootScene(), before);
}

}  // namespace
}  // namespace qor::testing
