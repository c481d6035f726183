/*
 * Feeds libzip an entry that is already deflated, through a source callback that serves the
 * commands of the library. deflatedEntrySource computes the checksum, settles whether the entry is
 * stored and hands an EntryState to the library, which from then on drives it: open makes the
 * stream if there is none, read copies it out piece by piece, close drops it and free deletes the
 * state. Whether the entry is stored must be settled before the source exists, because the caller,
 * stat and attributes all report it.
 */
#include "engine/archives/deflated_entry_source.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>

#include <libdeflate.h>

namespace qor::scene::archival {

namespace {

// The version a reader needs for a deflated entry (2.0), which the library
// also writes for an entry its deflate ends up storing.
constexpr std::uint16_t kDeflateVersionNeeded = 20;
// The general purpose bits of the deflate level.
constexpr std::uint16_t kLevelBits = 6;

// Owned by deflatedEntrySource until the source is made, then by the source. `input` and `deflate`
// are borrowed.
struct EntryState {
  std::span<const std::uint8_t> input;
  const EntryDeflate* deflate = nullptr;
  std::uint32_t crc = 0;
  std::time_t mtime = 0;
  bool stored = false;
  // The stream while the library reads it (or, for a small entry, from the
  // start), and how far it has read.
  std::optional<DeflatedBytes> deflated;
  std::uint64_t offset = 0;
  zip_error_t error;

  // For an entry that is not stored this needs the stream, so it may be called only between a
  // successful open and the close.
  std::span<const std::uint8_t> output() const {
    if (stored) return input;
    return {deflated->bytes.get(), deflated->size};
  }
};

// The code stays in the state, where the library fetches it with ZIP_SOURCE_ERROR after seeing -1.
zip_int64_t fail(EntryState& state, int code) {
  zip_error_set(&state.error, code, 0);
  return -1;
}

// Size and checksum are those of the bytes before deflating, while the method is that of the bytes
// read() gives. None of it needs the stream, so it can be answered before the source is opened.
zip_int64_t stat(EntryState& state, void* data, zip_uint64_t length) {
  auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state.error);
  if (st == nullptr) return -1;
  zip_stat_init(st);
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  st->size = state.input.size();
  st->crc = state.crc;
  st->mtime = state.mtime;
  st->comp_method = state.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  st->encryption_method = ZIP_EM_NONE;
  return sizeof(zip_stat_t);
}

zip_int64_t attributes(EntryState& state, void* data, zip_uint64_t length) {
  auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &state.error);
  if (attributes == nullptr) return -1;
  // Adds to the fields already marked valid rather than replacing them.
  attributes->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
  attributes->version_needed = kDeflateVersionNeeded;
  attributes->general_purpose_bit_mask = kLevelBits;
  attributes->general_purpose_bit_flags = state.stored ? 0 : state.deflate->levelBits;
  return sizeof(zip_file_attributes_t);
}

zip_int64_t read(EntryState& state, void* data, zip_uint64_t length) {
  const std::span<const std::uint8_t> out = state.output();
  // Never more than what is left, so the offset cannot pass the end. A stream of 10000 bytes read
  // 8192 at a time gives 8192, then 1808, then 0, which tells the library it has ended.
  const std::uint64_t count = std::min<std::uint64_t>(length, out.size() - state.offset);
  if (count > 0) std::memcpy(data, out.data() + state.offset, count);
  state.offset += count;
  return zip_int64_t(count);
}

zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& state = *static_cast<EntryState*>(userdata);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      state.offset = 0;
      // A small entry still has its stream from deflatedEntrySource at the first open; opening
      // again after a close deflates anew.
      if (!state.stored && !state.deflated) state.deflated = state.deflate->deflate(state.input);
      return state.stored || state.deflated ? 0 : fail(state, ZIP_ER_MEMORY);
    case ZIP_SOURCE_READ:
      return read(state, data, length);
    case ZIP_SOURCE_CLOSE:
      state.deflated.reset();
      return 0;
    case ZIP_SOURCE_STAT:
      return stat(state, data, length);
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
      return attributes(state, data, length);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state.error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state.error);
      // The state is gone after this command, and its error had to be released before it.
      delete &state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list of commands ends with -1; a command added to the switch must be named here too.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
      return fail(state, ZIP_ER_OPNOTSUPP);
  }
}

}  // namespace

DeflatedEntrySource deflatedEntrySource(zip* archive, const void* bytes, std::uint64_t size,
                                        const EntryDeflate& deflate) {
  auto state = std::make_unique<EntryState>();
  zip_error_init(&state->error);
  state->input = {static_cast<const std::uint8_t*>(bytes), std::size_t(size)};
  state->deflate = &deflate;
  state->crc = std::uint32_t(libdeflate_crc32(0, bytes, std::size_t(size)));
  state->mtime = std::time(nullptr);
  // An entry of 100 bytes whose stream takes 103 is stored, one whose stream takes 60 stays
  // deflated. An empty entry is stored, as no stream is shorter than nothing. Above the limit the
  // entry stays deflated even if the stream is longer.
  if (size <= kStoredUnshrunkLimit) {
    state->deflated = deflate.deflate(state->input);
    if (!state->deflated) return {};
    // The library stores an entry whose stream it has whole within its
    // first read (of 8 KiB, which a stream of 8 KiB fills without ending)
    // and that is no shorter than the entry.
    state->stored = state->deflated->size >= size && state->deflated->size < kStoredUnshrunkLimit;
    if (state->stored) state->deflated.reset();
  }
  // Copied now, since release() leaves the pointer empty.
  const bool stored = state->stored;
  zip_source_t* source = zip_source_function(archive, callback, state.get());
  if (source == nullptr) {
    zip_error_fini(&state->error);
    return {};
  }
  // The source frees the state through ZIP_SOURCE_FREE from here on; keeping it here as well would
  // delete it twice.
  state.release();
  return {source, stored};
}

}  // namespace qor::scene::archival
