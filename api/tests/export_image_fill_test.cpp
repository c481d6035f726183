// Exports draw image fills: the picture loaded from its URI stretched over
// the block's frame and moved by the block's crop; the export waits for the
// picture and is cancelled when it cannot be loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "api/tests/cpu_export_fixture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/image_info.h"
#include "engine/types/value_types.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

// A 40 × 2 picture: the left half red, the right half blue.
std::vector<std::uint8_t> redBluePng() {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool left = x < 20;
      // Each pixel is four opaque bytes in RGBA order, so a row takes 40 × 4 = 160 bytes, the
      // stride given to the pixmap below.
      pixels.insert(pixels.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
    }
  }
  const gfx::Pixmap pixmap(gfx::ImageInfo::make(40, 2, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul),
                           pixels.data(), 160);
  auto encoded = gfx::encodePng(pixmap, 6);
  EXPECT_TRUE(encoded.hasValue());
  // When encoding fails the expectation above has already marked the test as failed; the empty
  // vector only lets the setup run on.
  return encoded.hasValue() ? encoded.value() : std::vector<std::uint8_t>{};
}

// Gives each test a 40 × 20 page holding a rectangle of the same size with an image fill. The
// exported graphic is expected to be 40 pixels wide, so pixel columns read directly as frame
// units.
class ExportImageFillTest : public CpuExportTest {
 protected:
  void SetUp() override {
    api = makeCpuFacade();
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("export_image_fill_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Local files are read only from the folders the host allows.
    settings().web.localFileDirectories = fs::canonical(dir).string();
    write("picture.png", redBluePng());
    // The first four bytes of the PNG signature followed by junk: the file exists and can be read,
    // but holds no decodable picture.
    write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    std::tie(sceneBlock, page) = createSceneWithPage(40.0f, 20.0f);
    graphic = qor().create("graphic").value();
    EXPECT_TRUE(qor().setShape(graphic, qor().createShape("rect").value()).hasValue());
    EXPECT_TRUE(qor().setFill(graphic, qor().createFill("image").value()).hasValue());
    EXPECT_TRUE(qor().setWidth(graphic, 40.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(graphic, 20.0f).hasValue());
    EXPECT_TRUE(qor().appendChild(page, graphic).hasValue());
    // The crops below are drawn as set.
    EXPECT_TRUE(qor().setContentFillMode(graphic, types::ContentFillMode::Crop).hasValue());
  }
  void TearDown() override {
    FacadeTest::TearDown();
    // The error_code overload does not throw, so a folder that cannot be removed does not disturb
    // the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is closed when it goes out of scope, so the bytes are written out before the
    // method returns.
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  void useFile(const std::string& name) {
    const Block fill = qor().getFill(graphic).value();
    ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "file://" + (dir / name).string()).hasValue());
  }

  // At most one of the two is set. Both stay empty when the export never answers or when its bytes
  // do not decode.
  struct Outcome {
    std::optional<gfx::Bitmap> image;
    std::optional<std::string> error;
  };

  // Exports the graphic as PNG, running updates until the export answers.
  Outcome exportGraphic() {
    Outcome outcome;
    bool called = false;
    qor().exportToBuffer(
        graphic, "image/png",
        [&](QORResult<types::Data> result) {
          // Set before the early return below, so that an error ends the wait as well as a result
          // does.
          called = true;
          if (!result.hasValue()) {
            // The id comes first because a test compares the start of this text.
            outcome.error = std::string(result.error().id()) + " " + result.error().getMessage();
            return;
          }
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.value().bytes.get());
          auto decoded = gfx::decodeImage(std::span(bytes, result.value().size));
          if (decoded) outcome.image = std::move(*decoded);
        },
        ExportOptions{});
    // The answer may come during a later update, so up to 500 rounds are run; with 2 ms of sleep
    // in each, an export that never answers gives up after a second or more.
    for (int i = 0; i < 500 && !called; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      qor().update();
    }
    EXPECT_TRUE(called);
    return outcome;
  }

  fs::path dir;
  Block graphic = 0;
};

// 'r' red, 'b' blue.
char colourAt(const gfx::Bitmap& image, int x, int y) {
  const gfx::Color4f c = image.pixmap().getColor(x, y);
  // The thresholds leave room for small rounding only. A blended or translucent pixel gives '?',
  // which matches no expected letter.
  if (c.a > 0.95f && c.r > 0.9f && c.b < 0.1f) return 'r';
  if (c.a > 0.95f && c.b > 0.9f && c.r < 0.1f) return 'b';
  return '?';
}

