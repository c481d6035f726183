// Images by URI: the cache, decoding with its size limit, failure states
// and eviction.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/entities/entities_service.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/background_image_decodes.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/svg_image.h"
#include "engine/resources/tests/media_test_support.h"

namespace qor::compute {
namespace {

using resource::ResourceError;
using resource::ResourceLifetime;
using resource::ResourceState;
using testing::MediaServices;
using testing::pngOf;
using types::MimeType;

constexpr auto kReferenced = ResourceLifetime::Referenced;

TEST(ImageCacheTest, ADecodedImageIsCachedAndCountedOnce) {
  MediaServices env;
  env.putReady("mem://a.png", pngOf(30, 20), MimeType::ImagePng);
  const ImageLoadResult first = getImage(env.services, "mem://a.png", kReferenced);
  ASSERT_TRUE(first.image);
  EXPECT_EQ(first.status.state, ResourceState::Ready);
  EXPECT_EQ(first.image->getType(), ImageType::Raster);
  EXPECT_EQ(first.image->getWidth(), 30.0f);
  EXPECT_EQ(first.image->getHeight(), 20.0f);
  EXPECT_EQ(env.images->totalBytes, 30u * 20u * 4u);

  // The registry entry may go: the hit touches nothing but the cache, and
  // the lazy image keeps its bytes.
  env.registry->removeResource("mem://a.png");
  const ImageLoadResult second = getImage(env.services, "mem://a.png", kReferenced);
  EXPECT_EQ(second.image, first.image);
  EXPECT_EQ(second.status, (ResourceStatus{.state = ResourceState::Ready}));
  EXPECT_EQ(env.registry->findResource("mem://a.png"), nullptr);
  EXPECT_EQ(env.images->totalBytes, 30u * 20u * 4u);
  const auto& pixels = static_cast<const RasterImage&>(*second.image).image();
  ASSERT_NE(pixels->bitmap(), nullptr);
  EXPECT_EQ(pixels->bitmap()->width(), 30);
}

TEST(ImageCacheTest, BlankAndPendingUrisGiveNoImage) {
  MediaServices env;
  const ImageLoadResult blank = getImage(env.services, "   ", kReferenced);
  EXPECT_FALSE(blank.image);
  EXPECT_EQ(blank.status, (ResourceStatus{.state = ResourceState::Failed, .error = ResourceError::Unsupported}));
  EXPECT_TRUE(env.registry->entries().empty());

  env.putPending("mem://slow.png");
  const ImageLoadResult pending = getImage(env.services, "mem://slow.png", kReferenced);
  EXPECT_FALSE(pending.image);
  EXPECT_EQ(pending.status.state, ResourceState::Pending);
  EXPECT_FALSE(isImageReady(env.services, "mem://slow.png", kReferenced));
  EXPECT_FALSE(isImageReady(env.services, "mem://never-asked.png", kReferenced));
  EXPECT_EQ(env.registry->findResource("mem://never-asked.png"), nullptr);

  env.putReady("mem://slow.png", pngOf(2, 2), MimeType::ImagePng);
  EXPECT_TRUE(isImageReady(env.services, "mem://slow.png", kReferenced));
  EXPECT_TRUE(getImage(env.services, "mem://slow.png", kReferenced).image);
  EXPECT_EQ(env.images->size(), 1u);
}

TEST(ImageCacheTest, UndecodableResourcesFailOnceAndAreMarkedInTheRegistry) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MimeType type;
    const char* message;
    // Why, as the block's error and the messages give it.
    std::string reason;
  };
  std::vector<std::uint8_t> truncated = pngOf(8, 8);
  truncated.resize(20);
  const std::vector<Case> cases = {
      {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}, MimeType::ImagePng, "Failed to decode image.", "Unknown image format"},
      {"truncated header", truncated, MimeType::ImagePng, "Failed to decode image.",
       "Could not read the PNG header: The PNG's IHDR chunk declares 13 bytes, but only 0 follow"},
      {"heic", {0, 0, 0, 24}, *types::mimeTypeFromString("image/heic"), "Unsupported image mime type: image/heic",
       "the file is image/heic, which the engine does not read as an image"},
      {"broken svg", {'<', 's', 'v', 'g'}, MimeType::ImageSvg, "Failed to parse SVG.", "Failed to parse SVG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaServices env;
    env.putReady("mem://x", c.bytes, c.type);
    const ImageLoadResult result = getImage(env.services, "mem://x", kReferenced);
    EXPECT_FALSE(result.image);
    EXPECT_EQ(result.status.failure, c.reason);
    EXPECT_EQ(result.status, (ResourceStatus{.state = ResourceState::Failed,
                                             .error = ResourceError::ImageDecodingFailed,
                                             .failure = c.reason}));
    EXPECT_TRUE(env.log().saw(logger::LogLevel::Error, c.message));
    EXPECT_EQ(env.registry->findResource("mem://x")->state, ResourceState::Failed);
    EXPECT_EQ(env.registry->findResource("mem://x")->error, ResourceError::ImageDecodingFailed);
    // Nothing is kept of bytes that do not decode.
    EXPECT_EQ(env.registry->findResource("mem://x")->data, nullptr);
    EXPECT_EQ(env.images->size(), 0u);
    // The failed entry answers the next request; nothing is decoded again.
    const std::size_t lines = env.log().lines.size();
    EXPECT_EQ(getImage(env.services, "mem://x", kReferenced).status.state, ResourceState::Failed);
    EXPECT_EQ(env.log().lines.size(), lines);
  }
}

