// The document model end to end, in a running engine: a scene with a camera,
// a page and a graphic with a rectangle shape and a colour fill is laid out by
// an update, saved in every output form and loaded into a fresh engine with
// the same tree and properties; duplication goes through the same documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/block_duplication.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/serializer.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/json_document_parse.h"

#include <nlohmann/json.hpp>

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;
using scene::SceneSerializationActions;

// Handles into the scene registry of the harness that built them. They mean nothing in an engine
// that loads the saved document, so the load tests find their blocks again by type and parent.
struct Built {
  Entity scene = ecs::nullEntity;
  Entity camera = ecs::nullEntity;
  Entity page = ecs::nullEntity;
  Entity graphic = ecs::nullEntity;
  Entity shape = ecs::nullEntity;
  Entity fill = ecs::nullEntity;
};

// Runs no update, so a test that compares frames has to update the engine first. The parent
// results are checked with EXPECT_TRUE because the fatal ASSERT macros return without a value and
// cannot stand in a function that returns one.
Built buildDesign(EngineHarness& h) {
  auto& services = h.services();
  auto& entities = h.scene();
  Built b;
  b.scene = db::DesignBlockActions::createBlock(services, "//velmar.qor/scene");
  b.camera = db::DesignBlockActions::createBlock(services, db::kCameraBlockKey);
  EXPECT_TRUE(db::DesignBlockActions::addToParent(entities, b.camera, b.scene).hasValue());
  b.page = db::DesignBlockActions::createBlock(services, "//velmar.qor/page");
  EXPECT_TRUE(db::DesignBlockActions::addToParent(entities, b.page, b.scene).hasValue());
  layout::setWidth(entities, b.page, 800.0f);
  layout::setHeight(entities, b.page, 600.0f);

  b.graphic = db::DesignBlockActions::createBlock(services, "//velmar.qor/graphic");
  b.shape = db::DesignBlockActions::createBlock(services, "//velmar.qor/shape/rect");
  b.fill = db::DesignBlockActions::createBlock(services, "//velmar.qor/fill/color");
  // The shape and the fill get no parent here: they hang on the graphic through its
  // DesignBlockShape and Fill components, which is where expectDesign and the duplication test
  // read them.
  db::DesignBlockActions::setShape(entities, b.graphic, b.shape, false);
  db::DesignBlockActions::setFill(entities, b.graphic, b.fill);
  // The patches need the components to exist, so they rely on createBlock having given the fill a
  // SolidColor and the shape a RectShape. The channels 0.25, 0.5 and 0.75 are exact binary
  // fractions, and expectDesign compares the colour without a tolerance.
  entities.registry.patch<db::SolidColor>(
      b.fill, [](db::SolidColor& c) { c.value = types::makeSRGBColor(0.25f, 0.5f, 0.75f, 1.0f); });
  entities.registry.patch<db::RectShape>(b.shape, [](db::RectShape& r) { r.cornerRadiusTL = 12.0f; });
  EXPECT_TRUE(db::DesignBlockActions::addToParent(entities, b.graphic, b.page).hasValue());
  layout::setPositionX(entities, b.graphic, 40.0f);
  layout::setPositionY(entities, b.graphic, 30.0f);
  layout::setWidth(entities, b.graphic, 200.0f);
  layout::setHeight(entities, b.graphic, 100.0f);
  return b;
}

// The one block of the type below `parent` (or anywhere with a null parent).
Entity onlyChildOfType(EngineHarness& h, Entity parent, const std::string& key) {
  auto& reg = h.scene().registry;
  Entity found = ecs::nullEntity;
  int count = 0;
  // Walks the whole registry instead of a Children list, so the same loop serves the search
  // without a parent. An entity without a block type is skipped, and once a parent is asked for,
  // so is one without a Parent component.
  for (const Entity e : reg.entities()) {
    const auto* type = reg.tryGet<db::DesignBlockType>(e);
    if (type == nullptr || type->key != key) continue;
    if (parent != ecs::nullEntity) {
      const auto* p = reg.tryGet<scene::Parent>(e);
      if (p == nullptr || p->value != parent) continue;
    }
    found = e;
    ++count;
  }
  // The expectation is not fatal. With no match the function still returns the null entity, and
  // with two matches the one visited last, so callers check for null before they read components.
  EXPECT_EQ(count, 1) << key;
  return found;
}

