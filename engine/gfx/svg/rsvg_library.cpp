#include "engine/gfx/svg/rsvg_library.h"

#include "engine/utils/process_library.h"

namespace qor::gfx {

namespace {

using Loaded = utils::BoundFunctions<RsvgLibrary>;

Loaded load() {
  static const utils::ProcessLibrary library(RsvgLibrary::kName);
  if (!library.loaded()) return {nullptr, library.reason()};
  static RsvgLibrary rsvg;
  std::string missing;
  const bool complete = library.bind("rsvg_handle_new_from_data", rsvg.newFromData, missing) &&
                        library.bind("rsvg_handle_get_intrinsic_dimensions", rsvg.intrinsicDimensions, missing) &&
                        library.bind("rsvg_handle_render_document", rsvg.renderDocument, missing) &&
                        library.bind("rsvg_handle_render_layer", rsvg.renderLayer, missing) &&
                        library.bind("g_object_unref", rsvg.objectUnref, missing) &&
                        library.bind("g_error_free", rsvg.errorFree, missing);
  if (!complete) return {nullptr, missing};
  return {&rsvg, {}};
}

const Loaded& loaded() {
  static const Loaded outcome = load();
  return outcome;
}

}  // namespace

const RsvgLibrary* RsvgLibrary::get() { return loaded().table; }

const std::string& RsvgLibrary::unavailableReason() { return loaded().reason; }

}  // namespace qor::gfx
