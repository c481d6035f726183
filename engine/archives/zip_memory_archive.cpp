/*
 * Reads and builds ZIP archives in memory through libzip, with each side's library objects owned
 * by a Handle that releases them on every exit path. Opening a reader copies the metadata of all
 * entries into a list whose positions equal libzip's indices, and readEntry checks the inflated
 * bytes against that list. The writer gathers entries that refer to the caller's buffers; close
 * makes libzip write the archive into a growing memory source and copies the result out. A
 * successful close ends the writer's use, as its archive is then gone.
 */
#include "engine/archives/zip_memory_archive.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include <fmt/format.h>

#include "engine/archives/deflated_entry_source.h"

namespace qor::scene::archival {

struct ZipMemoryReader::Handle {
  zip_t* archive = nullptr;
  // Discarding also releases the source the archive was opened from, so the reader keeps no
  // pointer to it.
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

struct ZipMemoryWriter::Handle {
  zip_source_t* target = nullptr;
  zip_t* archive = nullptr;
  std::set<std::string> directories;
  EntryDeflate deflate;
  // The archive goes first, dropping its own reference to the target; the free then drops the one
  // held here. After a successful close `archive` is null and only the target is left to release.
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
    if (target != nullptr) zip_source_free(target);
  }
};

ZipMemoryReader::ZipMemoryReader(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Handle type.
ZipMemoryReader::ZipMemoryReader(ZipMemoryReader&&) noexcept = default;
ZipMemoryReader::~ZipMemoryReader() = default;

std::optional<ZipMemoryReader> ZipMemoryReader::open(const types::Data& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer: it reads straight from the caller's bytes and
  // leaves their ownership alone.
  zip_source_t* source = zip_source_buffer_create(bytes.bytes.get(), bytes.size, 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // A failed open does not take over the source, so it must be freed here; after a successful
    // one the archive owns it.
    zip_source_free(source);
    return std::nullopt;
  }
  auto handle = std::make_unique<Handle>();
  handle->archive = archive;
  ZipMemoryReader reader(std::move(handle));
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag returns names as the archive's bytes, without conversion to UTF-8. One
    // unreadable record fails the whole open, which keeps list positions and libzip indices in
    // step.
    if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0) return std::nullopt;
    ZipMemoryEntry entry;
    entry.name = stat.name != nullptr ? stat.name : "";
    entry.size = stat.size;
    entry.compressedSize = stat.comp_size;
    entry.crc32 = stat.crc;
    reader.entries_.push_back(std::move(entry));
  }
  return reader;
}

// The sink gets its pieces before the total and CRC-32 are known, so what it collected counts only
// once nothing is returned. `chunkSize` must be above zero, since a read of no bytes is taken for
// the end. An index outside the list throws from at().
std::optional<std::string> ZipMemoryReader::readEntry(std::size_t index, std::size_t chunkSize,
                                                      const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                                                      const std::string& sinkFailure) {
  const ZipMemoryEntry& entry = entries_.at(index);
  zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
  if (file == nullptr) return fmt::format("Entry '{}' cannot be read.", entry.name);
  std::vector<std::uint8_t> chunk(chunkSize);
  std::uint64_t total = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  std::optional<std::string> failure;
  while (true) {
    const zip_int64_t count = zip_fread(file, chunk.data(), chunk.size());
    if (count < 0) {
      failure = fmt::format("Entry '{}' cannot be read: {}", entry.name, zip_file_strerror(file));
      break;
    }
    if (count == 0) break;
    total += std::uint64_t(count);
    // Bytes beyond the declared size are refused before they are kept.
    if (total > entry.size) {
      failure = fmt::format("Entry '{}' inflates to more than the {} bytes it declares.", entry.name, entry.size);
      break;
    }
    crc = crc32(crc, chunk.data(), uInt(count));
    if (!sink(chunk.data(), std::size_t(count))) {
      failure = sinkFailure;
      break;
    }
  }
  zip_fclose(file);
  if (failure) return failure;
  // The loop catches only too many bytes; an entry that ends early is found here.
  if (total != entry.size) {
    return fmt::format("Entry '{}' holds {} bytes but declares {}.", entry.name, total, entry.size);
  }
  if (std::uint32_t(crc) != entry.crc32) return fmt::format("Entry '{}' fails its CRC-32 check.", entry.name);
  return std::nullopt;
}