// The scene document of a plain save (JSON or "QOR1") as JSON, its unordered lists sorted.
nlohmann::json canonical(const std::string& text) {
  nlohmann::json doc = qor::types::parseJson(serialize::decodeQOR1String(text));
  // The const operator[] of nlohmann::json requires the key to exist, so the comparators rely on
  // an "entity" in each element and a "key" in each children entry. Sorting moves whole entries;
  // an order inside an entry is kept and still counts in a comparison.
  auto byEntity = [](const nlohmann::json& a, const nlohmann::json& b) { return a["entity"] < b["entity"]; };
  auto byKey = [](const nlohmann::json& a, const nlohmann::json& b) { return a["key"] < b["key"]; };
  std::sort(doc["designElements"].begin(), doc["designElements"].end(), byEntity);
  std::sort(doc["hierarchy"]["children"].begin(), doc["hierarchy"]["children"].end(), byKey);
  return doc;
}

// The last parameter is the height, since `h` is the harness. The frame has to exist already; when
// it is missing, ASSERT_NE leaves just this helper and the calling test goes on.
void expectFrame(EngineHarness& h, Entity block, float x, float y, float w, float h2) {
  const auto* frame = h.scene().registry.tryGet<db::DesignBlockFrame>(block);
  ASSERT_NE(frame, nullptr);
  EXPECT_FLOAT_EQ(frame->origin.x, x);
  EXPECT_FLOAT_EQ(frame->origin.y, y);
  EXPECT_FLOAT_EQ(frame->dimensions.x, w);
  EXPECT_FLOAT_EQ(frame->dimensions.y, h2);
}

