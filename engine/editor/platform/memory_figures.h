// The memory figures of the platform as the host asks for them.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::editor {

// The process's virtual memory size and the memory the system has free, in
// bytes. Fail with EDITOR.MEMORY_QUERY_UNAVAILABLE (kind "used" or
// "available") when the platform cannot tell.
Result<std::int64_t> getUsedMemory(core::ServiceRegistry& services);
Result<std::int64_t> getAvailableMemory(core::ServiceRegistry& services);

}  // namespace qor::editor