TEST(ImageCacheTest, PixelsThatDoNotDecodeFailWhenTheImageIsToBeDrawn) {
  // The header reads; the image data is cut after its first 4 bytes.
  std::vector<std::uint8_t> cut = pngOf(64, 64);
  cut.resize(33 + 8 + 4);
  MediaServices env;
  env.putReady("mem://cut.png", cut, MimeType::ImagePng);
  env.putReady("mem://whole.png", pngOf(64, 64), MimeType::ImagePng);
  // Asked about, the picture has its header's size.
  const ImageLoadResult asked = getImage(env.services, "mem://cut.png", kReferenced);
  ASSERT_TRUE(asked.image);
  EXPECT_EQ(asked.image->getWidth(), 64.0f);
  // To be drawn, it fails as bytes that do not decode, and stays failed.
  const ImageLoadResult drawn = getDecodedImage(env.services, "mem://cut.png", kReferenced);
  EXPECT_FALSE(drawn.image);
  const ResourceStatus undecodable{.state = ResourceState::Failed,
                                   .error = ResourceError::ImageDecodingFailed,
                                   .failure = "Could not decode the PNG: The PNG ends early"};
  EXPECT_EQ(drawn.status.failure, undecodable.failure);
  EXPECT_EQ(drawn.status, undecodable);
  EXPECT_TRUE(env.log().saw(logger::LogLevel::Error, "Failed to decode image."));
  EXPECT_EQ(env.registry->findResource("mem://cut.png")->error, ResourceError::ImageDecodingFailed);
  EXPECT_EQ(getImage(env.services, "mem://cut.png", kReferenced).status, undecodable);
  // A whole file is drawn as it is, decoded and kept in the cache.
  const ImageLoadResult whole = getDecodedImage(env.services, "mem://whole.png", kReferenced);
  ASSERT_TRUE(whole.image);
  EXPECT_EQ(whole.status.state, ResourceState::Ready);
  EXPECT_TRUE(static_cast<const RasterImage&>(*whole.image).image()->isDecoded());
  EXPECT_EQ(env.images->size(), 1u);
}

TEST(ImageCacheTest, LargeImagesAreDownscaledOnceToTheLimit) {
  struct Case {
    int width, height, engineLimit, callerLimit;
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {160, 40, 64, 0, 64, 16},   // the engine's limit
      {160, 40, 64, 20, 20, 5},   // the caller's smaller limit
      {90, 90, 64, 30, 30, 30},   // a square takes the height branch
      {64, 64, 64, 0, 64, 64},    // exactly the limit: kept as it is
      {70, 30, 64, 100, 64, 27},  // a larger caller limit does not lift the engine's
      {300, 1, 64, 0, 64, 1},     // a side that rounds to 0 keeps 1 pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " limits " << c.engineLimit << "/" << c.callerLimit);
    MediaServices env;
    env.settings().maxImageSize = c.engineLimit;
    env.putReady("mem://big.png", pngOf(c.width, c.height), MimeType::ImagePng);
    const ImageLoadResult result = getImage(env.services, "mem://big.png", kReferenced, c.callerLimit);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->getWidth(), float(c.expectedWidth));
    EXPECT_EQ(result.image->getHeight(), float(c.expectedHeight));
    // The size is known from the header; the pixels decode, reduced, when
    // they are first needed.
    const auto& pixels = static_cast<const RasterImage&>(*result.image).image();
    EXPECT_TRUE(pixels->isLazy());
    EXPECT_FALSE(pixels->isDecoded());
    ASSERT_NE(pixels->bitmap(), nullptr);
    EXPECT_EQ(pixels->bitmap()->width(), c.expectedWidth);
    // The scaled pixels keep the colour (premultiplied BGRA, opaque).
    const std::uint8_t* p = pixels->bitmap()->pixmap().row(c.expectedHeight / 2) + (c.expectedWidth / 2) * 4;
    EXPECT_NEAR(p[2], 200, 2);
    EXPECT_NEAR(p[1], 40, 2);
    EXPECT_EQ(p[3], 255);
  }
}

