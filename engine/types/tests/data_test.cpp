/*
 * Tests loading a file into a shared byte buffer and merging byte ranges. The loading tests share
 * a fixture that makes a temporary directory, fills files with a predictable pattern and reads
 * parameters out of errors. They cover exact contents, stopping, sharing and the error id and
 * reason for each kind of failure, and they use POSIX and Linux facilities such as FIFOs and
 * /proc. The range test stands alone and needs no files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/types/data.h"

namespace qor::types {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory of its own, so file names cannot clash between tests or
// parallel runs.
class DataFromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qor_data_XXXXXX").string();
    // mkdtemp replaces the trailing X characters in the buffer itself, so the string must be
    // writable and holds the real name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Byte i is (i * 31 + 7) & 0xFF: 7, 38, 69 and so on, with byte 9 wrapping from 286 to 30. The
  // pattern repeats after 256 bytes, so readers can recompute a byte from its index. The stream
  // closes on return, which flushes the data before a test loads it.
  std::string writeFile(const std::string& name, std::size_t size) {
    const auto path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>((i * 31 + 7) & 0xFF));
    return path;
  }

  // Looks at the first entry only; a missing parameter or one that is not a string throws and so
  // fails the test.
  static std::string param(const Error& error, const char* name) {
    return std::get<std::string>(error.entries()[0].info.params.at(name));
  }

  // The count includes the descriptor that the directory iterator itself opens. That extra one is
  // in both counts a test compares, so it cancels out.
  static int openDescriptorCount() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
  }

  fs::path dir_;
};

TEST_F(DataFromFile, LoadsExactBytesAtEverySize) {
  // Covers the empty file, a single byte, both sides of 64 KiB and a size that is no multiple of
  // it.
  for (std::size_t size : {0u, 1u, 65535u, 65536u, 200000u}) {
    const auto path = writeFile("f" + std::to_string(size), size);
    auto data = Data::fromFile(path.c_str());
    ASSERT_TRUE(data.hasValue()) << size << ": " << data.error().getMessage();
    ASSERT_EQ(data->size, size);
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(data->bytes[i]), (i * 31 + 7) & 0xFF) << "size " << size << " at " << i;
    }
  }
}

// With a stop flag the file is read in pieces: whole while the flag is
// clear, not at all once it is set.
TEST_F(DataFromFile, AStoppableReadGoesByPiecesUntilStopped) {
  // Two full pieces and a remainder of 3 bytes, so the loop must also handle a short last piece.
  const std::size_t size = 2 * Data::kReadPiece + 3;
  const auto path = writeFile("pieces", size);
  std::atomic<bool> stop{false};
  auto data = Data::fromFile(path.c_str(), &stop);
  ASSERT_TRUE(data.hasValue()) << data.error().getMessage();
  ASSERT_EQ(data->size, size);
  // Samples both sides of the first piece boundary, the first byte of the short piece and the last
  // byte, where a wrong offset would show.
  for (std::size_t i : {std::size_t(0), Data::kReadPiece - 1, Data::kReadPiece, 2 * Data::kReadPiece, size - 1}) {
    EXPECT_EQ(static_cast<unsigned char>(data->bytes[i]), (i * 31 + 7) & 0xFF) << "at " << i;
  }
  // The flag is set before the second call starts, so the outcome does not depend on timing; it is
  // reported as a read failure with the reason for ECANCELED.
  stop = true;
  auto stopped = Data::fromFile(path.c_str(), &stop);
  ASSERT_FALSE(stopped.hasValue());
  EXPECT_EQ(stopped.error().id(), "UTILS.FILE_READ_FAILED");
  EXPECT_EQ(param(stopped.error(), "reason"), getErrnoMessage(ECANCELED));
}

TEST_F(DataFromFile, LaterTruncationDoesNotAffectLoadedBytes) {
  const auto path = writeFile("shrinks", 300000);
  auto data = Data::fromFile(path.c_str());
  ASSERT_TRUE(data.hasValue());
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  // With a file mapping this read would fault once the pages are gone.
  unsigned sum = 0;
  for (std::size_t i = 0; i < data->size; ++i) sum += static_cast<unsigned char>(data->bytes[i]);
  EXPECT_GT(sum, 0u);
  // The last byte, index 299999, proves that the tail was loaded too.
  EXPECT_EQ(static_cast<unsigned char>(data->bytes[299999]), (299999u * 31 + 7) & 0xFF);
}

TEST_F(DataFromFile, CopiesShareTheBuffer) {
  const auto path = writeFile("shared", 70000);
  auto loaded = Data::fromFile(path.c_str());
  ASSERT_TRUE(loaded.hasValue());
  Data copy = loaded.value();
  EXPECT_EQ(copy.bytes.get(), loaded->bytes.get());
  // Replacing the loaded value drops its reference. The copy is then the sole owner, and the bytes
  // must outlive the object they were loaded into.
  loaded = Data{};
  EXPECT_EQ(copy.bytes.use_count(), 1);
  EXPECT_EQ(static_cast<unsigned char>(copy.bytes[69999]), (69999u * 31 + 7) & 0xFF);
}

TEST_F(DataFromFile, MissingFileAndDirectory) {
  const auto missing = (dir_ / "missing").string();
  auto absent = Data::fromFile(missing.c_str());
  ASSERT_FALSE(absent.hasValue());
  EXPECT_EQ(absent.error().id(), "UTILS.FILE_OPEN_FAILED");
  EXPECT_EQ(param(absent.error(), "path"), missing);
  EXPECT_EQ(param(absent.error(), "reason"), getErrnoMessage(ENOENT));

  // A directory can be opened for reading on Linux, so it gets the read error with EISDIR and not
  // the open error of a missing path.
  auto directory = Data::fromFile(dir_.c_str());
  ASSERT_FALSE(directory.hasValue());
  EXPECT_EQ(directory.error().id(), "UTILS.FILE_READ_FAILED");
  EXPECT_EQ(param(directory.error(), "reason"), getErrnoMessage(EISDIR));

  // A null path must come back as an ordinary open error.
  auto null = Data::fromFile(nullptr);
  ASSERT_FALSE(null.hasValue());
  EXPECT_EQ(null.error().id(), "UTILS.FILE_OPEN_FAILED");
}

TEST_F(DataFromFile, FifoIsRefusedWithoutBlocking) {
  // Opening a FIFO without a writer blocks forever unless it is opened
  // non-blocking; it must be turned away as not a regular file.
  const auto fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto data = Data::fromFile(fifo.c_str());
  ASSERT_FALSE(data.hasValue());
  EXPECT_EQ(data.error().id(), "UTILS.FILE_READ_FAILED");
  EXPECT_EQ(param(data.error(), "reason"), "Not a regular file");
}

TEST_F(DataFromFile, FourGibibytesIsTooLarge) {
  // The smallest refused size: 2^32 = 4294967296 bytes, one more than the reported maximum of
  // 4294967295. ftruncate sets the length without writing data, so a file system with sparse files
  // needs hardly any space.
  const auto path = (dir_ / "huge").string();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(1ull << 32)) == 0;
    ::close(fd);
    // The skip leaves the test function, so it comes after the close and no descriptor leaks into
    // later tests.
    if (!sized) GTEST_SKIP() << "file system cannot hold a sparse 4 GiB file";
  }
  auto data = Data::fromFile(path.c_str());
  ASSERT_FALSE(data.hasValue());
  const auto& info = data.error().entries()[0].info;
  EXPECT_EQ(info.id, "UTILS.FILE_TOO_LARGE");
  EXPECT_EQ(std::get<std::int64_t>(info.params.at("size")), 4294967296);
  EXPECT_EQ(std::get<std::int64_t>(info.params.at("max")), 4294967295);
}

TEST_F(DataFromFile, FileShorterThanItsReportedSize) {
  // Kernel attribute files report a size of one page but hold less, like a
  // file that shrank between the size query and the read.
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling"}) {
    struct stat status {};
    // A path is used only if it exists, reports exactly 4096 bytes and is readable; otherwise the
    // next one is tried, since kernels and containers differ.
    if (::stat(path, &status) != 0 || status.st_size != 4096 || ::access(path, R_OK) != 0) continue;
    auto data = Data::fromFile(path);
    ASSERT_FALSE(data.hasValue());
    EXPECT_EQ(data.error().id(), "UTILS.FILE_READ_FAILED");
    // Running out of bytes before the reported size is an error, EIO, and not a shorter result.
    EXPECT_EQ(param(data.error(), "reason"), getErrnoMessage(EIO));
    // One suitable file is enough, so the skip below is reached only when neither path qualifies.
    return;
  }
  GTEST_SKIP() << "no kernel attribute file to read";
}

TEST_F(DataFromFile, NoDescriptorOutlivesTheCall) {
  const auto path = writeFile("small", 10);
  const int before = openDescriptorCount();
  // One target for each way out: a successful load, a failed read on the directory and a failed
  // open.
  for (const auto& target : {path, dir_.string(), (dir_ / "missing").string()}) {
    (void)Data::fromFile(target.c_str());
  }
  EXPECT_EQ(openDescriptorCount(), before);
}

// Ranges are half open, so 10-20 and 20-30 touch and become 10-30, while 10-20 and 21-22 leave
// byte 20 out and stay apart. Empty and reversed ranges are dropped. Adding 15-55 to 10-20, 30-40
// and 50-60 bridges the gaps and leaves the single range 10-60.
TEST(ByteRanges, AddMergesOverlappingAndTouchingRanges) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    Ranges added;
    Ranges expected;
  };
  for (const auto& c : std::vector<Case>{
           {{{10, 20}, {20, 30}}, {{10, 30}}},
           {{{0, 5}, {10, 15}, {5, 10}}, {{0, 15}}},
           {{{3, 3}}, {}},
           {{{5, 2}}, {}},
           {{{10, 20}, {12, 14}}, {{10, 20}}},
           {{{30, 40}, {10, 20}}, {{10, 20}, {30, 40}}},
           {{{10, 20}, {30, 40}, {50, 60}, {15, 55}}, {{10, 60}}},
           {{{10, 20}, {30, 40}, {5, 10}}, {{5, 20}, {30, 40}}},
           {{{10, 20}, {30, 40}, {40, 45}}, {{10, 20}, {30, 45}}},
           {{{10, 20}, {10, 25}}, {{10, 25}}},
           {{{10, 20}, {0, 100}}, {{0, 100}}},
           {{{10, 20}, {21, 22}}, {{10, 20}, {21, 22}}},
       }) {
    types::ByteRanges ranges;
    for (const auto& [begin, end] : c.added) ranges.add(begin, end);
    // Compares the whole list, so it also checks that ranges end up sorted by start whatever order
    // they were added in.
    EXPECT_EQ(ranges.ranges, c.expected);
  }
}

}  // namespace
}  // namespace qor::types
