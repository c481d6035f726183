// Construction and disposal of the facade, engine creation and the
// reflection of the API enumerations.
#include <gtest/gtest.h>
#include <unicode/putil.h>

#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/action_registry.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/reflection/meta_type.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::testing {
namespace {

// Builds facades with makeFacade or through QOR::createEngine and then looks behind them at what
// the engine filled in. servicesOf(*facade) leads to the services of one engine, and settings,
// spot colours, asset sources and actions are read there directly. The disposal tests connect
// their listeners and take their counts before facade.reset(), because the signals fire while the
// engine goes and references into its services are dead afterwards. Reflected types and ICU's data
// directory are reached through static calls, without an engine, so several tests check how
// engines of one process get along with each other there.
TEST_F(FacadeTest, TakesOverTheGivenSettings) {
  settings::QORSettings given;
  given.basePath = "/opt/engine-data";
  given.defaultFontFileUri = "file:///fonts/body.otf";
  // A second engine beside the fixture's. The settings below are read from the new engine's own
  // main registry, so values kept by the fixture's engine cannot satisfy the checks.
  auto other = makeFacade(given);
  auto& registry = servicesOf(*other).get<entities::MainEntitiesService>().registry;
  EXPECT_EQ(settings::getSettings(registry).basePath, "/opt/engine-data");
  EXPECT_EQ(settings::getSettings(registry).defaultFontFileUri, "file:///fonts/body.otf");
}

TEST(FacadeConstruction, InstanceNumbersGrowAndAreNotReused) {
  // The first facade is gone at the end of the inner scope, before the second is made, so a number
  // handed back on disposal would show as second == first. The second and third follow each other
  // directly and must differ by exactly one.
  int first = 0;
  {
    auto facade = makeFacade();
    first = facade->getInstanceNumber();
  }
  auto second = makeFacade();
  auto third = makeFacade();
  EXPECT_GT(second->getInstanceNumber(), first);
  EXPECT_EQ(third->getInstanceNumber(), second->getInstanceNumber() + 1);
}

// ICU's data directory belongs to the process: the first engine points it
// at the bundle below its base path (the platform tests pin how that path is
// made), and engines made later, on any thread, leave it as it is.
TEST(FacadeConstruction, PointsIcuAtTheBundleOnceForTheProcess) {
  settings::QORSettings given;
  given.basePath = "/opt/engine";
  auto first = makeFacade(given);
  // Copied into a string at once, because ICU returns a pointer to its own storage and the
  // comparisons below need the text as it was after the first engine.
  const std::string directory = u_getDataDirectory();
  EXPECT_TRUE(directory.ends_with("velmar.dravik/icu")) << directory;
  // Three base paths that must no longer matter: another directory, none at all, and the first one
  // with a trailing slash. Each `later` engine is disposed of at the end of its turn, so the next
  // turn also runs after an engine has gone.
  for (const char* basePath : {"/elsewhere", "", "/opt/engine/"}) {
    given.basePath = basePath;
    auto later = makeFacade(given);
    EXPECT_EQ(std::string(u_getDataDirectory()), directory) << "basePath '" << basePath << "'";
  }
}

TEST_F(FacadeTest, StartsWithTheCutContourSpotColours) {
  auto& colors = services().get<scene::SpotColorRegistry>().colors;
  // ASSERT ends the test here if a name is missing, before at() is asked for it. The same goes for
  // has_value() ahead of the channel checks, since reading through an empty optional is undefined.
  ASSERT_TRUE(colors.contains("CutContour"));
  ASSERT_TRUE(colors.contains("PerfCutContour"));
  const auto& cut = colors.at("CutContour");
  ASSERT_TRUE(cut.rgb.has_value());
  EXPECT_FLOAT_EQ(cut.rgb->r, 1.0f);
  EXPECT_FLOAT_EQ(cut.rgb->g, 0.2f);
  // EXPECT_FLOAT_EQ accepts a distance of four units in the last place, so the fraction has to be
  // spelled out to seven digits.
  EXPECT_FLOAT_EQ(cut.rgb->b, 0.8666667f);
  // An empty cmyk says that no such value was registered, which four zeros could not say.
  EXPECT_FALSE(cut.cmyk.has_value());
  const auto& perf = colors.at("PerfCutContour");
  ASSERT_TRUE(perf.rgb.has_value());
  EXPECT_FLOAT_EQ(perf.rgb->r, 0.0f);
  EXPECT_FLOAT_EQ(perf.rgb->g, 0.8470588f);
  EXPECT_FLOAT_EQ(perf.rgb->b, 0.6431373f);
  EXPECT_FALSE(perf.cmyk.has_value());
}

TEST_F(FacadeTest, StartsWithTheDocumentTypefacesSource) {
  auto& sources = services().get<assets::AssetRegistry>();
  EXPECT_TRUE(sources.contains("velmar.document-typefaces"));
}

TEST_F(FacadeTest, AddingALocalSourceTwiceIsRefused) {
  // If this first call failed, the second would not be a duplicate and its refusal would mean
  // nothing, hence ASSERT.
  ASSERT_TRUE(qor().addLocalAssetSource("my.images", {"image/png"}, {}, {}).hasValue());
  // The repeated call passes no mime types. If it were refused but had still overwritten the
  // source, the list read back below would be empty instead of image/png.
  auto again = qor().addLocalAssetSource("my.images", {}, {}, {});
  ASSERT_FALSE(again.hasValue());
  EXPECT_EQ(again.error().id(), "ASSET.SOURCE_ALREADY_EXISTS");
  EXPECT_EQ(errorText(again.error()), "AssetSource with id my.images already exists.");
  auto& sources = services().get<assets::AssetRegistry>();
  EXPECT_EQ(sources.get("my.images").getSupportedMimeTypes(), std::vector<std::string>{"image/png"});
  // Later sources are listed after earlier ones.
  ASSERT_TRUE(qor().addLocalAssetSource("my.fonts", {}, {}, {}).hasValue());
  const auto& ids = sources.ids();
  const auto images = std::find(ids.begin(), ids.end(), "my.images");
  const auto fonts = std::find(ids.begin(), ids.end(), "my.fonts");
  // Only `fonts` needs a check against the end. If `images` were missing it would equal the end,
  // and the comparison of positions below would fail by itself.
  ASSERT_NE(fonts, ids.end());
  EXPECT_LT(images, fonts);
}

TEST_F(FacadeTest, RegistersTheBuiltInActionsAsDefaults) {
  auto& actions = services().get<core::ActionRegistry>();
  EXPECT_TRUE(actions.has("history.undo"));
  std::size_t count = 0;
  actions.forEach([&](const std::string&, std::shared_ptr<core::IActionCallable>&) { ++count; });
  // A built-in action counts twice here: once among the entries forEach visits and once in
  // `defaults`. Adding one to the engine means raising both numbers.
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(actions.defaults.size(), 100u);
}

TEST(FacadeDisposal, ResetsTheActionsNewestFirstBeforeTheEngineGoes) {
  auto facade = makeFacade();
  auto& actions = servicesOf(*facade).get<core::ActionRegistry>();
  std::vector<std::string> registered;  // newest first
  actions.forEach(
      [&](const std::string& key, std::shared_ptr<core::IActionCallable>&) { registered.push_back(key); });
  // The keys are copied into lists that belong to the test, because `actions` refers into the
  // engine and is dead after the reset, when the lists are compared.
  std::vector<std::string> removed;
  [[maybe_unused]] auto connection =
      ecs::Sink{actions.removedSignal}.connectCallable([&](const std::string& key) { removed.push_back(key); });
  facade.reset();
  ASSERT_EQ(removed.size(), registered.size());
  // Both lists run from the newest action to the oldest.
  EXPECT_EQ(removed, registered);
}

TEST(FacadeDisposal, AnnouncesEveryBlockAndRunsTheCleanUps) {
  auto facade = makeFacade();
  auto& services = servicesOf(*facade);
  auto created = facade->createScene(types::SceneLayout::Free);
  ASSERT_TRUE(created.hasValue());
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  // Counted while the registry still exists. An entity that vanished unannounced, or was announced
  // twice, would break the equality with `announced`. The scene made above gives the registry
  // entities to announce.
  const std::size_t alive = sceneEntities.registry.alive();
  std::size_t announced = 0;
  [[maybe_unused]] auto connection = ecs::Sink{sceneEntities.getEntityDestroyedSignal()}.connectCallable(
      [&](const entities::EntityDestroyedEvent&) { ++announced; });
  bool cleanedUp = false;
  // The handle lives until the end of the test and so outlasts the service that gave it out.
  auto handle = services.get<core::EngineCleanupService>().addCleanup([&] { cleanedUp = true; });
  facade.reset();
  EXPECT_EQ(announced, alive);
  EXPECT_TRUE(cleanedUp);
}

TEST(FacadeDisposal, DisposingOneOfTwoEnginesLeavesTheOtherWorking) {
  auto first = makeFacade();
  auto second = makeFacade();
  first.reset();
  auto scene = second->createScene(types::SceneLayout::Free);
  ASSERT_TRUE(scene.hasValue());
  second->update();
  // The lookup goes through a static call, not through `second`. A disposal of `first` that
  // dropped the reflected types would therefore show here.
  EXPECT_TRUE(reflection::MetaType::fromName("GradientType").isValid());
  second.reset();
  // None of this test's engines is alive at this point, so the third shows that an engine can
  // start again after the last one has gone.
  auto third = makeFacade();
  EXPECT_TRUE(third->createScene(types::SceneLayout::VerticalStack).hasValue());
  EXPECT_TRUE(reflection::MetaType::fromName("PositionMode").isValid());
}

TEST(FacadeCreation, RefusesAContextTypeWithoutCreator) {
  // No creator exists for the value 3. The same 3 has to come back as the parameter "type" of the
  // inner error, checked at the end.
  auto created = QOR::createEngine(static_cast<compute::ContextType>(3), std::any{}, audio::AudioContextType::Offline,
                                   settings::QORSettings{});
  ASSERT_FALSE(created.hasValue());
  const auto& error = created.error();
  EXPECT_EQ(error.id(), "ENCODE.CONTEXT_RENDER_CREATE_FAILED");
  EXPECT_EQ(errorText(error), "Could not create render context.");
  EXPECT_TRUE(error.contains(ErrorId::COMPUTE_CONTEXT_CREATE_FN_NOT_FOUND));
  // The error is a chain: its own id and text tell which step failed, and the entry at index 1
  // carries the cause with its parameters. The size is asserted first so that the index exists.
  ASSERT_EQ(error.entries().size(), 2u);
  // std::get throws when the variant holds another type, so this pins the parameter as a 64-bit
  // integer as well as its value.
  EXPECT_EQ(std::get<std::int64_t>(error.entries()[1].info.params.at("type")), 3);
}

TEST(FacadeCreation, MakesAWorkingEngineForTheDummyContext) {
  settings::QORSettings given;
  given.basePath = "/srv/assets";
  // The dummy context needs nothing from the caller, so an empty any is enough.
  auto created = QOR::createEngine(compute::ContextType::Dummy, std::any{}, audio::AudioContextType::Offline, given);
  ASSERT_TRUE(created.hasValue());
  auto& facade = *created.value();
  auto& registry = servicesOf(facade).get<entities::MainEntitiesService>().registry;
  EXPECT_EQ(settings::getSettings(registry).basePath, "/srv/assets");
  EXPECT_TRUE(facade.createScene(types::SceneLayout::Free).hasValue());
}

// --- reflection of the API enumerations ---------------------------------------

std::vector<std::string> memberNames(const reflection::MetaType& type) {
  std::vector<std::string> names;
  for (const auto& member : type.getMembers()) names.push_back(reflection::MetaType::getMemberName(member));
  // Sorted so that the order in which members are registered does not matter. The expected lists
  // below are therefore alphabetical, such as Inch, Millimeter, Pixel. Duplicates are kept, so a
  // member registered twice makes the lists differ.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FacadeTest, RegistersTheApiEnumerationsByName) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"DesignUnit", {"Inch", "Millimeter", "Pixel"}},
      {"FontUnit", {"Pixel", "Point"}},
      {"HorizontalBlockAlignment", {"Center", "Left", "Right"}},
      {"VerticalBlockAlignment", {"Bottom", "Center", "Top"}},
      {"PositionMode", {"Absolute", "Auto", "Percent"}},
      {"SizeMode", {"Absolute", "Auto", "Percent"}},
      {"GradientType", {"Conical", "Linear", "Radial"}},
  };
  for (const auto& c : cases) {
    const auto type = reflection::MetaType::fromName(c.name);
    ASSERT_TRUE(type.isValid()) << c.name;
    EXPECT_EQ(memberNames(type), c.values) << c.name;
  }
  // The name and the C++ type have to lead to the same reflected type.
  EXPECT_EQ(reflection::MetaType::fromName("GradientType"), reflection::MetaType::fromType<GradientType>());
}