// Runs the update hook of the background decodes until no job is left (at
// most 30 s).
void endBackgroundDecodes(BackgroundImageDecodes& decodes) {
  for (const auto start = std::chrono::steady_clock::now();
       decodes.hasHookWork() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    decodes.preUpdate();
  }
}

TEST(ImageCacheTest, ABlockWhosePictureEndedDecodingIsWokenBeforeTheNextPassDrawsAnything) {
  // The hooks that run before a pass's systems wake the blocks of the jobs
  // that have ended, so that the pass that finds them done draws them (an
  // export waiting on the picture ends in that update), not the one after.
  MediaServices env;
  auto& scene = env.services.get<entities::SceneEntitiesService>();
  auto& decodes = env.services.add(std::make_unique<BackgroundImageDecodes>(scene));
  env.putReady("mem://large.png", pngOf(2048, 1024), MimeType::ImagePng);
  const ecs::Entity waiting = scene.registry.create();
  scene.registry.emplace<designblocks::WaitingOnResource>(waiting, designblocks::WaitingOnResource{"mem://large.png"});
  EXPECT_FALSE(getDecodedImage(env.services, "mem://large.png", kReferenced).image);
  for (const auto start = std::chrono::steady_clock::now();
       decodes.isDecoding("mem://large.png") && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(decodes.isDecoding("mem://large.png"));
  env.services.runPreUpdateHooks();
  EXPECT_TRUE(scene.registry.allOf<designblocks::PendingDoneTag>(waiting));
  EXPECT_FALSE(decodes.hasHookWork());
  EXPECT_TRUE(getDecodedImage(env.services, "mem://large.png", kReferenced).image);
}

TEST(ImageCacheTest, LargePicturesDecodeOnAThreadOfTheirOwnAndWakeTheirBlocks) {
  MediaServices env;
  auto& scene = env.services.get<entities::SceneEntitiesService>();
  auto& decodes = env.services.add(std::make_unique<BackgroundImageDecodes>(scene));
  // 2048 x 1024 is the least work decoded apart; one column less is not.
  env.putReady("mem://large.png", pngOf(2048, 1024), MimeType::ImagePng);
  env.putReady("mem://small.png", pngOf(2047, 1024), MimeType::ImagePng);
  std::vector<std::uint8_t> cut = pngOf(2048, 1024);
  cut.resize(cut.size() / 2);
  env.putReady("mem://cut.png", cut, MimeType::ImagePng);

  const ImageLoadResult small = getDecodedImage(env.services, "mem://small.png", kReferenced);
  ASSERT_TRUE(small.image);
  EXPECT_TRUE(static_cast<const RasterImage&>(*small.image).image()->isDecoded());
  EXPECT_FALSE(decodes.hasHookWork());

  const ecs::Entity waiting = scene.registry.create();
  scene.registry.emplace<designblocks::WaitingOnResource>(waiting, designblocks::WaitingOnResource{"mem://large.png"});
  const ecs::Entity other = scene.registry.create();
  scene.registry.emplace<designblocks::WaitingOnResource>(other, designblocks::WaitingOnResource{"mem://else.png"});
  for (const char* uri : {"mem://large.png", "mem://cut.png"}) {
    SCOPED_TRACE(uri);
    const ImageLoadResult first = getDecodedImage(env.services, uri, kReferenced);
    EXPECT_FALSE(first.image);
    EXPECT_EQ(first.status, (ResourceStatus{.state = ResourceState::Pending}));
    // The picture keeps its place in the cache meanwhile.
    const auto cached = env.images->get(uri);
    EXPECT_TRUE(cached && *cached);
    EXPECT_TRUE(decodes.hasHookWork());
  }
  endBackgroundDecodes(decodes);
  EXPECT_FALSE(scene.registry.allOf<designblocks::WaitingOnResource>(waiting));
  EXPECT_TRUE(scene.registry.allOf<designblocks::PendingDoneTag>(waiting));
  EXPECT_TRUE(scene.registry.allOf<designblocks::WaitingOnResource>(other));
  EXPECT_FALSE(scene.registry.allOf<designblocks::PendingDoneTag>(other));

  const ImageLoadResult decoded = getDecodedImage(env.services, "mem://large.png", kReferenced);
  ASSERT_TRUE(decoded.image);
  EXPECT_EQ(decoded.status.state, ResourceState::Ready);
  const auto& pixels = static_cast<const RasterImage&>(*decoded.image).image();
  ASSERT_TRUE(pixels->isDecoded());
  EXPECT_NE(pixels->mipmaps(), nullptr);
  // Pixels that do not decode fail as at once, and stay failed.
  const ResourceStatus undecodable{.state = ResourceState::Failed,
                                   .error = ResourceError::ImageDecodingFailed,
                                   .failure = "Could not decode the PNG: The PNG ends early"};
  EXPECT_EQ(getDecodedImage(env.services, "mem://cut.png", kReferenced).status, undecodable);
  EXPECT_EQ(getDecodedImage(env.services, "mem://cut.png", kReferenced).status, undecodable);
  EXPECT_FALSE(decodes.hasHookWork());
}

// A large JPEG drawn small decodes at a small scale, which counts as little
// work; the decoder still reads the whole file, so the size of the file
// sends it to a thread too, and only a small file decodes at once.
TEST(ImageCacheTest, ALargeFileDecodesOnAThreadOfItsOwnAtAnyScale) {
  MediaServices env;
  auto& decodes =
      env.services.add(std::make_unique<BackgroundImageDecodes>(env.services.get<entities::SceneEntitiesService>()));
  // Noise keeps a JPEG large: about 1.2 MB for these 1024 x 1024 pixels.
  auto noise = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(1024, 1024));
  ASSERT_TRUE(noise);
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < noise->byteSize(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise->data()[i] = (i % 4 == 3) ? 255 : std::uint8_t(seed >> 24);
  }
  auto large = gfx::encodeJpeg(noise->pixmap(), 95);
  ASSERT_TRUE(large.hasValue());
  ASSERT_GE(large->size(), BackgroundImageDecodes::kMinimumEncodedBytes);
  auto small = gfx::encodeJpeg(noise->pixmap(), 10);
  ASSERT_TRUE(small.hasValue());
  ASSERT_LT(small->size(), BackgroundImageDecodes::kMinimumEncodedBytes);
  const gfx::DecodeLimits drawnSmall{.maxSide = 128, .keepJpegScale = true};
  for (const auto& [uri, bytes, apart] : {std::tuple{"mem://large.jpg", *large, true},
                                          std::tuple{"mem://small.jpg", *small, false}}) {
    SCOPED_TRACE(uri);
    auto image = gfx::makeImageFromEncoded(std::make_shared<const std::vector<std::uint8_t>>(bytes), drawnSmall);
    ASSERT_TRUE(image.has_value()) << image.error();
    ASSERT_LT((*image)->decodeWork(), BackgroundImageDecodes::kMinimumWork);
    EXPECT_EQ(decodes.pixelsReady(uri, *image), !apart);
    EXPECT_EQ(decodes.isDecoding(uri) || (apart && (*image)->hasDecodeEnded()), apart);
    endBackgroundDecodes(decodes);
    EXPECT_TRUE(decodes.pixelsReady(uri, *image));
    EXPECT_EQ((*image)->width(), 128);
  }
}

