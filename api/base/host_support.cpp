#include "api/host_support.h"

#include "engine/utils/abort.h"
#include "engine/utils/huge_pages.h"

namespace qor::host {

void abortWithMessage(std::string_view message) { utils::abortWithMessage("{}", message); }

void adviseHugePages(void* data, std::size_t size) noexcept { utils::adviseHugePages(data, size); }

}  // namespace qor::host
