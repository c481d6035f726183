// Connects the document model's seams to the implementations of this build:
// block duplication through the block-set save and load, the content fill
// mode applied after layout and the page duration. The seams are
// process-wide function slots that take the engine's services as an
// argument, so installing them once serves every engine of the process.
#pragma once

namespace qor {

void installDocumentModelHooks();

}  // namespace qor