TEST(ImageCacheTest, AJobWhosePictureWasReplacedEndsUnwatched) {
  MediaServices env;
  auto& decodes =
      env.services.add(std::make_unique<BackgroundImageDecodes>(env.services.get<entities::SceneEntitiesService>()));
  env.putReady("mem://p.png", pngOf(2048, 1024), MimeType::ImagePng);
  EXPECT_EQ(getDecodedImage(env.services, "mem://p.png", kReferenced).status.state, ResourceState::Pending);
  // The file is loaded again (a new picture for the URI) while its first
  // picture decodes: the new one gets a job of its own.
  evictMediaCaches(env.services, "mem://p.png");
  env.putReady("mem://p.png", pngOf(2048, 1024), MimeType::ImagePng);
  EXPECT_EQ(getDecodedImage(env.services, "mem://p.png", kReferenced).status.state, ResourceState::Pending);
  endBackgroundDecodes(decodes);
  const ImageLoadResult decoded = getDecodedImage(env.services, "mem://p.png", kReferenced);
  ASSERT_TRUE(decoded.image);
  EXPECT_TRUE(static_cast<const RasterImage&>(*decoded.image).image()->isDecoded());
}

TEST(ImageCacheTest, TheSettingsDecodeBudgetRefusesImagesBeforeTheyDecode) {
  struct Case {
    int width, height, maxImageSize, maxPixels, maxMemoryMiB;
    bool decodes;
  };
  const Case cases[] = {
      {40, 25, 64, 1000, 1, true},      // decoded lazily, at its size
      {40, 25, 64, 999, 1, false},
      // Reduced as its rows arrive: a quarter of its 6400 pixels count.
      {160, 40, 64, 1600, 1, true},
      {160, 40, 64, 1599, 1, false},
      {600, 600, 0, 0, 1, false},       // 1.4 MB of pixels; 0 pixels means no limit of pixels
      {600, 600, 0, 0, 2, true},
      {600, 600, 0, 0, 0, true},        // no limits at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " budget " << c.maxPixels << " pixels, "
                                      << c.maxMemoryMiB << " MiB");
    MediaServices env;
    env.settings().maxImageSize = c.maxImageSize;
    env.settings().imageDecoding = {.maxPixels = c.maxPixels, .maxMemoryMiB = c.maxMemoryMiB};
    env.putReady("mem://p.png", pngOf(c.width, c.height), MimeType::ImagePng);
    const ImageLoadResult result = getImage(env.services, "mem://p.png", kReferenced);
    if (!c.decodes) {
      EXPECT_FALSE(result.image);
      EXPECT_EQ(result.status.error, ResourceError::ImageDecodingFailed);
      EXPECT_TRUE(env.log().saw(logger::LogLevel::Error, "Failed to decode image."));
      continue;
    }
    ASSERT_TRUE(result.image);
    const auto& pixels = static_cast<const RasterImage&>(*result.image).image();
    ASSERT_NE(pixels->bitmap(), nullptr) << pixels->decodeError();
  }
  // The settings' defaults are the decoder's.
  const settings::ImageDecodingSettings defaults;
  EXPECT_EQ(std::uint64_t(defaults.maxPixels), gfx::DecodeLimits{}.maxPixels);
  EXPECT_EQ(std::uint64_t(defaults.maxMemoryMiB) << 20, gfx::DecodeLimits{}.maxBytes);
}

