/*
 * Builds an archive in two layers: BufferWriterZipStream gives a sink a movable position, and
 * StoredZipWriter lays headers, data and directory onto it. An entry passes through openEntry, any
 * number of writeEntry calls and closeEntry, which goes back to complete the header and then
 * returns to the end. Finished entries gather in entries_, from which close writes the directory.
 * The stream position is shared state: between calls it must stand at the end of the output, since
 * header and directory offsets are taken from it.
 */
#include "engine/archives/stored_zip_writer.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <tuple>
#include <utility>

#include <zlib.h>

#include "engine/archives/zip_bytes.h"
#include "engine/resources/buffer_writer.h"

namespace qor::scene::archival {

namespace {

using namespace zipbytes;

// The high byte is the host system, the low byte ten times the ZIP version: 3 * 256 + 45 = 813.
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 45;  // Unix, 4.5
constexpr std::uint16_t kVersionStored = 20;
constexpr std::uint16_t kVersionZip64 = 45;

// The current local time as DOS time and date.
std::pair<std::uint16_t, std::uint16_t> dosTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // DOS dates count years from 1980, so an earlier clock is raised to that year, keeping month and
  // day. Seconds are stored halved: 13:45:30 packs as 26624 + 1440 + 15 = 28079.
  const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
  const auto time = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  const auto date = std::uint16_t(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return {time, date};
}

}  // namespace

int BufferWriterZipStream::open() {
  position = 0;
  length = 0;
  isOpen = true;
  return 0;
}

std::int64_t BufferWriterZipStream::write(const void* data, std::int64_t size) {
  if (sink == nullptr || size < 0) return kZipParamError;
  sink->writeAt(std::uint64_t(position), data, std::uint64_t(size));
  if (!sink->isValid()) return kZipWriteError;
  // The position moves only after the sink has accepted the bytes. The length is a high-water
  // mark, so patching an earlier header does not shrink it.
  position += size;
  if (position > length) length = position;
  return size;
}

int BufferWriterZipStream::seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = position;
      break;
    case 2:
      base = length;
      break;
    default:
      return kZipParamError;
  }
  // The base is never negative, so only a positive offset can overflow. With length 100 and origin
  // 2, offset -22 gives 78, while -101 is refused.
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0) {
    return kZipParamError;
  }
  position = base + offset;
  return 0;
}

int BufferWriterZipStream::close() {
  isOpen = false;
  return 0;
}

// The writer keeps a reference, so the stream must outlive it.
StoredZipWriter::StoredZipWriter(BufferWriterZipStream& stream) : stream_(stream) {}

int StoredZipWriter::writeBytes(const std::vector<std::uint8_t>& bytes) {
  const std::int64_t written = stream_.write(bytes.data(), std::int64_t(bytes.size()));
  return written < 0 ? int(written) : 0;
}

int StoredZipWriter::open() {
  if (opened_) return kZipParamError;
  opened_ = true;
  return stream_.open();
}

// The announced size picks the header layout: from 4294967295 on, 20 extra bytes are reserved for
// 64-bit sizes. This must be decided here because the data follows the header directly and is not
// shifted later. A name longer than 65535 bytes does not fit its 16-bit length field.
int StoredZipWriter::openEntry(const std::string& name, std::uint64_t announcedSize) {
  if (!opened_ || closed_ || current_ || name.size() > kMarker16) return kZipParamError;
  Entry entry;
  entry.name = name;
  entry.headerOffset = std::uint64_t(stream_.tell());
  entry.zip64Sizes = announcedSize >= kMarker32;
  std::tie(entry.time, entry.date) = dosTimeNow();
  // Sizes and CRC are patched in by closeEntry.
  std::vector<std::uint8_t> header;
  append32(header, kLocalHeaderSignature);
  append16(header, entry.zip64Sizes ? kVersionZip64 : kVersionStored);
  append16(header, 0);  // flags
  append16(header, 0);  // stored
  append16(header, entry.time);
  append16(header, entry.date);
  append32(header, 0);
  append32(header, entry.zip64Sizes ? std::uint32_t(kMarker32) : 0);
  append32(header, entry.zip64Sizes ? std::uint32_t(kMarker32) : 0);
  append16(header, std::uint16_t(name.size()));
  append16(header, entry.zip64Sizes ? 20 : 0);
  header.insert(header.end(), name.begin(), name.end());
  if (entry.zip64Sizes) {
    append16(header, 0x0001);
    append16(header, 16);
    append64(header, 0);
    append64(header, 0);
  }
  if (const int status = writeBytes(header); status != 0) return status;
  // Set last, so a failed header write leaves no entry open.
  current_ = std::move(entry);
  return 0;
}

