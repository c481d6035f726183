/*
 * Starts the engine's modules on a fresh service registry and checks what they leave there: the
 * services, their order, the names they are found under, the commands and the cut contour colours.
 * Cases that look only at the finished result take a ModuleServices; the case with its own command
 * registry and the one without the platform reference run the modules by hand, because they change
 * what comes before the main module. The grapheme case uses no registry and calls the text service
 * directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/logger/logger_service.h"
#include "engine/mainmodule/qorin_module.h"
#include "engine/mainmodule/qorin_module_services.h"
#include "engine/mainmodule/tests/qorin_module_test_support.h"
#include "engine/model/scene/scene_components.h"
#include "engine/reflection/meta_registration.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/hittest/hit_test_math_service.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/text_service.h"

namespace qor {
namespace {

using testing::ModuleServices;

TEST(QorinModuleServices, AreRegisteredInTheirFixedOrderUnderTheirKeys) {
  ModuleServices engine;
  // The order counts as much as the names: both are compared entry by entry, so a registration
  // added, removed or moved in the main module has to be matched here.
  const std::vector<std::string> expected = {
      "qor::logger::ILoggerService",
      "qor::entities::EntitiesService<qor::entities::TMainRegistry>",
      "qor::entities::EntitiesService<qor::entities::TSceneRegistry>",
      "qor::fetch::FetchAsyncService",
      "qor::storage::StorageService",
      "qor::entities::SystemService",
      "qor::commands::CommandQueue",
      "qor::events::EventSubscriptionService",
      "qor::events::EventDispatcherService",
      "qor::editor::PlatformTextEditingService",
      "qor::scene::CutoutSpotColorRegistry",
      "qor::scene::GizmoRenderer",
      "qor::scene::SpotColorRegistry",
      "qor::compute::ShaderLibrary",
      "qor::compute::ImageCache",
      "qor::compute::BackgroundImageDecodes",
      "qor::compute::VideoCache",
      "qor::compute::VideoThumbnailCache",
      "qor::compute::SkTypefaceCache",
      "qor::platform::PlatformResourceLoaderService",
      "qor::codec::CodecService",
      "qor::encode::AudioEncodeService",
      "qor::encode::ImageEncodeService",
      "qor::encode::VideoEncodeService",
      "qor::compute::VideoDemuxingService",
      "qor::compute::VideoLoadService",
      "qor::transcode::VideoTranscodeService",
      "qor::media::ThumbnailGeneratorService",
      "qor::commands::CommandRegistry",
      "qor::scene::archival::ArchivalService",
      "qor::hittest::IHitTestMathService",
      "qor::hittest::HitTestDataChanges",
      "qor::hittest::PendingHitTestData",
      "qor::templates::TemplateStringsService",
      "qor::tracking::TrackingService",
      "qor::text::TextShapeCacheService",
      "qor::uriresolver::URIResolverService",
      "qor::editor::PlatformInputService",
      "qor::transitions::UpdateTimeService",
      "qor::designblocks::DesignBlocksRegistry",
  };
  // The helper puts each name at the front while forEach walks from the newest service to the
  // oldest, which gives the order of registration.
  const std::vector<std::string> names = testing::serviceNames(engine.services);
  // Before the main module: the platform reference, the core module's two
  // services, the text service and its font source.
  const std::vector<std::string> before = {"qor::platform::PlatformReferenceService",
                                           "qor::platform::IPlatformService", "qor::core::EngineCleanupService",
                                           "qor::text::ITextService", "qor::text::FontSource"};
  // Must stop the test on failure: the split below steps 5 names into the list, which would pass
  // the end of a shorter one. The sizes are 5 + 40 = 45.
  ASSERT_EQ(names.size(), before.size() + expected.size());
  const auto split = names.begin() + std::ptrdiff_t(before.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), split), before);
  EXPECT_EQ(std::vector<std::string>(split, names.end()), expected);
}

TEST(QorinModuleServices, ServicesBuiltOnAnInterfaceAreFoundOnlyUnderIt) {
  ModuleServices engine;
  auto& services = engine.services;
  // The registry's key is the interface, so asking for the concrete type finds nothing although an
  // object of that type is held. The casts below show which class stands behind each interface.
  EXPECT_FALSE(services.has<logger::ConsoleLoggerService>());
  EXPECT_FALSE(services.has<hittest::HitTestMathService>());
  EXPECT_FALSE(services.has<text::harfbuzz::HarfBuzzTextService>());
  EXPECT_NE(dynamic_cast<logger::ConsoleLoggerService*>(&services.get<logger::ILoggerService>()), nullptr);
  EXPECT_NE(dynamic_cast<hittest::HitTestMathService*>(&services.get<hittest::IHitTestMathService>()), nullptr);
  EXPECT_NE(dynamic_cast<text::harfbuzz::HarfBuzzTextService*>(&services.get<text::ITextService>()), nullptr);
}

TEST(QorinModuleServices, AnEarlierCommandRegistryIsKeptAndReceivesTheCommands) {
  core::ServiceRegistry services;
  testing::addMainModulePrerequisites(services);
  // Created after the prerequisites but before the main module, which has to find it and add to it
  // instead of making another. The text module is not run in this case, so the main module also
  // has to start without it.
  commands::CommandRegistry& own = commands::CommandRegistry::create(services);
  own.add("test/own", std::make_unique<commands::Command>());
  QorinModule().initialize(services);

  // Compares addresses, so a replacement with the same content would fail too.
  EXPECT_EQ(&services.get<commands::CommandRegistry>(), &own);
  std::vector<std::string> keys;
  // As with the services, the walk gives the newest first and inserting at the front turns it
  // round, so the command added before start-up comes first.
  own.forEach([&keys](const std::string& key, commands::Command&) { keys.insert(keys.begin(), key); });
  // One command of the test's own and 22 from the main module; keys[1] below relies on this check.
  ASSERT_EQ(keys.size(), 23u);
  EXPECT_EQ(keys.front(), "test/own");
  EXPECT_EQ(keys[1], "qor/render");
  EXPECT_EQ(keys.back(), "qor/text/compositionEnd");
}

TEST(QorinModuleServicesDeathTest, StartUpWithoutThePlatformReferenceEnds) {
  // This style runs the statement in a newly started copy of the test program, so threads left by
  // earlier tests cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole start-up stands inside the statement, so the registry lives and ends in the child
  // process.
  EXPECT_DEATH(
      {
        core::ServiceRegistry services;
        reflection::CoreModule().initialize(services);
        QorinModule().initialize(services);
      },
      "Key not found!");
}

TEST(QorinModuleServicesDeathTest, ANameHeldByAnotherTypeEndsStartUpNamingBothTypes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A type local to the test has a qualified name that varies by compiler, hence the ".*" before
  // Intruder in the pattern.
  struct Intruder {
    float value = 0.0f;
  };
  // The name is claimed in the child process only, so it stays free for the start-ups of other
  // tests in this one.
  EXPECT_DEATH(
      {
        reflection::MetaRecord<Intruder>("qor/scene/Scale");
        ModuleServices engine;
      },
      "reflection name 'qor/scene/Scale'.*already held by the type '.*Intruder'");
}

TEST(QorinModuleServices, CutoutSpotColoursStartWithTheTwoCutContours) {
  ModuleServices engine;
  const auto& colors = engine.services.get<scene::CutoutSpotColorRegistry>().spotColorPerType;
  // The exact size makes an additional default colour fail as well.
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors.at(types::CutoutType::Solid), "CutContour");
  EXPECT_EQ(colors.at(types::CutoutType::Dashed), "PerfCutContour");
}

TEST(HarfBuzzTextService, GraphemeBoundariesAreByteOffsetsOfClusterStarts) {
  text::harfbuzz::HarfBuzzTextService service;
  struct Case {
    std::string text;
    std::vector<std::int32_t> boundaries;
  };
  // The list holds the start of each cluster and ends with the length in bytes, so empty text
  // gives just 0. In the third case e takes 1 byte and the accent 2, so x starts at 3 and the end
  // is 4. In the last, two code points of 4 bytes each form one cluster of 8.
  const std::vector<Case> cases = {
      {"", {0}},
      {"ab", {0, 1, 2}},
      {"e\xCC\x81x", {0, 3, 4}},                    // e + combining acute, then x
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {0, 8, 9}},  // thumbs up with a skin tone, then !
  };
  for (const Case& c : cases) EXPECT_EQ(service.getGraphemeBoundaries(c.text), c.boundaries) << c.text;
}

}  // namespace
}  // namespace qor