TEST(ImageCacheTest, MipmapsFollowTheSettings) {
  struct Case {
    const char* name;
    bool debug, highQuality;
    std::uint32_t firstLevel;  // premultiplied ARGB of level 0
    bool decodedAtOnce;
  };
  const Case cases[] = {
      {"default", false, false, 0xffc8280au, false},
      {"high quality", false, true, 0xffc8280au, true},
      {"debug wins", true, true, 0xffff0000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaServices env;
    env.settings().debug.useDebugMipmaps = c.debug;
    env.settings().features.highQualityMipmaps = c.highQuality;
    env.putReady("mem://m.png", pngOf(16, 8), MimeType::ImagePng);
    const auto image = getImage(env.services, "mem://m.png", kReferenced).image;
    ASSERT_TRUE(image);
    const auto& pixels = static_cast<const RasterImage&>(*image).image();
    EXPECT_EQ(pixels->isDecoded(), c.decodedAtOnce);
    const gfx::Mipmaps* chain = pixels->mipmaps();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->count(), 4);
    EXPECT_EQ(chain->level(0).width(), 8);
    EXPECT_EQ(chain->level(0).pixmap().getPremulARGB(3, 2), c.firstLevel);
  }
}

TEST(ImageCacheTest, SvgDocumentsBecomeVectorImagesThatCountNoBytes) {
  MediaServices env;
  const std::string svg = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="48"><rect width="10" height="10"/></svg>)~";
  env.putReady("mem://icon.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()), MimeType::ImageSvg);
  const ImageLoadResult result = getImage(env.services, "mem://icon.svg", kReferenced);
  ASSERT_TRUE(result.image);
  EXPECT_EQ(result.image->getType(), ImageType::SVG);
  EXPECT_EQ(result.image->getWidth(), 96.0f);
  EXPECT_EQ(result.image->getHeight(), 48.0f);
  EXPECT_EQ(env.images->totalBytes, 0u);
  const auto raster = static_cast<const SVGImage&>(*result.image).rasterize(20, 10);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->width(), 20);
}