ZipMemoryWriter::ZipMemoryWriter(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipMemoryWriter::ZipMemoryWriter(ZipMemoryWriter&&) noexcept = default;
ZipMemoryWriter::~ZipMemoryWriter() = default;

Result<ZipMemoryWriter> ZipMemoryWriter::create(EntryDeflate deflate) {
  zip_error_t error;
  zip_error_init(&error);
  auto handle = std::make_unique<Handle>();
  handle->deflate = std::move(deflate);
  handle->target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (handle->target != nullptr) {
    // Truncating makes libzip start an empty archive whatever the source holds. If this fails, the
    // target still belongs to the handle, whose destructor frees it.
    handle->archive = zip_open_from_source(handle->target, ZIP_TRUNCATE, &error);
  }
  zip_error_fini(&error);
  if (handle->archive == nullptr) return makeError(ErrorId::SCENE_ZIP_CREATE_FAILED);
  // The source stays ours after the archive is closed: it then holds the
  // archive's bytes.
  zip_source_keep(handle->target);
  return ZipMemoryWriter(std::move(handle));
}

bool ZipMemoryWriter::addDirectories(const std::string& name) {
  // For "a/b/c.txt" this adds "a/" and then "a/b/", parents first. The set skips folders that an
  // earlier file brought in, since libzip refuses to add a directory name twice.
  for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash + 1);
    if (!handle_->directories.insert(folder).second) continue;
    if (zip_dir_add(handle_->archive, folder.c_str(), ZIP_FL_ENC_UTF_8) < 0) return false;
  }
  return true;
}

bool ZipMemoryWriter::addFile(const std::string& name, const void* bytes, std::uint64_t size, bool stored) {
  if (!addDirectories(name)) return false;
  zip_source_t* source = nullptr;
  if (stored) {
    source = zip_source_buffer(handle_->archive, bytes, size, 0);
  } else {
    const DeflatedEntrySource deflated = deflatedEntrySource(handle_->archive, bytes, size, handle_->deflate);
    source = deflated.source;
    // The deflating step may decide on storing after all, so `stored` is taken over from it for
    // the compression setting below.
    stored = deflated.stored;
  }
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(handle_->archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes the source over only when the add succeeds; on failure it has to be freed here.
    zip_source_free(source);
    return false;
  }
  // Stored entries need the method set explicitly, because libzip would otherwise compress them by
  // default when the archive is closed.
  return !stored || zip_set_file_compression(handle_->archive, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
}

// The added buffers must still be alive here, as libzip reads its sources while closing. On
// failure the archive stays open in the handle and is discarded with it.
Result<types::Data> ZipMemoryWriter::close() {
  if (zip_close(handle_->archive) != 0) {
    const int code = zip_error_code_zip(zip_get_error(handle_->archive));
    return makeError(code == ZIP_ER_MEMORY ? ErrorId::SCENE_ARCHIVE_RESOURCES_TOO_LARGE
                                           : ErrorId::SCENE_ARCHIVE_CREATE_FAILED);
  }
  // zip_close has freed the archive, so the pointer is cleared to keep the destructor from
  // discarding it again.
  handle_->archive = nullptr;
  zip_source_t* target = handle_->target;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(target, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    return makeError(ErrorId::SCENE_ARCHIVE_CREATE_FAILED);
  }
  // types::Data is given a 32-bit size; the largest archive let through is 4294967294 bytes, so
  // the cast at the end loses nothing.
  if (stat.size >= 0xFFFFFFFFull) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCES_TOO_LARGE);
  // The nothrow form turns a failed allocation into an error result instead of an exception.
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[stat.size]);
  if (!copy) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCES_TOO_LARGE);
  if (zip_source_open(target) != 0) return makeError(ErrorId::SCENE_ARCHIVE_CREATE_FAILED);
  const zip_int64_t read = zip_source_read(target, copy.get(), stat.size);
  zip_source_close(target);
  // A short read counts as a failure too, so a partly filled copy is not returned.
  if (read < 0 || zip_uint64_t(read) != stat.size) return makeError(ErrorId::SCENE_ARCHIVE_CREATE_FAILED);
  return types::Data(std::move(copy), std::uint32_t(stat.size));
}

}  // namespace qor::scene::archival