// Checks that `h` holds the scene built by buildDesign, laid out.
void expectDesign(EngineHarness& h) {
  auto& reg = h.scene().registry;
  const Entity root = db::DesignBlockUtils::findRootScene(h.scene());
  // A failed ASSERT ends this function and not the test that called it. The checks go from the
  // root down, page under root and graphic under page, so finding the blocks also proves the
  // parent links.
  ASSERT_NE(root, ecs::nullEntity);
  EXPECT_NE(db::DesignBlockUtils::findCameraOfScene(h.scene(), root), ecs::nullEntity);
  const Entity page = onlyChildOfType(h, root, "//velmar.qor/page");
  ASSERT_NE(page, ecs::nullEntity);
  const Entity graphic = onlyChildOfType(h, page, "//velmar.qor/graphic");
  ASSERT_NE(graphic, ecs::nullEntity);
  expectFrame(h, page, 0.0f, 0.0f, 800.0f, 600.0f);
  expectFrame(h, graphic, 40.0f, 30.0f, 200.0f, 100.0f);

  const Entity shape = reg.get<db::DesignBlockShape>(graphic).value;
  // The component holds an entity handle, so a load has to leave it pointing at a live entity of
  // the new registry. The validity test comes before the gets, which need such an entity.
  ASSERT_TRUE(reg.valid(shape));
  EXPECT_EQ(reg.get<db::DesignBlockType>(shape).key, "//velmar.qor/shape/rect");
  EXPECT_FLOAT_EQ(reg.get<db::RectShape>(shape).cornerRadiusTL, 12.0f);
  const Entity fill = reg.get<db::Fill>(graphic).value;
  ASSERT_TRUE(reg.valid(fill));
  EXPECT_EQ(reg.get<db::SolidColor>(fill).value, types::makeSRGBColor(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(DocumentModelTest, ASceneIsLaidOutAndLoadsIntoAFreshEngineFromEveryForm) {
  EngineHarness h;
  buildDesign(h);
  h.engine().update();
  expectDesign(h);

  using compression::CompressionFormat;
  // Apart from "json", the name of a form is also the four-character prefix its text must begin
  // with. With the string form, no compression gives QOR1 and Zstd gives QOR2; default options
  // give plain JSON.
  const std::vector<std::pair<const char*, serialize::CompressionOptions>> forms = {
      {"json", {}},
      {"QOR1", {.format = CompressionFormat::None, .stringForm = true}},
      {"QOR2", {.format = CompressionFormat::Zstd, .stringForm = true}},
  };
  for (const auto& [name, options] : forms) {
    SCOPED_TRACE(name);
    Result<std::string> saved = SceneSerializationActions::saveSceneToString(h.services(), ecs::nullEntity, options, false);
    ASSERT_TRUE(saved.hasValue()) << saved.error().getFullMessage();
    if (std::string(name) != "json") {
      EXPECT_EQ(saved.value().substr(0, 4), name);
    }

    EngineHarness fresh;
    Result<Entity> loaded = SceneSerializationActions::loadSceneFromString(fresh.services(), saved.value(), std::nullopt, true);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().getFullMessage();
    fresh.engine().update();
    expectDesign(fresh);

    // A loaded scene saves to a document that loads to itself: the same
    // elements, tree and engine state, whatever the order of the lists.
    Result<std::string> second = SceneSerializationActions::saveSceneToString(fresh.services(), ecs::nullEntity, {}, false);
    ASSERT_TRUE(second.hasValue());
    EngineHarness third;
    ASSERT_TRUE(SceneSerializationActions::loadSceneFromString(third.services(), second.value(), std::nullopt, true).hasValue());
    third.engine().update();
    Result<std::string> resaved = SceneSerializationActions::saveSceneToString(third.services(), ecs::nullEntity, {}, false);
    ASSERT_TRUE(resaved.hasValue());
    EXPECT_EQ(canonical(resaved.value()), canonical(second.value()));
  }
}

// Text records up to version 6 stored the font size in the scene's design
// unit; a scene document with such a record loads with the size in points.
TEST(DocumentModelTest, OldTextRecordsLoadWithTheirFontSizeInPoints) {
  struct Case {
    types::DesignUnit unit;
    float dpi;
    int version;  // of the text record
    float points;
  };
  // The stored size is 100 in each case. Pixels become points as 100 * 72 / dpi, so 24 at 300 dpi
  // and 48 at 150 dpi. Millimetres give 100 * 72 / 25.4, about 283.46, and inches 100 * 72 = 7200,
  // both without the dpi. From version 7 on the 100 comes back unchanged.
  const Case cases[] = {
      {types::DesignUnit::Pixel, 300.0f, 6, 24.0f},
      {types::DesignUnit::Pixel, 150.0f, 1, 48.0f},
      {types::DesignUnit::Millimeter, 300.0f, 6, 100.0f * 72.0f / 25.4f},
      {types::DesignUnit::Inch, 300.0f, 5, 7200.0f},
      {types::DesignUnit::Pixel, 300.0f, 7, 100.0f},  // already points
      {types::DesignUnit::Pixel, 300.0f, 27, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unit " << int(c.unit) << ", version " << c.version);
    EngineHarness h;
    const Built b = buildDesign(h);
    auto& entities = h.scene();
    const Entity text = db::DesignBlockActions::createBlock(h.services(), db::kTextBlockKey);
    ASSERT_TRUE(db::DesignBlockActions::addToParent(entities, text, b.page).hasValue());
    entities.registry.patch<db::Text>(text, [](db::Text& t) {
      t.text = "Old";
      t.fontSize = 100.0f;
    });
    entities.registry.patch<db::SceneProps>(b.scene, [&](db::SceneProps& props) {
      props.designUnit = c.unit;
      props.dpi = c.dpi;
    });
    Result<std::string> saved = SceneSerializationActions::saveSceneToString(h.services(), ecs::nullEntity, {}, false);
    ASSERT_TRUE(saved.hasValue()) << saved.error().getFullMessage();

    // The text element as the old version wrote it: its font was a legacy
    // reference, and it had flips and, from version 4 to 8, the export and
    // on-top switches.
    nlohmann::json doc = qor::types::parseJson(serialize::decodeQOR1String(saved.value()));
    int rewritten = 0;
    // The stored 100 is left alone, and just the version number gives it another meaning. The
    // extra keys are written for each case alike, so version 1 and version 27 get the switches too
    // and still have to load.
    for (nlohmann::json& element : doc["designElements"]) {
      if (element["id"] != db::kTextBlockKey) continue;
      element["version"] = c.version;
      element["font"] = "";
      element["flipX"] = false;
      element["flipY"] = false;
      element["exportable"] = true;
      element["alwaysOnTop"] = false;
      ++rewritten;
    }
    // Without this check an unmatched id would leave the current record in the document, and the
    // cases that expect 100 points would pass without testing anything.
    ASSERT_EQ(rewritten, 1);

    EngineHarness fresh;
    Result<Entity> loaded =
        SceneSerializationActions::loadSceneFromString(fresh.services(), doc.dump(), std::nullopt, true);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().getFullMessage();
    auto& reg = fresh.scene().registry;
    const Entity page = onlyChildOfType(fresh, ecs::nullEntity, "//velmar.qor/page");
    const Entity old = onlyChildOfType(fresh, page, db::kTextBlockKey);
    ASSERT_NE(old, ecs::nullEntity);
    // No update runs before this line, so the load itself must have converted the size. The
    // tolerance fits the largest value: near 7200 neighbouring floats lie about 0.0005 apart, so
    // 0.001 allows for two steps.
    EXPECT_NEAR(reg.get<db::Text>(old).fontSize, c.points, 1e-3f);
    // The scene's own values are as they were saved.
    const Entity root = db::DesignBlockUtils::findRootScene(fresh.scene());
    EXPECT_EQ(reg.get<db::SceneProps>(root).designUnit, c.unit);
  }
}

TEST(DocumentModelTest, DuplicatingAGraphicCopiesItsShapeAndFillThroughTheBlockDocument) {
  EngineHarness h;
  const Built b = buildDesign(h);
  h.engine().update();

  Result<Entity> copy = scene::duplicateBlock(h.services(), b.graphic, true);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  auto& reg = h.scene().registry;
  const Entity c = copy.value();
  EXPECT_NE(c, b.graphic);
  EXPECT_EQ(reg.get<scene::Parent>(c).value, b.page);
  // The engine can put blocks of its own under a page and marks them with GeneratedDesignBlockTag.
  // They are left out, so the count of two means the original and its copy.
  std::vector<Entity> children;
  for (const Entity child : reg.get<scene::Children>(b.page).value) {
    if (!reg.allOf<db::GeneratedDesignBlockTag>(child)) children.push_back(child);
  }
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[1], c);  // directly above the original

  const Entity shape = reg.get<db::DesignBlockShape>(c).value;
  const Entity fill = reg.get<db::Fill>(c).value;
  // A copy that shared the shape or fill entity would pass the value checks below, but a change to
  // one graphic would then show in the other.
  EXPECT_NE(shape, b.shape);
  EXPECT_NE(fill, b.fill);
  EXPECT_FLOAT_EQ(reg.get<db::RectShape>(shape).cornerRadiusTL, 12.0f);
  EXPECT_EQ(reg.get<db::SolidColor>(fill).value, types::makeSRGBColor(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_NE(reg.get<db::UUID>(c).value, reg.get<db::UUID>(b.graphic).value);

  // The expected frame is that of the original: duplicating adds no offset.
  h.engine().update();
  expectFrame(h, c, 40.0f, 30.0f, 200.0f, 100.0f);
}

}  // namespace
}  // namespace qor::testing
