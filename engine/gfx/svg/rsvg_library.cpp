/*
 * Binds the six library functions into one table through utils::boundOnce; get and
 * unavailableReason read the same result, so a null table and its reason come from one attempt.
 */
#include "engine/gfx/svg/rsvg_library.h"

#include "engine/utils/process_library.h"

namespace qor::gfx {

namespace {

// The && chain stops at the first function that fails to bind, leaving those after it null.
bool bindAll(const utils::ProcessLibrary& library, RsvgLibrary& rsvg, std::string& missing) {
  return library.bind("rsvg_handle_new_from_data", rsvg.newFromData, missing) &&
         library.bind("rsvg_handle_get_intrinsic_dimensions", rsvg.intrinsicDimensions, missing) &&
         library.bind("rsvg_handle_render_document", rsvg.renderDocument, missing) &&
         library.bind("rsvg_handle_render_layer", rsvg.renderLayer, missing) &&
         library.bind("g_object_unref", rsvg.objectUnref, missing) &&
         library.bind("g_error_free", rsvg.errorFree, missing);
}

const utils::BoundFunctions<RsvgLibrary>& loaded() { return utils::boundOnce<RsvgLibrary, bindAll>(); }

}  // namespace

const RsvgLibrary* RsvgLibrary::get() { return loaded().table; }

const std::string& RsvgLibrary::unavailableReason() { return loaded().reason; }

}  // namespace qor::gfx
