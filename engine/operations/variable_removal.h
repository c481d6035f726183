// Removing a text template variable as the host asks for it. The variables
// publish nothing on a removal, but a text that shows one changes as it does
// when one is set: it is laid out again in the next update, so that its
// frame and the layout a save writes of it are those of its new content, as
// after a set or a load.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::operations {

// Removes the variable ("BLOCK.VARIABLE_NOT_FOUND" naming it when there is
// none, and nothing changes) and asks for the text blocks whose text holds
// a variable reference to be laid out again.
Result<void> removeVariable(core::ServiceRegistry& services, const std::string& name);

}  // namespace qor::operations