std::int64_t StoredZipWriter::writeEntry(const void* data, std::uint64_t size) {
  if (!current_) return kZipParamError;
  if (size == 0) return 0;
  if (size > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return kZipParamError;
  const std::int64_t written = stream_.write(data, std::int64_t(size));
  if (written < 0) return written;
  // zlib's crc32 takes at most 4 GiB a call.
  const auto* bytes = static_cast<const Bytef*>(data);
  // Each call continues from the CRC so far, which starts at 0 as zlib expects; 2.5 GiB are taken
  // as pieces of 1, 1 and 0.5 GiB.
  for (std::uint64_t done = 0; done < size;) {
    const auto piece = uInt(std::min<std::uint64_t>(size - done, 1u << 30));
    current_->crc = std::uint32_t(crc32(current_->crc, bytes + done, piece));
    done += piece;
  }
  current_->size += size;
  return written;
}

int StoredZipWriter::closeEntry() {
  if (!current_) return kZipParamError;
  Entry entry = std::move(*current_);
  // The entry is given up before the checks, so a failed close cannot be repeated and the entry
  // stays out of the directory.
  current_.reset();
  if (entry.size >= kMarker32 && !entry.zip64Sizes) return kZipSupportError;
  const std::int64_t end = stream_.tell();
  std::vector<std::uint8_t> patch;
  append32(patch, entry.crc);
  append32(patch, entry.zip64Sizes ? std::uint32_t(kMarker32) : std::uint32_t(entry.size));
  append32(patch, entry.zip64Sizes ? std::uint32_t(kMarker32) : std::uint32_t(entry.size));
  // The CRC follows 14 bytes of signature, version, flags, method, time and date, with the two
  // 32-bit sizes right after it.
  if (stream_.seek(std::int64_t(entry.headerOffset + 14), 0) != 0) return kZipParamError;
  if (const int status = writeBytes(patch); status != 0) return status;
  if (entry.zip64Sizes) {
    std::vector<std::uint8_t> sizes;
    append64(sizes, entry.size);
    append64(sizes, entry.size);
    // Skips the fixed header, the name and the 4 bytes of tag and length: for a header at 100 and
    // a 5-byte name, 100 + 30 + 5 + 4 = 139.
    if (stream_.seek(std::int64_t(entry.headerOffset + kLocalHeaderSize + entry.name.size() + 4), 0) != 0) {
      return kZipParamError;
    }
    if (const int status = writeBytes(sizes); status != 0) return status;
  }
  if (stream_.seek(end, 0) != 0) return kZipParamError;
  entries_.push_back(std::move(entry));
  return 0;
}

int StoredZipWriter::writeCentralDirectory(std::uint64_t& size) {
  const auto start = std::uint64_t(stream_.tell());
  for (const Entry& entry : entries_) {
    const bool bigSize = entry.size >= kMarker32;
    const bool bigOffset = entry.headerOffset >= kMarker32;
    std::vector<std::uint8_t> extra;
    // The extra field holds just the values whose 32-bit field carries the marker, sizes before
    // offset, so 8, 16 or 24 bytes follow its 4-byte head. The order matters because the values
    // carry no tags of their own.
    if (bigSize || bigOffset) {
      append16(extra, 0x0001);
      append16(extra, std::uint16_t((bigSize ? 16 : 0) + (bigOffset ? 8 : 0)));
      if (bigSize) {
        append64(extra, entry.size);
        append64(extra, entry.size);
      }
      if (bigOffset) append64(extra, entry.headerOffset);
    }
    std::vector<std::uint8_t> record;
    append32(record, kCentralHeaderSignature);
    append16(record, kVersionMadeBy);
    append16(record, extra.empty() ? kVersionStored : kVersionZip64);
    append16(record, 0);
    append16(record, 0);
    append16(record, entry.time);
    append16(record, entry.date);
    append32(record, entry.crc);
    append32(record, bigSize ? std::uint32_t(kMarker32) : std::uint32_t(entry.size));
    append32(record, bigSize ? std::uint32_t(kMarker32) : std::uint32_t(entry.size));
    append16(record, std::uint16_t(entry.name.size()));
    append16(record, std::uint16_t(extra.size()));
    append16(record, 0);  // comment
    append16(record, 0);  // disk
    append16(record, 0);  // internal attributes
    append32(record, 0);  // external attributes
    append32(record, bigOffset ? std::uint32_t(kMarker32) : std::uint32_t(entry.headerOffset));
    record.insert(record.end(), entry.name.begin(), entry.name.end());
    record.insert(record.end(), extra.begin(), extra.end());
    if (const int status = writeBytes(record); status != 0) return status;
  }
  size = std::uint64_t(stream_.tell()) - start;
  return 0;
}

int StoredZipWriter::close() {
  if (!opened_ || closed_ || current_) return kZipParamError;
  closed_ = true;
  const auto directoryOffset = std::uint64_t(stream_.tell());
  std::uint64_t directorySize = 0;
  if (const int status = writeCentralDirectory(directorySize); status != 0) return status;
  const std::uint64_t count = entries_.size();
  // A value equal to the marker needs ZIP64 too, as it would otherwise read as the marker itself:
  // 65534 entries fit the plain record, 65535 do not.
  const bool zip64 = count >= kMarker16 || directorySize >= kMarker32 || directoryOffset >= kMarker32;
  std::vector<std::uint8_t> tail;
  if (zip64) {
    const auto recordOffset = std::uint64_t(stream_.tell());
    append32(tail, kZip64EndSignature);
    // Counts the bytes after this field: two 2-byte versions, two 4-byte disk numbers and four
    // 8-byte values, 4 + 8 + 32 = 44.
    append64(tail, 44);
    append16(tail, kVersionMadeBy);
    append16(tail, kVersionZip64);
    append32(tail, 0);
    append32(tail, 0);
    append64(tail, count);
    append64(tail, count);
    append64(tail, directorySize);
    append64(tail, directoryOffset);
    append32(tail, kZip64LocatorSignature);
    append32(tail, 0);
    append64(tail, recordOffset);
    append32(tail, 1);
  }
  // The plain end record closes ZIP64 archives as well, since readers look for it first and then
  // for the locator before it.
  append32(tail, kEndSignature);
  append16(tail, 0);
  append16(tail, 0);
  append16(tail, zip64 ? kMarker16 : std::uint16_t(count));
  append16(tail, zip64 ? kMarker16 : std::uint16_t(count));
  append32(tail, zip64 ? std::uint32_t(kMarker32) : std::uint32_t(directorySize));
  append32(tail, zip64 ? std::uint32_t(kMarker32) : std::uint32_t(directoryOffset));
  append16(tail, 0);
  if (const int status = writeBytes(tail); status != 0) return status;
  return stream_.close();
}

}  // namespace qor::scene::archival
