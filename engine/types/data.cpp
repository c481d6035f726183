/*
 * Reads regular files whole into shared byte buffers and maintains a merged list of byte ranges.
 * Loading opens the path first and then checks and reads through the one descriptor, so a path
 * replaced meanwhile cannot swap the file between the steps. The range list depends on the order
 * that earlier additions left behind.
 */
#include "engine/types/data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

namespace qor::types {

Data::Data(std::unique_ptr<std::byte[]> array, std::uint32_t byteCount)
    : bytes(std::move(array)), size(byteCount) {}

namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;

// Closes the descriptor on every return path, so the early error returns need no cleanup of their
// own.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<Data> Data::fromFile(const char* path, const std::atomic<bool>* stop) {
  // A null path becomes an empty one, which open refuses, so it ends as an ordinary open error.
  const std::string pathText = path != nullptr ? path : "";

  // Non-blocking, so that a FIFO or device node given by mistake cannot
  // stall the caller before it is turned away below.
  FileDescriptor file{::open(pathText.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    return makeError(ErrorId::UTILS_FILE_OPEN_FAILED, {{"path", pathText}, {"reason", getErrnoMessage(errno)}});
  }

  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    return makeError(ErrorId::UTILS_FILE_SIZE_FAILED, {{"path", pathText}, {"reason", getErrnoMessage(errno)}});
  }
  // A directory can be opened read-only without an error, so it has to be caught here.
  if (S_ISDIR(status.st_mode)) {
    return makeError(ErrorId::UTILS_FILE_READ_FAILED, {{"path", pathText}, {"reason", getErrnoMessage(EISDIR)}});
  }
  if (!S_ISREG(status.st_mode)) {
    return makeError(ErrorId::UTILS_FILE_READ_FAILED,
                     {{"path", pathText}, {"reason", std::string("Not a regular file")}});
  }
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  // Checked before the cast to 32 bits, which would wrap: 4294967295 bytes still pass, one more
  // would become size 0.
  if (fileSize > kMaxFileSize) {
    return makeError(ErrorId::UTILS_FILE_TOO_LARGE,
                     {{"path", pathText},
                      {"size", static_cast<std::int64_t>(fileSize)},
                      {"max", static_cast<std::int64_t>(kMaxFileSize)}});
  }

  // Every file is copied into memory, large ones included: a mapping would
  // fault (SIGBUS) if the file were truncated while the buffer is alive.
  const auto size = static_cast<std::uint32_t>(fileSize);
  // The nothrow form returns null instead of throwing, so a failed allocation becomes an error
  // result. The bytes start uninitialised; the loop below fills all of them before the buffer is
  // handed out.
  std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[size]);
  if (!buffer) {
    return makeError(ErrorId::UTILS_FILE_ALLOC_FAILED,
                     {{"size", static_cast<std::int64_t>(size)}, {"path", pathText}});
  }
  std::size_t done = 0;
  while (done < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return makeError(ErrorId::UTILS_FILE_READ_FAILED, {{"path", pathText}, {"reason", getErrnoMessage(ECANCELED)}});
    }
    // One read may return less than was asked, hence the loop. With a stop flag, a 10 MiB file is
    // requested as 4, 4 and 2 MiB, the flag being looked at before each.
    const std::size_t piece = stop != nullptr ? std::min<std::size_t>(size - done, kReadPiece) : size - done;
    const ssize_t got = ::read(file.fd, buffer.get() + done, piece);
    // A signal interrupted the read before any byte arrived; `done` is unchanged, so the same
    // piece is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int reason = got < 0 ? errno : EIO;  // 0: the file ended early
      return makeError(ErrorId::UTILS_FILE_READ_FAILED, {{"path", pathText}, {"reason", getErrnoMessage(reason)}});
    }
    done += static_cast<std::size_t>(got);
  }
  return Data(std::move(buffer), size);
}

void ByteRanges::add(std::size_t begin, std::size_t end) {
  if (begin >= end) return;
  auto pos = std::lower_bound(ranges.begin(), ranges.end(), std::pair{begin, end});
  // Stored ranges never touch, so at most one range before `pos` can reach `begin`. Adding [10,
  // 20) to [0, 10) and [20, 30) steps back to the first, and the loop then takes in both, leaving
  // [0, 30).
  if (pos != ranges.begin() && std::prev(pos)->second >= begin) {
    --pos;  // the range before overlaps or touches the new one
    begin = pos->first;
    end = std::max(end, pos->second);
  }
  auto last = pos;
  while (last != ranges.end() && last->first <= end) {
    end = std::max(end, last->second);
    ++last;
  }
  // Erasing returns the place after the removed ranges, so inserting there keeps the list sorted;
  // when nothing merged, the erased span is empty.
  pos = ranges.erase(pos, last);
  ranges.insert(pos, {begin, end});
}

}  // namespace qor::types