TEST(ImageCacheTest, EvictionTakesOutExactlyTheUriAndItsBytes) {
  MediaServices env;
  env.putReady("mem://a.png", pngOf(10, 10), MimeType::ImagePng);
  env.putReady("mem://b.png", pngOf(4, 5), MimeType::ImagePng);
  const auto a = getImage(env.services, "mem://a.png", kReferenced).image;
  ASSERT_TRUE(getImage(env.services, "mem://b.png", kReferenced).image);
  // A key a caller derives from the URI stays.
  env.images->addImage("mem://a.png#raster", a);
  EXPECT_EQ(env.images->totalBytes, 400u + 80u + 400u);

  evictMediaCaches(env.services, "mem://a.png");
  EXPECT_FALSE(env.images->contains("mem://a.png"));
  EXPECT_TRUE(env.images->contains("mem://a.png#raster"));
  EXPECT_EQ(env.images->totalBytes, 480u);
  evictMediaCaches(env.services, "mem://a.png");  // absent: nothing changes
  EXPECT_EQ(env.images->totalBytes, 480u);

  // A count that would go below zero stops at zero.
  env.images->totalBytes = 10;
  evictMediaCaches(env.services, "mem://b.png");
  EXPECT_EQ(env.images->totalBytes, 0u);

  clearMediaCaches(env.services);
  EXPECT_EQ(env.images->size(), 0u);
}

TEST(ImageCacheTest, ResourcesTheRegistryEvictsLeaveTheCachesToo) {
  MediaServices env;
  for (const char* uri : {"mem://kept.png", "mem://unused.png", "mem://old.png"}) {
    env.putReady(uri, pngOf(10, 10), MimeType::ImagePng);
    env.registry->findResource(uri)->lifetime = kReferenced;
    ASSERT_TRUE(getImage(env.services, uri, kReferenced).image);
  }
  env.registry->evictUnreferencedResources(env.services, {"mem://kept.png", "mem://old.png"});
  EXPECT_FALSE(env.images->contains("mem://unused.png"));
  EXPECT_TRUE(env.images->contains("mem://kept.png"));
  EXPECT_EQ(env.images->totalBytes, 2u * 400u);

  // A budget of nothing evicts every finished resource, and its image.
  env.registry->evictToMemoryBudget(env.services, 0);
  EXPECT_EQ(env.images->size(), 0u);
  EXPECT_EQ(env.images->totalBytes, 0u);
}

TEST(ImageCacheTest, AsynchronousRequestsCallBackOnceWithTheImageOrWhyNot) {
  MediaServices env;
  env.putReady("mem://a.png", pngOf(3, 3), MimeType::ImagePng);
  const auto cached = getImage(env.services, "mem://a.png", kReferenced).image;
  int calls = 0;
  DecodedImage received;
  const auto take = [&](DecodedImage image) {
    ++calls;
    received = std::move(image);
  };
  getImageAsync(env.services, "mem://a.png", kReferenced, take);
  EXPECT_EQ(calls, 1);  // before the call returned
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, cached);

  resource::Resource failedEntry;
  failedEntry.state = ResourceState::Failed;
  failedEntry.error = ResourceError::FetchFailed;
  failedEntry.failure = "HTTP status 404";
  env.registry->setResource("mem://gone.png", failedEntry);
  getImageAsync(env.services, "mem://gone.png", kReferenced, take);
  EXPECT_EQ(calls, 2);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error(), "HTTP status 404");

  // Bytes of no image format say so.
  env.putReady("mem://b.png", std::vector<std::uint8_t>(64, 7), MimeType::None);
  getImageAsync(env.services, "mem://b.png", kReferenced, take);
  EXPECT_EQ(calls, 3);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error(), "Unknown image format");

  // A ready resource that is not cached yet is decoded and cached.
  env.putReady("mem://c.png", pngOf(2, 3), MimeType::ImagePng);
  getImageAsync(env.services, "mem://c.png", kReferenced, take);
  EXPECT_EQ(calls, 4);
  ASSERT_TRUE(received);
  EXPECT_EQ((*received)->getHeight(), 3.0f);
  EXPECT_TRUE(env.images->contains("mem://c.png"));
}

}  // namespace
}  // namespace qor::compute
