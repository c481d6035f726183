// The page block's entry in a scene document, written and read.
#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

// The page's own grid goes into its entry only where it is not the default
// one, after the keys every entry has: the entry of a page without its own
// grid is what it always was, and readers that know no "guides" pass over
// it (keys are looked up by name).
void writePageGuides(Out& archive, const PageGuides& guides) {
  writeNode(archive, "guides", [&] {
    // The node has a version of its own, apart from the page entry's. readPageGuides reads it but
    // does not act on its value.
    writeVersion(archive, 1);
    writeUint(archive, "source", static_cast<std::uint32_t>(guides.source));
    writeBool(archive, "gridEnabled", guides.gridEnabled);
    writeObject(archive, "gridColor", guides.gridColor);
    writeFloat(archive, "gridSpacingX", guides.gridSpacingX);
    writeFloat(archive, "gridSpacingY", guides.gridSpacingY);
    writeBool(archive, "gridSnapEnabled", guides.gridSnapEnabled);
  });
}

// An entry without "guides" is a page of the default grid.
PageGuides readPageGuides(In& archive) {
  PageGuides guides;
  // Asked first because writePageEntry leaves the node out for default guides. The result is then
  // the default, not the guides the page had before loading.
  if (!hasMember(archive, "guides")) return guides;
  readNode(archive, "guides", [&] {
    readVersion(archive);
    guides.source = readEnum(archive, "source", PageGuidesSource::Custom);
    guides.gridEnabled = readBool(archive, "gridEnabled");
    readObject(archive, "gridColor", guides.gridColor);
    guides.gridSpacingX = readFloat(archive, "gridSpacingX");
    guides.gridSpacingY = readFloat(archive, "gridSpacingY");
    guides.gridSnapEnabled = readBool(archive, "gridSnapEnabled");
  });
  return guides;
}

}  // namespace

void writePageEntry(Out& archive, const Page& page, const types::Stroke& stroke) {
  writeVersion(archive, kPageEntryVersion);
  // The margin is a nested node with its own version; x, y, z and w stand for left, top, right and
  // bottom.
  archive.setNextName("margin");
  archive.startNode();
  writeVersion(archive, 1);
  writeFloat(archive, "x", page.margin.x);
  writeFloat(archive, "y", page.margin.y);
  writeFloat(archive, "z", page.margin.z);
  writeFloat(archive, "w", page.margin.w);
  archive.finishNode();
  writeBool(archive, "marginEnabled", page.marginEnabled);
  archive(cereal::make_nvp("stroke", stroke));
  writeString(archive, "titleTemplate", page.titleTemplate);
  writeFloat(archive, "marginScale", page.marginScale);
  // Fixed values, whatever the page looks like: its real background is the fill render block.
  // readPageEntry uses these two keys only for entries up to version 7 and passes over them in
  // later ones.
  archive(cereal::make_nvp("backgroundColor", types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)));
  writeBool(archive, "backgroundEnabled", true);
  // A page that differs from the default in one field, such as gridSpacingX, gets the whole node
  // with all its fields.
  if (page.guides != PageGuides{}) writePageGuides(archive, page.guides);
}

PageEntry readPageEntry(In& archive, const Page& current) {
  PageEntry entry;
  // Starting from the current page means that fields an older version lacks keep their values: an
  // entry of version 9 leaves marginScale as it was.
  entry.page = current;
  Page& page = entry.page;
  // An example, version 4: the margin is read, the background becomes an enabled legacyFill,
  // marginEnabled is true, the title is read and then replaced by an empty name, exportable is
  // read, and the stroke stays empty.
  const int version = readVersion(archive);

  // Read only to get past the key; the colour is not used.
  if (version <= 2) {
    types::Color discarded;
    readObject(archive, "titleColor", discarded);
  }
  if (version < 2) {
    // Version 1 has no margin, so it is set to zero instead of keeping the current one.
    page.margin = glm::vec4(0.0f);
  } else {
    readNode(archive, "margin", [&] {
      readVersion(archive);
      page.margin.x = readFloat(archive, "x");
      page.margin.y = readFloat(archive, "y");
      page.margin.z = readFloat(archive, "z");
      page.margin.w = readFloat(archive, "w");
    });
  }
  if (version <= 7) {
    types::Fill fill;
    fill.enabled = true;
    fill.value.type = types::FillValue::FillType::Color;
    types::Color background;
    readObject(archive, "backgroundColor", background);
    fill.value.data = background;
    // Versions up to 4 have no such flag, and their background stays enabled.
    if (version >= 5) fill.enabled = readBool(archive, "backgroundEnabled");
    entry.legacyFill = std::move(fill);
  }
  page.marginEnabled = version < 5 ? true : readBool(archive, "marginEnabled");
  // For older entries the stroke stays empty, and deserialize then leaves the block's own stroke
  // in place.
  if (version >= 9) {
    types::Stroke stroke;
    readObject(archive, "stroke", stroke);
    entry.stroke = std::move(stroke);
  }
  if (version <= 4) {
    // The old title became the block's name; it is cleared again below.
    entry.name = readString(archive, "title");
    if (version == 4) entry.exportable = readBool(archive, "exportable");
  }
  if (version >= 6) {
    page.titleTemplate = readString(archive, "titleTemplate");
  } else {
    // Has to come after the title was read, as it replaces it. An empty string is not the same as
    // no value: it makes deserialize clear the name, while an unset one would leave it alone.
    entry.name = std::string();
  }
  if (version >= 10) page.marginScale = readFloat(archive, "marginScale");
  passMember(archive, "backgroundColor");
  passMember(archive, "backgroundEnabled");
  // Depends on the key being there and not on the version, since entries of version 10 exist with
  // and without it.
  page.guides = readPageGuides(archive);
  return entry;
}

// ---------------------------------------------------------------------------
// The page type

void PageBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity page) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* props = std::as_const(reg).tryGet<Page>(page);
  const auto* stroke = std::as_const(reg).tryGet<types::Stroke>(page);
  // A page without props or stroke is written with default ones, so the entry always has its full
  // set of keys.
  writePageEntry(archive, props != nullptr ? *props : Page{}, stroke != nullptr ? *stroke : types::Stroke{});
}

void PageBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity page) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  // The get and replace calls below need both components to exist.
  reg.getOrEmplace<Page>(page);
  reg.getOrEmplace<types::Stroke>(page);
  // Reads into a separate entry. If reading throws, the page's props and stroke have not been
  // overwritten with half an entry.
  PageEntry entry = readPageEntry(archive, reg.get<Page>(page));
  // Applied only once the whole entry was read.
  reg.replace<Page>(page, std::move(entry.page));
  // Stays on the page in this old form until postDeserialize migrates it to a fill render block.
  if (entry.legacyFill) reg.emplaceOrReplace<types::Fill>(page, std::move(*entry.legacyFill));
  if (entry.stroke) reg.replace<types::Stroke>(page, std::move(*entry.stroke));
  // Set only by entries up to version 5. Each of the two is applied on its own, so version 5
  // clears the name and leaves exportable alone.
  if (entry.name || entry.exportable) {
    reg.getOrEmplace<CommonDesignBlockProps>(page);
    reg.patch<CommonDesignBlockProps>(page, [&entry](CommonDesignBlockProps& common) {
      if (entry.name) common.name = *entry.name;
      if (entry.exportable) common.exportable = *entry.exportable;
    });
  }
}

}  // namespace qor::designblocks