TEST_F(ExportImageFillTest, ThePictureFillsTheFrameThroughTheCrop) {
  useFile("picture.png");
  // In Crop the crop is the one set; Cover and Contain compute their own.
  ASSERT_TRUE(qor().setContentFillMode(graphic, types::ContentFillMode::Crop).hasValue());
  // A crop holds two scales, a turn in radians and a move in fractions of the frame. For scale 2
  // moved by -0.5, x = 5 is 0.125 of the frame and shows the picture at (0.125 + 0.5) / 2 = 0.31,
  // which is red; x = 35 shows (0.875 + 0.5) / 2 = 0.69, which is blue.
  const struct {
    const char* what;
    types::Crop crop;
    char left, right;  // at x = 5 and x = 35
  } cases[] = {
      {"identity: stretched over the frame", {}, 'r', 'b'},
      {"scaled twice about the left edge: only the red half shows", {2.0f, 1.0f, 0.0f, 0.0f, 0.0f}, 'r', 'r'},
      {"scaled and moved left by half the frame", {2.0f, 1.0f, 0.0f, -0.5f, 0.0f}, 'r', 'b'},
      {"scaled and moved left by the whole frame", {2.0f, 1.0f, 0.0f, -1.0f, 0.0f}, 'b', 'b'},
      {"half a turn about the top left, moved back", {1.0f, 1.0f, 3.14159265f, 1.0f, 1.0f}, 'b', 'r'},
  };
  for (const auto& c : cases) {
    // Replaces the crop left by the previous case, so the cases do not add up.
    scene().registry.emplaceOrReplace<types::Crop>(toEntity(graphic), c.crop);
    const Outcome outcome = exportGraphic();
    // The streamed message is evaluated only when the assertion fails, so the empty optional is
    // not dereferenced on success.
    ASSERT_FALSE(outcome.error) << c.what << ": " << *outcome.error;
    ASSERT_TRUE(outcome.image) << c.what;
    ASSERT_EQ(outcome.image->width(), 40) << c.what;
    EXPECT_EQ(colourAt(*outcome.image, 5, 10), c.left) << c.what;
    EXPECT_EQ(colourAt(*outcome.image, 35, 10), c.right) << c.what;
  }
}

TEST_F(ExportImageFillTest, APictureThatCannotBeLoadedCancelsTheExport) {
  for (const char* name : {"missing.png", "broken.png"}) {
    useFile(name);
    const Outcome outcome = exportGraphic();
    ASSERT_TRUE(outcome.error) << name;
    // The id is 31 characters long; the message after it is left out of the comparison.
    EXPECT_EQ(outcome.error->substr(0, 31), "ENCODE.CANCELLED_BY_BLOCK_ERROR") << name;
    EXPECT_FALSE(outcome.image) << name;
  }
}

TEST_F(ExportImageFillTest, AFillWithoutPictureShowsThePlaceholderShading) {
  const Block fill = qor().getFill(graphic).value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "").hasValue());
  const Outcome outcome = exportGraphic();
  ASSERT_FALSE(outcome.error) << *outcome.error;
  ASSERT_TRUE(outcome.image);
  // Grey at alpha 41 over white at alpha 40 at the top, black at alpha 20
  // at the bottom.
  const gfx::Color4f top = outcome.image->pixmap().getColor(20, 0);
  const gfx::Color4f bottom = outcome.image->pixmap().getColor(20, 19);
  // Source-over adds the alphas as a + b(1 - a): 41/255 + 40/255 × (1 - 41/255) = 0.29 at the top,
  // and with 20 in place of 40 it is 0.23 at the bottom.
  EXPECT_NEAR(top.a, 0.29f, 0.02f);
  EXPECT_NEAR(bottom.a, 0.23f, 0.02f);
  // The red values are larger than the alphas, so these are unpremultiplied colours.
  EXPECT_NEAR(top.r, 0.81f, 0.03f);
  EXPECT_NEAR(bottom.r, 0.49f, 0.04f);
  EXPECT_FLOAT_EQ(top.r, top.b);
}

}  // namespace
}  // namespace qor::testing
