// Reading an archive that is still arriving, entry by entry: the central
// directory first, then each entry's bytes as they come, deflated entries
// through zlib's raw inflate, at most 16 MiB of entry data a step. Every
// entry must produce exactly the bytes it declares, with its CRC-32.
#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_extraction.h"
#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"
#include "engine/types/mime_type.h"

namespace qor::scene::archival {

namespace {

// Counted in bytes delivered, that is after inflating, not in bytes read. The same figure bounds
// how far ahead of the current position data is requested.
constexpr std::uint64_t kExtractionBudget = 16777216;

// How a part of the walk ended.
enum class Progress { Done, Skipped, Wait, Failed, BudgetSpent };

// The view of one request during a single step. It is built anew for each step, so whatever must
// survive a wait lives in `context`; only the budget belongs to the step.
struct Walk {
  core::ServiceRegistry& services;
  ArchivalRequest& request;
  ArchiveExtractionContext& context;
  ArchiveDataProvider& provider;
  std::uint64_t budget = kExtractionBudget;

  // Records the error on the request and answers Failed, so callers can report and leave in one
  // return.
  Progress failWith(std::string message) {
    request.fail(std::move(message));
    return Progress::Failed;
  }
  // The reader's own text, or the generic one.
  Progress readerFailed(const std::string& generic) {
    return failWith(context.errorMessage.empty() ? generic : context.errorMessage);
  }
  // Needs currentEntryIndex to be within `entries`; handleExtractingArchive tests that before each
  // entry is worked on.
  ZipStreamEntry& entry() { return context.entries[context.currentEntryIndex]; }
  // The test keeps the unsigned subtraction from wrapping past the end. In an archive of 20 MiB,
  // offset 1 MiB gives 16 MiB and offset 10 MiB gives 10 MiB.
  std::uint64_t prefetchFrom(std::uint64_t offset) const {
    return offset < context.archiveSize ? std::min(context.archiveSize - offset, kExtractionBudget) : 0;
  }

