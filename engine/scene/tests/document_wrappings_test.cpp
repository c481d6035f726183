// The wrappings a document comes in, read at every door: a scene at the
// string, in-place and host-text doors and a block set at its door, each
// wrapped the same way, load alike or are refused for the same cause (one
// first reading stage unwraps for all of them: a "QOR2" envelope decoded
// and read again, zstd recognised by its magic alone, any other bytes the
// text as they are).
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compression/compression_service.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/tests/serializer_fixture.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/text_chunks.h"

namespace qor::editor::testing {
namespace {

using scene::SceneSerializationActions;
using Bytes = std::string;

class DocumentWrappingsTest : public SerializerFixture {
 protected:
  Bytes zstd(const Bytes& text, int level = 1) {
    auto& compressor = services.get<compression::ICompressionService>();
    auto packed = compressor.compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                      {compression::CompressionFormat::Zstd, std::uint8_t(level)});
    EXPECT_TRUE(packed.hasValue());
    return Bytes(packed.value().begin(), packed.value().end());
  }
};

Bytes base64(const Bytes& bytes) {
  return serialize::encodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
Bytes qor1(const Bytes& text) { return "QOR1" + base64(text); }
Bytes qor2(const Bytes& bytes) { return "QOR2" + base64(bytes); }

// Base64 of RFC 4648's URL-safe alphabet, which the envelopes do not use.
Bytes urlSafe(Bytes text) {
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

Bytes unpadded(Bytes text) {
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// A skippable frame of zstd (magic 0x184D2A50, little-endian) of four bytes.
Bytes skippable() { return Bytes("\x50\x2a\x4d\x18\x04\x00\x00\x00" "abcd", 12); }

// How a door answered: "loads", or the refusal's kind (the door's own
// "not a valid serialization" is "invalid") and its bracketed reason with
// its numbers left out (the documents' lengths differ).
std::string outcomeOf(bool loaded, const Error* error) {
  if (loaded) return "loads";
  const std::string message = error->getMessage();
  std::string reason;
  if (message.starts_with("[")) {
    for (const char c : message.substr(1, message.find(']') - 1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        reason += c;
      } else if (!reason.ends_with('#')) {
        reason += '#';
      }
    }
  }
  std::string kind(error->id());
  if (kind == "EDITOR.SCENE_INPUT_INVALID" || kind == "SCENE.BLOCKS_INPUT_INVALID") kind = "invalid";
  return kind + (reason.empty() ? "" : " [" + reason + "]");
}

types::TextChunks chunksOf(const Bytes& text) {
  types::TextChunks chunks;
  chunks.length = text.size();
  chunks.read = [&text](std::size_t from, std::size_t count) {
    return std::string_view(text).substr(std::min(from, text.size()), count);
  };
  chunks.wholeInto = [&text](const std::function<char*(std::size_t)>& room) {
    char* to = room(text.size() + 1);
    std::copy(text.begin(), text.end(), to);
    to[text.size()] = '\0';
    return text.size();
  };
  return chunks;
}

TEST_F(DocumentWrappingsTest, EveryWrappingReadsAlikeAtEveryDoor) {
  const Built b = buildScene();
  const Bytes scene = serialize::decodeQOR1String(*SceneSerializationActions::saveSceneToString(services, b.scene, {}, false));
  const Bytes blocks = serialize::decodeQOR1String(*SceneSerializationActions::saveBlocksToString(services, {b.graphic}));
  ASSERT_TRUE(scene.starts_with("{") && blocks.starts_with("{"));
  const char* invalidJson = "invalid [the text is no JSON: an invalid value at byte # of the document]";
  struct Row {
    const char* what;
    std::function<Bytes(const Bytes&)> wrap;
    std::string outcome;  // at both doors
    bool text = true;     // a text a host can hand over as a string
  };
  const std::vector<Row> rows = {
      {"plain JSON", [](const Bytes& d) { return d; }, "loads"},
      {"white space around it", [](const Bytes& d) { return " \n\t" + d + "\r\n "; }, "loads"},
      {"QOR1", [](const Bytes& d) { return qor1(d); }, "loads"},
      {"QOR1 unpadded", [](const Bytes& d) { return unpadded(qor1(d + "  ")); }, "loads"},
      {"QOR1 with a line break after it", [](const Bytes& d) { return qor1(d) + "\n"; }, "loads"},
      {"QOR1 of QOR1", [](const Bytes& d) { return qor1(qor1(d)); }, invalidJson},
      {"QOR1, URL-safe", [](const Bytes& d) { return urlSafe(qor1(d + "?>")); }, "invalid"},
      {"QOR1 cut inside its Base64 by NUL bytes",
       [](const Bytes& d) { const Bytes e = qor1(d); return e.substr(0, 44) + Bytes(100, '\0') + e.substr(44); },
       "invalid [the text is no JSON: a string that does not end at byte # of the document]"},
      {"QOR1 cut by more NUL bytes than documents/maxWhiteSpace",
       [](const Bytes& d) { const Bytes e = qor1(d); return e.substr(0, 44) + Bytes(70000, '\0') + e.substr(44); },
       "invalid [JSON text holds more white space in one place than the limit of # bytes set by "
       "\"documents/maxWhiteSpace\"]"},
      {"zstd", [this](const Bytes& d) { return zstd(d); }, "loads", false},
      {"zstd at level 19", [this](const Bytes& d) { return zstd(d, 19); }, "loads", false},
      {"zstd of QOR1", [this](const Bytes& d) { return zstd(qor1(d)); }, "loads", false},
      {"zstd of QOR2", [this](const Bytes& d) { return zstd(qor2(zstd(d))); }, "invalid", false},
      {"zstd in two frames", [this](const Bytes& d) { return zstd(d.substr(0, 10)) + zstd(d.substr(10)); }, "loads", false},
      {"zstd with bytes after its frame", [this](const Bytes& d) { return zstd(d) + "junk"; },
       "EDITOR.SCENE_DECOMPRESS_FAILED", false},
      {"zstd cut short", [this](const Bytes& d) { const Bytes z = zstd(d); return z.substr(0, z.size() - 5); },
       "EDITOR.SCENE_DECOMPRESS_FAILED", false},
      {"zstd of text that is no JSON", [this](const Bytes&) { return zstd("hello"); }, "invalid", false},
      {"zstd after a skippable frame", [this](const Bytes& d) { return skippable() + zstd(d); }, invalidJson, false},
      {"zstd with a skippable frame after it", [this](const Bytes& d) { return zstd(d) + skippable(); }, "loads", false},
      {"zstd of nothing", [this](const Bytes&) { return zstd(""); }, "invalid", false},
      {"QOR2 of zstd", [this](const Bytes& d) { return qor2(zstd(d)); }, "loads"},
      {"QOR2 of zstd of QOR1", [this](const Bytes& d) { return qor2(zstd(qor1(d))); }, "loads"},
      {"QOR2 of zstd, unpadded", [this](const Bytes& d) { return unpadded(qor2(zstd(d + " "))); }, "loads"},
      {"QOR2 of zstd with white space after it", [this](const Bytes& d) { return qor2(zstd(d)) + " \n"; }, "loads"},
      {"QOR2 of QOR2 of zstd", [this](const Bytes& d) { return qor2(qor2(zstd(d))); }, "loads"},
      {"QOR2 of plain JSON", [](const Bytes& d) { return qor2(d); }, "loads"},
      {"QOR2 of QOR1", [](const Bytes& d) { return qor2(qor1(d)); }, "loads"},
      {"QOR2 of QOR2 of plain JSON", [](const Bytes& d) { return qor2(qor2(d)); }, "loads"},
      {"QOR2 of a skippable frame and zstd", [this](const Bytes& d) { return qor2(skippable() + zstd(d)); }, invalidJson},
      {"QOR2 of zstd, URL-safe", [this](const Bytes& d) { return urlSafe(qor2(zstd(d + "???>>>"))); }, "invalid"},
      {"QOR2 of zstd cut short", [this](const Bytes& d) { const Bytes z = zstd(d); return qor2(z.substr(0, z.size() / 2)); },
       "EDITOR.SCENE_DECOMPRESS_FAILED"},
      {"QOR2 of zstd of text that is no JSON", [this](const Bytes&) { return qor2(zstd("hello")); }, "invalid"},
      {"QOR2 of zstd with a line break inside its Base64",
       [this](const Bytes& d) { const Bytes e = qor2(zstd(d)); return e.substr(0, 20) + "\n" + e.substr(20); },
       "EDITOR.SCENE_DECOMPRESS_FAILED"},
      {"QOR2 of three NUL bytes", [](const Bytes&) { return Bytes("QOR2AAAA"); }, invalidJson},
      {"QOR2 and one Base64 character", [](const Bytes&) { return Bytes("QOR2A"); }, "invalid"},
      {"QOR2 and padding", [](const Bytes&) { return Bytes("QOR2===="); }, "invalid"},
      {"QOR2 alone", [](const Bytes&) { return Bytes("QOR2"); }, invalidJson},
      {"QOR2 of QOR1 written as Base64", [](const Bytes& d) { return "QOR2" + qor1(d); }, "invalid"},
      {"qor2 in small letters", [this](const Bytes& d) { return "qor2" + base64(zstd(d)); }, invalidJson},
      {"QOR2 after white space", [this](const Bytes& d) { return " " + qor2(zstd(d)); }, invalidJson},
      {"a byte-order mark before the JSON", [](const Bytes& d) { return "\xef\xbb\xbf" + d; }, invalidJson},
      {"plain JSON and a NUL after it", [](const Bytes& d) { return d + Bytes(1, '\0'); },
       "invalid [the text is no JSON: more after the end of the value at byte # of the document]"},
      {"QOR1 of plain JSON and a NUL after it", [](const Bytes& d) { return qor1(d + Bytes(1, '\0')); },
       "invalid [the text is no JSON: more after the end of the value at byte # of the document]"},
      {"QOR2 of zstd of plain JSON and a NUL after it", [this](const Bytes& d) { return qor2(zstd(d + Bytes(1, '\0'))); },
       "invalid [the text is no JSON: more after the end of the value at byte # of the document]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes wrappedScene = row.wrap(scene);
    auto fromString = SceneSerializationActions::loadSceneFromString(services, wrappedScene, std::nullopt, false);
    const std::string sceneOutcome = outcomeOf(fromString.hasValue(), fromString ? nullptr : &fromString.error());
    auto loadedBlocks = SceneSerializationActions::loadBlocksFromString(services, row.wrap(blocks), std::nullopt);
    const std::string blocksOutcome = outcomeOf(loadedBlocks.hasValue(), loadedBlocks ? nullptr : &loadedBlocks.error());
    EXPECT_EQ(sceneOutcome, blocksOutcome) << "the scene door against the block door";
    EXPECT_TRUE(sceneOutcome.starts_with(row.outcome)) << sceneOutcome << "\n" << blocksOutcome;
    if (loadedBlocks) EXPECT_EQ(loadedBlocks->size(), 1u);
    Bytes inPlace = wrappedScene;
    auto placed = SceneSerializationActions::loadSceneInPlace(services, inPlace, false);
    EXPECT_EQ(outcomeOf(placed.hasValue(), placed ? nullptr : &placed.error()), sceneOutcome) << "in place";
    if (!row.text) continue;
    auto hosted = SceneSerializationActions::loadSceneFromHostText(services, chunksOf(wrappedScene), false);
    EXPECT_EQ(outcomeOf(hosted.hasValue(), hosted ? nullptr : &hosted.error()), sceneOutcome) << "from the host";
  }
}

// A document of 16 to 29 bytes that is a JSON string, not an object: the
// same cause at every scene door (the string door once read it 30 bytes
// long, the copy's length its inline room's, and found more after it).
TEST_F(DocumentWrappingsTest, AJsonStringIsNoSceneAtEveryDoor) {
  for (const Bytes text : {Bytes("\"//velmar.qor/shape/line\""), Bytes("\"0123456789abcd\""), Bytes("[1, 2, 3, 4, 5, 6, 7]")}) {
    SCOPED_TRACE(text);
    // Compressed, it stops as it comes out: it opens no object.
    for (const Bytes& wrapped : {text, qor1(text), qor2(text), qor2(zstd(text))}) {
      auto fromString = SceneSerializationActions::loadSceneFromString(services, wrapped, std::nullopt, false);
      ASSERT_FALSE(fromString);
      EXPECT_EQ(fromString.error().getMessage(), wrapped.starts_with("QOR2KLUv")
                                                     ? "[the text opens no JSON object within its first 65536 bytes] "
                                                       "Received scene input is not a valid serialization.\n"
                                                     : "Invalid scene file: \"format\" key not found.\n")
          << wrapped;
      Bytes inPlace = wrapped;
      auto placed = SceneSerializationActions::loadSceneInPlace(services, inPlace, false);
      ASSERT_FALSE(placed);
      EXPECT_EQ(placed.error().getMessage(), fromString.error().getMessage()) << wrapped;
      auto hosted = SceneSerializationActions::loadSceneFromHostText(services, chunksOf(wrapped), false);
      ASSERT_FALSE(hosted);
      EXPECT_EQ(hosted.error().getMessage(), fromString.error().getMessage()) << wrapped;
    }
  }
}

}  // namespace
}  // namespace qor::editor::testing
