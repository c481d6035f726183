// Saving scene archives through the facade on both roads, and the names the
// resources get inside the archive.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/tests/api_test_support.h"
#include "api/tests/ready_resource.h"
#include "engine/archives/archive_entry_names.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/archives/zip_memory_archive.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/resource_registry.h"

namespace qor::testing {
namespace {

using scene::archival::testing::toData;

// Runs scenes through saveSceneToArchive with fileSystemUsageEnabled off and on, then reopens the
// returned bytes as a zip in memory to check entry names and contents. A test fills a page with
// addImage, sets the flag, calls save, which drives the engine until the callback answers, and
// unpacks the result with entriesOf. The flag has to be set before save, since nothing is passed
// to the save call itself. The last test saves nothing and calls the name builders directly, with
// types taken from the resource registry.
class ArchiveSavingTest : public FacadeTest {
 protected:
  // Entry name -> bytes of a saved archive, in the archive's order.
  std::vector<std::pair<std::string, std::string>> entriesOf(const types::Data& archive) {
    std::vector<std::pair<std::string, std::string>> entries;
    auto reader = scene::archival::ZipMemoryReader::open(archive);
    EXPECT_TRUE(reader.has_value());
    // The function returns a value, so a fatal ASSERT cannot be used here. An archive that does
    // not open gives an empty list, and callers check for that before they index into it.
    if (!reader) return entries;
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
      std::string bytes;
      (void)reader->readEntry(
          i, 1 << 16,
          [&bytes](const std::uint8_t* data, std::size_t size) {
            // Appending makes the entry complete however many pieces the reader delivers.
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
          },
          "");
      // The entry is listed even if its read failed, with the bytes that arrived, so a test that
      // cares about contents must compare them.
      entries.emplace_back(reader->entries()[i].name, bytes);
    }
    return entries;
  }

  QORResult<types::Data> save(Block scene) {
    // Stays empty until the callback runs, which tells "no answer yet" apart from an answer that
    // is an error.
    std::optional<QORResult<types::Data>> result;
    qor().saveSceneToArchive(scene, [&](QORResult<types::Data> saved) { result = std::move(saved); });
    // A save that answers at once needs no update. Otherwise each update moves it on, and the
    // limit of 200 frames keeps a save that never answers from hanging the test.
    for (int frame = 0; frame < 200 && !result; ++frame) qor().update();
    // Here the error only marks that the frames ran out.
    if (!result) return makeError(ErrorId::SCENE_NOT_IMPLEMENTED);
    return *result;
  }

  // A graphic on the page with an image fill on `uri`. Its crop stays as
  // set, so that nothing decodes the bytes, which are no picture.
  void addImage(Block page, const std::string& uri) {
    const Block graphic = createBlockIn("//velmar.qor/graphic", page);
    auto fill = qor().createFill("image");
    // A failed ASSERT leaves this helper but not the calling test, which goes on with an
    // incomplete graphic.
    ASSERT_TRUE(qor().setString(fill.value(), "fill/image/imageFileURI", uri).hasValue());
    ASSERT_TRUE(qor().setFill(graphic, fill.value()).hasValue());
    scene().registry.emplaceOrReplace<types::ContentFillMode>(toEntity(graphic), types::ContentFillMode::Crop);
  }
};

TEST_F(ArchiveSavingTest, AResourceThatDidNotLoadStaysOutOfTheArchiveOnBothRoads) {
  const auto [scene, page] = createSceneWithPage();
  const std::string missing = "buffer://4000000000";
  const std::string picture = qor().createBuffer().value();
  // The explicit length of 8 takes exactly the PNG signature; 40 filler bytes follow, 48 in all.
  // The count under images/ below relies on this buffer being filed as an image.
  ASSERT_TRUE(qor().setBufferData(picture, 0, toData(std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'p'))).hasValue());
  addImage(page, missing);
  addImage(page, picture);
  // The message searched for below has to pass the logger's threshold, so the test sets the level
  // itself.
  services().get<logger::ILoggerService>().threshold = logger::LogLevel::Warning;
  // The same scene is saved twice, so the first save must leave it fit for the second.
  for (const bool service : {false, true}) {
    settings().features.fileSystemUsageEnabled = service;
    ::testing::internal::CaptureStdout();
    auto archive = save(scene);
    // Ends the capture before the first ASSERT, so that an early return cannot leave stdout
    // redirected.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(archive.hasValue()) << service << ": " << errorText(archive.error());
    // Both roads say which resource they left out.
    EXPECT_NE(printed.find("The resource '" + missing + "' is left out of the archive"), std::string::npos)
        << service << ": " << printed;
    const auto entries = entriesOf(archive.value());
    // Guards front(), which is undefined on an empty vector.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, "scene.scene");
    std::size_t images = 0;
    for (const auto& [name, bytes] : entries) {
      // The bare directory entry "images/" has the same prefix and must not count as an image.
      if (name.starts_with("images/") && name != "images/") ++images;
    }
    EXPECT_EQ(images, 1u) << service;
  }
}

