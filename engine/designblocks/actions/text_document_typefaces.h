// The typefaces that came with the loaded documents (the assets of the
// source "velmar.document-typefaces", each named after its typeface) are
// kept only while a text names them: as its own typeface or a run's. Texts
// of generated blocks, such as page titles, keep none alive.
#pragma once

namespace qor::core {
class ServiceRegistry;
}  // namespace qor::core

namespace qor::designblocks {

// Removes, in the source's order, every typeface asset that no text names;
// assets without a typeface stay, and a removal that fails is passed over.
// When it removed any it announces the source's change once and returns
// true. Without an asset registry or the source there is nothing to remove.
bool removeUnusedDocumentTypefaces(core::ServiceRegistry& services);

// Removes the unused typefaces and announces the source's change exactly
// once, also when nothing was removed.
void syncDocumentTypefaces(core::ServiceRegistry& services);

}  // namespace qor::designblocks
