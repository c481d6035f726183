// The page duration source: the one block of a page whose end is the page's
// end (engine/operations/page_duration_source.h).
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/page_duration_source.h"

namespace qor {

QORResult<bool> QOR::supportsPageDurationSource(Block page, Block block) {
  return operations::supportsPageDurationSource(getServices(), toEntity(page), toEntity(block));
}

QORResult<void> QOR::setPageDurationSource(Block page, Block source) {
  return operations::setPageDurationSource(getServices(), toEntity(page), toEntity(source));
}

QORResult<void> QOR::removePageDurationSource(Block block) {
  return operations::removePageDurationSource(getServices(), toEntity(block));
}

QORResult<bool> QOR::isPageDurationSource(Block block) {
  return operations::isPageDurationSource(getServices(), toEntity(block));
}

}  // namespace qor