TEST_F(FacadeTest, ASecondFacadeKeepsOneMemberPerValue) {
  auto second = makeFacade();
  // If the second engine had added its members again, the list would read Pixel, Pixel, Point,
  // Point and the comparison of whole lists would fail.
  EXPECT_EQ(memberNames(reflection::MetaType::fromName("FontUnit")), (std::vector<std::string>{"Pixel", "Point"}));
}

TEST_F(FacadeTest, EnumerationsConvertToAndFromTheirNumbers) {
  const auto positionMode = reflection::MetaType::fromName("PositionMode");
  // From number to enumeration: 2 has to become PositionMode::Auto. The result is tested for being
  // filled and for holding the right type before it is dereferenced.
  auto constructed = positionMode.handle().construct(reflection::MetaAny(2u));
  ASSERT_TRUE(static_cast<bool>(constructed));
  ASSERT_NE(constructed.tryCast<PositionMode>(), nullptr);
  EXPECT_EQ(*constructed.tryCast<PositionMode>(), PositionMode::Auto);

  // The way back: SizeMode::Percent has to come out as 1.
  reflection::MetaAny percent(SizeMode::Percent);
  auto number = percent.convertTo(ecs::MetaContext::resolve<unsigned int>());
  ASSERT_TRUE(static_cast<bool>(number));
  ASSERT_NE(number.tryCast<unsigned int>(), nullptr);
  EXPECT_EQ(*number.tryCast<unsigned int>(), 1u);
}

}  // namespace
}  // namespace qor::testing
