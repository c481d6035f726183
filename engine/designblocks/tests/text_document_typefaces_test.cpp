// The document typefaces: kept while a text of a block names them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"

namespace qor::designblocks {
namespace {

// Each test gets a registry with one source under the document typefaces id and a list of the
// change notices. The pointers are borrowed: both objects are handed over as unique_ptrs, so
// `source` must not be used once a test takes it out of the registry.
struct DocumentTypefaces : testing::ShapesBlockFixture {
  assets::AssetRegistry* assets = nullptr;
  assets::LocalAssetSource* source = nullptr;
  std::vector<std::string> notices;

  DocumentTypefaces() {
    assets = &services.add(std::make_unique<assets::AssetRegistry>());
    const std::string id(assets::documentTypefacesSourceId);
    auto local = std::make_unique<assets::LocalAssetSource>(
        id, std::vector<std::string>{}, [](const auto&, const auto&) {}, [](const auto&, auto, const auto&) {});
    source = static_cast<assets::LocalAssetSource*>(&assets->add(id, std::move(local)));
    // Connected after the source is added, so whatever adding it may signal stays out of
    // `notices`.
    ecs::Sink{assets->contentsChangedSignal}.connectCallable([this](const std::string& s) { notices.push_back(s); });
  }
  // The asset id and the typeface name are one string, so ids() can be compared with the names
  // that texts use. Without a payload the asset has an id but no typeface.
  void addTypeface(const std::string& name, bool withPayload = true) {
    assets::AssetDefinition asset;
    asset.id = name;
    if (withPayload) asset.payload.edit().typeface = assets::Typeface{name, {{"file:///" + name + ".ttf", "Regular", 400, 0}}};
    // A failing ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(source->addAsset(asset).hasValue());
  }
  Entity textNaming(const std::string& typeface, const std::string& runTypeface = "") {
    const Entity e = reg().create();
    Text text;
    text.text = "Hello";
    text.typeface = typeface;
    if (!runTypeface.empty()) {
      TextRunProps run;
      // Five bytes, the whole of "Hello".
      run.runEnd = 5;
      run.typeface = runTypeface;
      text.textRuns = {run};
    }
    reg().emplace<Text>(e, text);
    return e;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& asset : source->getAssets()) out.push_back(asset.id);
    return out;
  }
};

TEST_F(DocumentTypefaces, OnlyTypefacesThatTextsOfBlocksNameStay) {
  for (const char* name : {"Block", "Run", "TitleOnly", "Nobody"}) addTypeface(name);
  // An asset that holds no typeface stays although no text names it.
  addTypeface("NoPayload", false);
  textNaming("Block");
  // The block's own typeface is blank here, so the run alone keeps "Run".
  textNaming("", "Run");
  const Entity title = textNaming("TitleOnly");
  // The tag takes this text out of the count: "TitleOnly" is named, yet goes.
  reg().emplace<GeneratedDesignBlockTag>(title);

  EXPECT_TRUE(removeUnusedDocumentTypefaces(services));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Block", "Run", "NoPayload"}));
  // Two typefaces go, "TitleOnly" and "Nobody", but the removal is announced once, with the
  // source's id.
  EXPECT_EQ(notices, std::vector<std::string>{"velmar.document-typefaces"});

  // Nothing more to remove: no notice; syncing still sends exactly one.
  EXPECT_FALSE(removeUnusedDocumentTypefaces(services));
  EXPECT_EQ(notices.size(), 1u);
  syncDocumentTypefaces(services);
  EXPECT_EQ(notices.size(), 2u);
  // Adding straight to the source sends no notice, so the step from 2 to 3 is the sync's alone,
  // even though it also removes "Nobody".
  addTypeface("Nobody");
  syncDocumentTypefaces(services);
  EXPECT_EQ(ids(), (std::vector<std::string>{"Block", "Run", "NoPayload"}));
  EXPECT_EQ(notices.size(), 3u);
}

// The texts are read only until every typeface is found in use: one named
// by the last of many runs alone stays, one no run names goes.
TEST_F(DocumentTypefaces, ATypefaceNamedByTheLastRunAloneStays) {
  for (const char* name : {"Block", "Late", "Nobody"}) addTypeface(name);
  const Entity block = textNaming("Block", "Block");
  reg().patch<Text>(block, [](Text& text) {
    text.text = std::string(100, 'x');
    text.textRuns.clear();
    for (std::int32_t i = 0; i < 100; ++i) {
      TextRunProps run;
      run.runStart = i;
      run.runEnd = i + 1;
      // One run per byte: only run 99, over [99, 100), names "Late", so ending the scan early
      // would lose it.
      run.typeface = i == 99 ? "Late" : "Block";
      text.textRuns.push_back(run);
    }
  });
  EXPECT_TRUE(removeUnusedDocumentTypefaces(services));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Block", "Late"}));
  // Once all are in use, nothing goes.
  EXPECT_FALSE(removeUnusedDocumentTypefaces(services));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Block", "Late"}));
}

TEST_F(DocumentTypefaces, DestroyingTheLastTextOfATypefaceRemovesIt) {
  addTypeface("Shared");
  addTypeface("Own");
  const Entity own = textNaming("Own", "Shared");
  const Entity other = textNaming("Shared");
  // "Own" loses its only text and goes at once. This block's run also named "Shared", but the
  // other block still does.
  EXPECT_TRUE(DesignBlockActions::destroyBlock(services, own));
  EXPECT_EQ(ids(), std::vector<std::string>{"Shared"});
  EXPECT_TRUE(DesignBlockActions::destroyBlock(services, other));
  EXPECT_TRUE(ids().empty());
  // An entity without components is no block to destroy, so the call reports false.
  const Entity plain = reg().create();
  EXPECT_FALSE(DesignBlockActions::destroyBlock(services, plain));
}

TEST_F(DocumentTypefaces, WithoutTheSourceNothingIsRemoved) {
  core::ServiceRegistry bare;
  EXPECT_FALSE(removeUnusedDocumentTypefaces(bare));
  syncDocumentTypefaces(bare);
  // The registry stays, only its source is gone; `source` is not used from here on.
  assets->remove(std::string(assets::documentTypefacesSourceId));
  EXPECT_FALSE(removeUnusedDocumentTypefaces(services));
}

}  // namespace
}  // namespace qor::designblocks
