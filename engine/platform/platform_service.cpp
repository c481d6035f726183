/*
 * Answers questions about the process and the machine from Linux system calls, /proc and the C++
 * filesystem library. The parsers in `detail` work on a path or a text handed to them, so they can
 * be tested with made-up input; the service methods fetch the real source and pass it on. The
 * service object holds no state of its own here: the bundle folder and the /proc/meminfo
 * descriptor are function statics, set on first use and shared by the whole process.
 */
#include "engine/platform/platform_service.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/platform/platform_detail.h"
#include "engine/types/uri_path.h"
#include "engine/utils/abort.h"

namespace qor::platform {

namespace detail {

std::optional<std::string> readSymlink(const std::string& path) {
  std::string buffer(1024, '\0');
  for (;;) {
    // readlink cuts a long target without an error and adds no closing zero, so a result that
    // fills the buffer may be incomplete. Only a length below the buffer size proves that the
    // whole target was read.
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    // The target may have been cut: try again with more room.
    buffer.resize(buffer.size() * 2);
  }
}

std::string directoryOfPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return {};
  return std::string(path.substr(0, slash));
}

std::optional<std::uint64_t> virtualMemoryFromStat(std::string_view stat) {
  // The last parenthesis is the one that counts: in "42 (a) b (c)) S 4" the name is "a) b (c)",
  // and the first one would end it too early.
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // Fields 3 (state) to 23 (vsize): the 21st word after the command name.
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t pos = 0;
  for (int field = 3;; ++field) {
    while (pos < rest.size() && isSpace(rest[pos])) ++pos;
    if (pos == rest.size()) return std::nullopt;
    std::size_t end = pos;
    while (end < rest.size() && !isSpace(rest[end])) ++end;
    if (field == 23) {
      std::uint64_t value = 0;
      auto [ptr, ec] = std::from_chars(rest.data() + pos, rest.data() + end, value);
      // The whole word has to be a number. "-5" fails because an unsigned value takes no sign, and
      // "12x" fails because parsing stops before the end of the word.
      if (ec != std::errc() || ptr != rest.data() + end) return std::nullopt;
      return value;
    }
    pos = end;
  }
}

std::optional<std::uint64_t> availableMemoryFromMeminfo(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  for (std::size_t start = 0; start < meminfo.size();) {
    std::size_t end = meminfo.find('\n', start);
    if (end == std::string_view::npos) end = meminfo.size();
    const std::string_view line = meminfo.substr(start, end - start);
    // Moves on before the key test, so that `continue` reaches the next line. After a last line
    // without a newline, start is one past the size, which ends the loop.
    start = end + 1;
    if (!line.starts_with(kKey)) continue;
    std::size_t pos = kKey.size();
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::uint64_t kibibytes = 0;
    const auto [last, error] = std::from_chars(line.data() + pos, line.data() + line.size(), kibibytes);
    // Parsing stops at the first character that is no digit, so the unit is not read: "2048 kB"
    // gives 2048 * 1024 = 2097152.
    if (error == std::errc() && last != line.data() + pos) return kibibytes * 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace detail

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* DynamicLibrary::getSymbol(const std::string& name) const {
  // With glibc a null handle equals RTLD_DEFAULT, so dlsym would search the whole process and
  // could find a symbol for a library that never loaded.
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name.c_str());
}

void PlatformService::notImplemented() const { utils::abortWithMessage("Not implemented!"); }

std::string PlatformService::getPlatformName() const { return "Linux"; }

std::string PlatformService::getPlatformDetail() const { return "UNKNOWN"; }

double PlatformService::getCurrentTimeSeconds() const {
  auto micros = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  // Whole microseconds become nanoseconds, then seconds: 1500000 gives 1500000000, then 1.5.
  return static_cast<double>(micros.time_since_epoch().count() * 1000) / 1e9;
}

double PlatformService::getTimeOfDaySeconds() const {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

Result<std::string> PlatformService::getLocalPath(const std::string& uri, const std::string& basePath) const {
  return types::uriToLocalPath(uri, basePath);
}

std::string PlatformService::getExecutableDirectory() const {
  std::optional<std::string> target = detail::readSymlink("/proc/self/exe");
  if (!target) return {};
  return detail::directoryOfPath(*target);
}

std::string PlatformService::getBundleDirectory() const {
  // The binary this code was linked into, found through one of its own
  // functions; looked up once per process.
  static const std::string folder = [] {
    Dl_info info{};
    // dladdr names the loaded object that contains the address. For an engine inside a shared
    // module that is the module's file, while /proc/self/exe would name the host program.
    if (::dladdr(reinterpret_cast<const void*>(&detail::directoryOfPath), &info) == 0 || info.dli_fname == nullptr) {
      return std::string();
    }
    std::error_code error;
    std::filesystem::path at = std::filesystem::canonical(info.dli_fname, error).parent_path();
    // On failure canonical returns an empty path, whose parent is empty too, so the check can wait
    // until here.
    if (error) return std::string();
    // For a binary in /a/b/c/d this tries /a/b/c/d/bundle, /a/b/c/bundle, /a/b/bundle and
    // /a/bundle.
    for (int up = 0; up < 4 && !at.empty(); ++up, at = at.parent_path()) {
      const std::filesystem::path candidate = at / "bundle";
      if (std::filesystem::is_directory(candidate / "velmar.dravik", error)) return candidate.string();
      // The parent of the root is the root itself, so going on would only test the same folder
      // again.
      if (at == at.root_path()) break;
    }
    return std::string();
  }();
  return folder;
}

std::string PlatformService::getCurrentDirectory() const {
  std::string buffer(1024, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    // ERANGE means that the buffer is too small, which more room cures. Other errors, such as a
    // working folder that was deleted, would repeat forever.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string PlatformService::getTemporaryDirectory() const {
  const char* value = std::getenv("TMPDIR");
  if (value == nullptr || *value == '\0') return "/tmp";
  return value;
}

Result<std::vector<std::string>> PlatformService::listDirectory(const std::string& path) const {
  std::error_code error;
  std::filesystem::directory_iterator entries(path, error);
  if (error) {
    return makeError(ErrorId::UTILS_FILE_OPEN_FAILED, {{"path", path}, {"reason", error.message()}});
  }
  std::vector<std::string> paths;
  for (const std::filesystem::directory_iterator end; entries != end;) {
    paths.push_back(entries->path().string());
    // The overload with an error code reports a failure without throwing. A failed step also turns
    // the iterator into the end iterator, so the error must be checked before the loop condition,
    // or a partial list would pass as complete.
    entries.increment(error);
    if (error) {
      return makeError(ErrorId::UTILS_FILE_READ_FAILED, {{"path", path}, {"reason", error.message()}});
    }
  }
  return paths;
}

std::shared_ptr<DynamicLibrary> PlatformService::loadLibrary(const std::string& path) const {
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not at its first call. A failed dlopen gives a null handle, which the object keeps.
  return std::make_shared<DynamicLibrary>(::dlopen(path.c_str(), RTLD_NOW));
}

std::int64_t PlatformService::getAvailableMemory() const {
  // RAM only: memory that would have to come from swap is not free for
  // caches. MemAvailable counts the page cache the kernel can reclaim.
  // The file is opened once: every read from its start gives the figures
  // of that moment, without the cost of opening it again.
  static const int meminfo = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (meminfo >= 0) {
    std::array<char, 8192> text;
    // pread leaves the descriptor's file position alone, so calls from several threads can share
    // it.
    const ssize_t length = ::pread(meminfo, text.data(), text.size(), 0);
    if (length > 0) {
      if (const auto bytes = detail::availableMemoryFromMeminfo({text.data(), std::size_t(length)})) {
        return static_cast<std::int64_t>(*bytes);
      }
    }
  }
  // Reached when the file or its MemAvailable line cannot be used. freeram leaves out the
  // reclaimable page cache, so this figure tends to be lower.
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(info.freeram) * info.mem_unit);
}

std::int64_t PlatformService::getUsedMemory() const {
  std::ifstream file("/proc/self/stat");
  if (!file.is_open()) return -1;
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return static_cast<std::int64_t>(detail::virtualMemoryFromStat(stat).value_or(0));
}

std::string PlatformService::getAppIdentifier() const { return {}; }

}  // namespace qor::platform
