/*
 * Closes an entry writer that is still open, then ends the zlib inflater, whose flag makes
 * repeated calls to end it harmless.
 */
#include "engine/archives/archive_extraction_context.h"

namespace qor::scene::archival {

ArchiveExtractionContext::~ArchiveExtractionContext() {
  if (currentEntryWriter) {
    currentEntryWriter->close();
    currentEntryWriter.reset();
  }
  endInflater();
}

void ArchiveExtractionContext::endInflater() {
  if (!inflaterActive) return;
  inflateEnd(&inflater);
  inflaterActive = false;
}

}  // namespace qor::scene::archival