  void continueReadAhead(std::uint64_t end);
  Progress startEntry();
  void classify(ZipStreamEntry& current);
  Progress deliver(const std::uint8_t* bytes, std::uint64_t size);
  Progress completeEntry();
  Progress moveStored();
  Progress moveDeflated();
  Progress refillInput(std::uint64_t compressedLeft);
};

// Keeps requests up to 16 MiB ahead of `end` and asks only for what was not requested before. In a
// 100 MiB archive with readAheadEnd at 16 MiB, reaching 1 MiB makes `wanted` 17 MiB, so just the 1
// MiB from 16 on is requested.
void Walk::continueReadAhead(std::uint64_t end) {
  if (context.archiveSize == 0) return;
  if (!context.readAheadActive) {
    context.readAheadActive = true;
    context.readAheadEnd = end;
  }
  if (end >= context.archiveSize) return;
  const std::uint64_t wanted = std::min(context.archiveSize, end + kExtractionBudget);
  if (context.readAheadEnd < wanted) {
    provider.requestRange(context.readAheadEnd, wanted - context.readAheadEnd);
    context.readAheadEnd = wanted;
  }
}

void Walk::classify(ZipStreamEntry& current) {
  const std::string& name = current.name;
  const bool scene = request.type == ArchivalRequestType::LoadScene;
  if (name == context.documentEntryName || name == context.compressedDocumentEntryName) {
    context.currentEntryKind = scene ? ExtractedEntryKind::SceneDocument : ExtractedEntryKind::BlocksDocument;
    // Cleared because deliver appends: text left from an earlier document entry would otherwise
    // end up in front of this one.
    context.document.clear();
    context.documentCompression = name == context.compressedDocumentEntryName ? 1 : 0;
    return;
  }
  context.currentEntryKind = ExtractedEntryKind::Resource;
  // "clips/INTRO.MP4" gives "mp4" after lowering; a name without a dot is tried whole. Only A to Z
  // are lowered, independent of the locale.
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  const auto type = types::mimeTypeFromExtension(extension).value_or(types::MimeType::Unknown);
  context.currentEntryMimeType = std::uint32_t(type);
  // MP4 and QuickTime videos are written to a temporary file as they arrive; other resources
  // gather in currentEntryData.
  context.currentEntryToFile = type == types::MimeType::VideoMp4 || type == types::MimeType::VideoQuicktime;
  // An existing writer is kept, because startEntry runs from the top again after waiting for the
  // local header and would otherwise make a new file on each try.
  if (context.currentEntryToFile && !context.currentEntryWriter) {
    auto* platform = services.getService<platform::IPlatformService>();
    context.currentEntryWriter =
        std::make_unique<resource::FileBufferWriter>(platform != nullptr ? platform->getTemporaryDirectory() : "");
  }
}

// Can run several times for one entry: entryInProgress is set only once the local header has been
// read, so a Wait before that leads back here. The steps up to that point must therefore bear
// repeating.
Progress Walk::startEntry() {
  ZipStreamEntry& current = entry();
  if (current.isDirectory) {
    // Its records are checked like any entry's (as the road held in memory
    // checks them), then it is passed over.
    ZipReadStatus records = context.readLocalHeader(provider, current);
    if (records == ZipReadStatus::Ok && current.hasDataDescriptor) {
      // The length of the data in the archive, which tells where the descriptor after it begins;
      // the data itself is not read.
      const std::uint64_t stored = current.compressionMethod == 8 ? current.compressedSize : current.uncompressedSize;
      records = context.readDataDescriptor(provider, current, stored);
    }
    if (records == ZipReadStatus::NeedMoreData) return Progress::Wait;
    if (records == ZipReadStatus::Error) return readerFailed(fmt::format("Failed to read ZIP entry '{}'.", current.name));
    context.endInflater();
    context.currentEntryDeflated = false;
    context.inflaterFinished = false;
    context.currentEntryBytesRead = 0;
    // Moved on here because the main loop goes straight to its next round on Skipped, past its own
    // increment.
    ++context.currentEntryIndex;
    return Progress::Skipped;
  }
  context.currentEntryName = current.name;
  context.currentEntryKind = ExtractedEntryKind::None;
  context.currentEntryMimeType = 19;
  context.currentEntryBytesWritten = 0;
  context.currentEntryBytesRead = 0;
  // Zero is the starting value of zlib's running CRC-32, which deliver carries on from piece to
  // piece.
  context.currentEntryCrc = 0;
  context.currentEntryDeflated = current.compressionMethod == 8;
  context.currentEntryToFile = false;
  context.currentEntryData.clear();
  context.inflaterFinished = false;
  if (!context.currentEntryDeflated) context.endInflater();
  // Refused by name before any of the entry's data is read.
  if (current.name == context.foreignDocumentEntryName) {
    return failWith(request.type == ArchivalRequestType::LoadScene
                        ? "Archive contains a blocks file. This archive has to be loaded as blocks and not as a scene."
                        : "Archive contains a scene file. This archive has to be loaded as a scene and not as blocks.");
  }
  classify(current);
  if (context.currentEntryToFile && !context.currentEntryWriter->isValid()) {
    return failWith(fmt::format("Failed to create a temporary file for entry '{}'.", current.name));
  }
  const ZipReadStatus header = context.readLocalHeader(provider, current);
  if (header == ZipReadStatus::NeedMoreData) return Progress::Wait;
  if (header == ZipReadStatus::Error) return readerFailed(fmt::format("Failed to read ZIP entry '{}'.", current.name));
  context.entryDataOffset = current.dataOffset;
  context.entryInProgress = true;
  if (context.archiveSize != 0) {
    context.readAheadActive = true;
    // The window starts at this entry's data, so the call below requests its first stretch, up to
    // 16 MiB or the end of the archive.
    context.readAheadEnd = context.entryDataOffset;
    continueReadAhead(context.entryDataOffset);
  }
  if (context.currentEntryDeflated) {
    if (context.inflateInput.empty()) context.inflateInput.resize(std::max<std::size_t>(context.chunkBuffer.size(), 1));
    // Must come before the memset, which would wipe the pointer to an earlier stream's state and
    // leak it.
    context.endInflater();
    // Zeroed allocator fields select zlib's default allocators, and an avail_in of 0 makes
    // moveDeflated fetch input on its first round.
    std::memset(&context.inflater, 0, sizeof(context.inflater));
    // Negative window bits mean a raw deflate stream without zlib header or trailer, which is how
    // ZIP stores it; 15 allows the full 32 KiB window.
    const int status = inflateInit2(&context.inflater, -15);
    if (status != Z_OK) {
      return failWith(fmt::format("Failed to initialize inflater for entry '{}': {}", current.name, status));
    }
    context.inflaterActive = true;
  }
  return Progress::Done;
}

// Stored and inflated data both pass through here, so the size limit, the CRC-32 and the budget
// are kept in one place. currentEntryBytesWritten doubles as the write position in the temporary
// file.
Progress Walk::deliver(const std::uint8_t* bytes, std::uint64_t size) {
  if (size == 0) return Progress::Done;
  const ZipStreamEntry& current = entry();
  // Tested before anything is stored. With 100 bytes declared and 90 written there is room for 10,
  // so a piece of 20 fails; the inner min keeps the subtraction from wrapping.
  if (size > current.uncompressedSize - std::min(current.uncompressedSize, context.currentEntryBytesWritten)) {
    return failWith(fmt::format("Entry '{}' produced more data than expected.", current.name));
  }
  context.currentEntryCrc = std::uint32_t(crc32(context.currentEntryCrc, bytes, uInt(size)));
  // Growing the document or the resource buffer can run out of memory; that ends as a failed
  // request instead of an exception leaving the step.
  try {
    switch (context.currentEntryKind) {
      case ExtractedEntryKind::SceneDocument:
      case ExtractedEntryKind::BlocksDocument:
        context.document.append(reinterpret_cast<const char*>(bytes), size);
        break;
      case ExtractedEntryKind::Resource:
        if (context.currentEntryToFile) {
          context.currentEntryWriter->writeAt(context.currentEntryBytesWritten, bytes, size);
          if (!context.currentEntryWriter->isValid()) {
            return failWith(fmt::format("Failed to write entry '{}' to its temporary file.", current.name));
          }
        } else {
          context.currentEntryData.insert(context.currentEntryData.end(), bytes, bytes + size);
        }
        break;
      case ExtractedEntryKind::None:
        break;
    }
  } catch (const std::bad_alloc&) {
    return failWith(fmt::format("Not enough memory for entry '{}'.", current.name));
  }
  context.currentEntryBytesWritten += size;
  budget -= std::min(budget, size);
  return Progress::Done;
}

// The checks once an entry's data is complete: its data descriptor, its
// size and its CRC-32.
Progress Walk::completeEntry() {
  ZipStreamEntry& current = entry();
  // Taken before the descriptor is read, so the last size check compares with the earlier value
  // whatever readDataDescriptor leaves in `current`.
  const std::uint64_t declared = current.uncompressedSize;
  if (current.hasDataDescriptor) {
    // The descriptor follows the data as it lies in the archive, so a deflated entry counts its
    // compressed bytes and a stored one the bytes delivered.
    const std::uint64_t consumed =
        context.currentEntryDeflated ? context.currentEntryBytesRead : context.currentEntryBytesWritten;
    const ZipReadStatus descriptor = context.readDataDescriptor(provider, current, consumed);
    // Nothing is lost by waiting here: both move functions come back to this check on the next
    // step without delivering anything again.
    if (descriptor == ZipReadStatus::NeedMoreData) return Progress::Wait;
    if (descriptor == ZipReadStatus::Error) {
      return readerFailed(fmt::format("Failed to parse data descriptor for entry '{}'.", current.name));
    }
    if (current.uncompressedSize != context.currentEntryBytesWritten) {
      return failWith(fmt::format("Entry '{}' data descriptor reports size {} but {} bytes were read.", current.name,
                                  current.uncompressedSize, context.currentEntryBytesWritten));
    }
  }
  if (context.currentEntryBytesWritten != declared) {
    return failWith(fmt::format("Compressed entry '{}' ended before producing expected data.", current.name));
  }
  if (context.currentEntryCrc != current.crc32) {
    return failWith(fmt::format("Entry '{}' fails its CRC-32 check.", current.name));
  }
  return Progress::Done;
}

Progress Walk::moveStored() {
  ZipStreamEntry& current = entry();
  while (budget > 0) {
    // Tested before reading, so an empty entry completes without a read, and an entry waiting for
    // its descriptor goes straight back to completeEntry.
    if (context.currentEntryBytesWritten == current.uncompressedSize) return completeEntry();
    // With a 64 KiB buffer and ample budget, an entry of 100 KiB is read as 64 KiB and then 36
    // KiB.
    const std::uint64_t length = std::min({budget, std::uint64_t(context.chunkBuffer.size()),
                                           current.uncompressedSize - context.currentEntryBytesWritten});
    const std::uint64_t offset = context.entryDataOffset + context.currentEntryBytesWritten;
    const ZipReadStatus read =
        context.readExact(provider, context.archiveSize, offset, length, context.chunkBuffer.data(), prefetchFrom(offset));
    // No counter has moved yet, so the next step asks for the same range again.
    if (read == ZipReadStatus::NeedMoreData) return Progress::Wait;
    if (read == ZipReadStatus::Error) return readerFailed(fmt::format("Failed to read ZIP entry '{}'.", current.name));
    context.currentEntryBytesRead += length;
    if (const Progress delivered = deliver(context.chunkBuffer.data(), length); delivered != Progress::Done) {
      return delivered;
    }
    continueReadAhead(offset + length);
  }
  // Also reached when the last byte used up the budget; the next step then finds the entry
  // complete at the top of the loop.
  return Progress::BudgetSpent;
}

// Reads the next compressed input: no more than the buffer, the entry's
// compressed bytes left and the archive's bytes left.
Progress Walk::refillInput(std::uint64_t compressedLeft) {
  const std::uint64_t offset = context.entryDataOffset + context.currentEntryBytesRead;
  const std::uint64_t archiveLeft = offset < context.archiveSize ? context.archiveSize - offset : 0;
  const std::uint64_t length = std::min({std::uint64_t(context.inflateInput.size()), compressedLeft, archiveLeft});
  // Not an error here: inflate then runs without input, and the caller's stuck check reports the
  // stream as cut short.
  if (length == 0) return Progress::Done;
  const ZipReadStatus read =
      context.readExact(provider, context.archiveSize, offset, length, context.inflateInput.data(), prefetchFrom(offset));
  if (read == ZipReadStatus::NeedMoreData) return Progress::Wait;
  if (read == ZipReadStatus::Error) return readerFailed(fmt::format("Failed to read ZIP entry '{}'.", entry().name));
  // Counts bytes handed to the inflater, which may be more than it uses; moveDeflated takes the
  // surplus back at the end of the stream.
  context.currentEntryBytesRead += length;
  continueReadAhead(offset + length);
  context.inflater.next_in = context.inflateInput.data();
  context.inflater.avail_in = uInt(length);
  return Progress::Done;
}

Progress Walk::moveDeflated() {
  ZipStreamEntry& current = entry();
  while (budget > 0) {
    const std::uint64_t compressedLeft = current.compressedSize - std::min(current.compressedSize,
                                                                           context.currentEntryBytesRead);
    // Refilled only when the inflater has used up its input, since next_in points into
    // inflateInput and new data would overwrite the unread rest. That rest also survives a spent
    // budget, as both live in `context`.
    if (context.inflater.avail_in == 0 && !context.inflaterFinished && compressedLeft > 0) {
      if (const Progress filled = refillInput(compressedLeft); filled != Progress::Done) return filled;
    }
    const auto space = uInt(std::min<std::uint64_t>(budget, context.chunkBuffer.size()));
    const uInt inputBefore = context.inflater.avail_in;
    context.inflater.next_out = context.chunkBuffer.data();
    context.inflater.avail_out = space;
    const int status = inflate(&context.inflater, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that this call could make no progress; whether that is fatal is
    // decided by the stuck check below.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return failWith(fmt::format("Failed to inflate ZIP entry '{}': {}", current.name, status));
    }
    const std::uint64_t produced = space - context.inflater.avail_out;
    if (const Progress delivered = deliver(context.chunkBuffer.data(), produced); delivered != Progress::Done) {
      return delivered;
    }
    if (status == Z_STREAM_END) {
      // Keeps a later step, back here after waiting for the descriptor, from fetching more input;
      // inflate then reports Z_STREAM_END again with no output.
      context.inflaterFinished = true;
      // Input the stream did not use belongs to what follows it (a data
      // descriptor): it was not consumed.
      context.currentEntryBytesRead -= context.inflater.avail_in;
      // Zeroed so that such a repeat does not subtract the unused input a second time. With 500
      // bytes read and 12 unused, the count becomes 488 and stays there.
      context.inflater.avail_in = 0;
      return completeEntry();
    }
    // No input left and nothing more to come out: the stream was cut short.
    const bool stuck = produced == 0 && context.inflater.avail_in == inputBefore;
    if (stuck && context.inflater.avail_in == 0) {
      return failWith(fmt::format("Compressed entry '{}' ended unexpectedly.", current.name));
    }
    // Input is left, yet the inflater neither took any nor produced output; another round would do
    // the same, so looping on would not end.
    if (stuck) return failWith(fmt::format("Failed to inflate ZIP entry '{}': {}", current.name, status));
  }
  return Progress::BudgetSpent;
}

}  // namespace

// Advances the extraction by one step. False covers waiting, a spent budget and failure alike,
// with a failure recorded on the request; the next call resumes from the context.
bool ArchivalService::handleExtractingArchive(core::ServiceRegistry& services, ArchivalRequest& request) {
  if (!request.extractionContext) {
    request.fail("Missing archive extraction context.");
    return false;
  }
  if (!request.dataProvider) {
    request.fail("Missing archive data provider for extraction.");
    return false;
  }
  ArchiveExtractionContext& context = *request.extractionContext;
  ZipReadStatus metadata = context.locateEndOfCentralDirectory(*request.dataProvider);
  if (metadata == ZipReadStatus::Ok) metadata = context.parseCentralDirectory(*request.dataProvider);
  if (metadata == ZipReadStatus::NeedMoreData) return false;
  if (metadata == ZipReadStatus::Error) {
    request.fail(context.errorMessage.empty() ? "Failed to parse archive metadata." : context.errorMessage);
    return false;
  }
  Walk walk{services, request, context, *request.dataProvider};
  while (walk.budget > 0) {
    // An archive without entries comes straight here and is finalized as well.
    if (context.currentEntryIndex >= context.entries.size()) {
      context.allEntriesProcessed = true;
      return finalizeArchiveExtraction(services, request);
    }
    if (!context.entryInProgress) {
      const Progress started = walk.startEntry();
      // Directory entries use no budget, so a run of them is passed within one step.
      if (started == Progress::Skipped) continue;
      if (started != Progress::Done) return false;
    }
    const Progress moved = context.currentEntryDeflated ? walk.moveDeflated() : walk.moveStored();
    if (moved != Progress::Done) return false;
    // Runs while currentEntryIndex still points at the finished entry; only after it succeeds is
    // the state released for the next one.
    if (!finalizeExtractedEntry(services, request)) return false;
    context.readAheadActive = false;
    context.readAheadEnd = 0;
    context.entryInProgress = false;
    ++context.currentEntryIndex;
  }
  return false;
}

}  // namespace qor::scene::archival