TEST_F(ArchiveSavingTest, TheArchivalServiceStreamsResourcesThatAreStillArriving) {
  const auto [scene, page] = createSceneWithPage();
  const std::string big(5u << 20, 'b');
  const std::string arriving = "https://x.test/arriving.png";
  auto provider = std::make_shared<scene::archival::testing::TrickleProvider>(big);
  provider->automatic = true;
  // Registered under its URI before the save, so that the URI already stands for the test's
  // provider when the scene is archived.
  services().get<resource::ResourceRegistry>().setResource(arriving, scene::archival::testing::resourceOver(provider));
  const std::string whole = qor().createBuffer().value();
  ASSERT_TRUE(qor().setBufferData(whole, 0, toData(big)).hasValue());
  addImage(page, arriving);
  addImage(page, whole);
  settings().features.fileSystemUsageEnabled = true;
  auto archive = save(scene);
  ASSERT_TRUE(archive.hasValue()) << errorText(archive.error());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : entriesOf(archive.value())) {
    // Leaves out directory entries and the scene itself, so only the resources remain.
    if (name.ends_with("/") || name == "scene.scene") continue;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 5 MiB; the size is
    // reported instead.
    EXPECT_TRUE(bytes == big) << name << ": " << bytes.size() << " bytes";
    names.push_back(name);
  }
  // A resource still arriving goes to videos/ with its own extension.
  const std::string streamed = "videos/" + std::to_string(scene::archival::hashUriText(arriving)) + ".png";
  // Must be fatal, because the next check indexes both names. Either order of the two is accepted.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0] == streamed || names[1] == streamed) << names[0] << " " << names[1];
}

TEST_F(ArchiveSavingTest, EntryNamesFollowTheTypeOfTheResource) {
  auto& resources = services().get<resource::ResourceRegistry>();
  // These URIs carry no extension, so their folder and suffix can come only from the type
  // registered here.
  putReadyResource(resources, "buffer://77", "x", types::MimeType::AudioMp3);
  putReadyResource(resources, "buffer://78", "x", types::MimeType::FontTtf);
  auto named = [&](const std::string& text, bool prefix) {
    return scene::archival::buildResourceEntryName(services(), types::URI::fromString(text).value(), prefix);
  };
  // Hashes the whole URI text, query included, while the extension is taken from the path alone.
  auto hash = [](const std::string& text) { return std::to_string(scene::archival::hashUriText(text)); };
  // The first row ends in ".jpg" only in its query, so the path's ".PNG" decides and gives
  // "images/" and ".png". Suffixes follow the type, not the spelling: ".JPG" becomes ".jpeg", and
  // ".mp3" read from a URI becomes ".m2a", whereas a buffer registered as AudioMp3 gets ".mp3".
  // Without an extension or a known type the name is the bare hash, with neither folder nor
  // suffix. The prefix flag only puts "{{scene_root}}/" in front.
  struct Case {
    std::string uri;
    bool prefix;
    std::string name;
  } cases[] = {
      {"https://x.test/a/B.PNG?q=1.jpg", true, "{{scene_root}}/images/" + hash("https://x.test/a/B.PNG?q=1.jpg") + ".png"},
      {"https://x.test/photo.JPG", false, "images/" + hash("https://x.test/photo.JPG") + ".jpeg"},
      {"https://x.test/song.mp3", false, "audios/" + hash("https://x.test/song.mp3") + ".m2a"},
      {"buffer://77", false, "audios/" + hash("buffer://77") + ".mp3"},
      {"buffer://78", false, "fonts/" + hash("buffer://78") + ".ttf"},
      {"https://x.test/f.woff2", false, "fonts/" + hash("https://x.test/f.woff2") + ".woff2"},
      {"https://x.test/clip.mov", false, "videos/" + hash("https://x.test/clip.mov") + ".mov"},
      {"https://x.test/pack.zip", false, "applications/" + hash("https://x.test/pack.zip") + ".zip"},
      {"https://x.test/noextension", true, "{{scene_root}}/" + hash("https://x.test/noextension")},
  };
  for (const Case& c : cases) EXPECT_EQ(named(c.uri, c.prefix), c.name) << c.uri;
  // The service's rule reads the extension of the whole path and asks the
  // registry for the detected type.
  EXPECT_EQ(scene::archival::buildArchivePath(services(), "buffer://78"),
            "{{scene_root}}/fonts/" + hash("buffer://78") + ".ttf");
}

}  // namespace
}  // namespace qor::testing
