/*
 * Decides which local files may be read and reads them. Folders from the settings are reduced to
 * real paths by allowedLocalFolders; findLocalResourceFile reduces the requested path the same way
 * and compares the two, then checks file type and size. Reading is a separate step that takes the
 * LocalFile found, so a caller can look at the size first or do both at once with the second
 * readLocalResourceFile.
 */
#include "engine/resources/local_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "engine/model/settings/qor_settings.h"
#include "engine/types/uri.h"
#include "engine/types/uri_path.h"

namespace qor::resource {

namespace {

// Both arguments must be real paths without a trailing slash, the root excepted. The character
// after the prefix has to be a slash: with folder "/data/a", the path "/data/a/x" is inside, but
// "/data/ab/x" has 'b' at index 7 and is not.
bool isInside(const std::string& path, const std::string& folder) {
  // The root already ends in its slash, so the general test would look at index 1, find 'e' in
  // "/etc" and refuse it.
  if (folder == "/") return path.starts_with("/");
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

Error tooLarge(std::string_view path, std::uint64_t size, std::uint64_t maxBytes) {
  return makeError(ErrorId::UTILS_FILE_TOO_LARGE, {{"path", std::string(path)},
                                                    {"size", static_cast<std::int64_t>(size)},
                                                    {"max", static_cast<std::int64_t>(maxBytes)}});
}

Error notAllowed(std::string_view path, std::string_view reason) {
  return makeError(ErrorId::UTILS_FILE_OPEN_FAILED, {{"path", std::string(path)}, {"reason", std::string(reason)}});
}

}  // namespace

std::string realLocalFolder(std::string_view text) {
  std::string path;
  if (text.starts_with("file:")) {
    auto uri = types::URI::fromString(text);
    if (!uri.hasValue()) return {};
    auto local = types::fileUriToLocalPath(*uri);
    if (!local.hasValue()) return {};
    path = std::move(local).value();
  } else {
    auto uri = types::URI::fromString(text);
    // Text with a scheme other than "file:" is an address and not a folder. Text that does not
    // parse as a URI is still tried as a plain path.
    if (uri.hasValue() && !uri->getScheme().empty()) return {};
    path = std::string(text);
  }
  if (path.empty()) return {};
  std::error_code error;
  // canonical fails for a path that does not exist, so a missing folder ends as an empty string
  // through `error`.
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_directory(real, error) || error) return {};
  return real.string();
}

std::vector<std::string> allowedLocalFolders(const settings::QORSettings& settings) {
  std::vector<std::string> folders;
  auto add = [&](std::string_view text) {
    std::string folder = realLocalFolder(text);
    if (!folder.empty()) folders.push_back(std::move(folder));
  };
  add(settings.basePath);
  std::string_view list = settings.web.localFileDirectories;
  // Cuts the list at each semicolon. "/a;;/b" yields "/a", "" and "/b", and the empty piece is
  // dropped because realLocalFolder returns nothing for it. Without a semicolon, substr takes the
  // whole rest and the loop ends.
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    add(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return folders;
}

Result<LocalFile> findLocalResourceFile(std::string_view path, const std::vector<std::string>& allowedFolders,
                                        std::uint64_t maxBytes) {
  if (path.empty()) return notAllowed(path, "empty path");
  // The real path: symbolic links and "." and ".." segments are resolved
  // before the folders are compared, so neither can lead outside them.
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return notAllowed(path, error.message());
  const std::string realPath = real.string();
  bool allowed = false;
  // With no allowed folders the flag stays false, so every path is refused.
  for (const auto& folder : allowedFolders) allowed = allowed || isInside(realPath, folder);
  if (!allowed) {
    return notAllowed(path, "outside the folders the engine may read (\"basePath\" and \"web/localFileDirectories\")");
  }

  // stat does not open the file, so a FIFO or device is turned away here
  // without blocking; Data::fromFile checks the opened file again.
  struct stat status {};
  if (::stat(realPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return notAllowed(path, "not a regular file");
  }
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return tooLarge(path, status.st_size, maxBytes);
  return LocalFile{std::string(path), realPath, static_cast<std::uint64_t>(status.st_size)};
}

Result<types::Data> readLocalResourceFile(const LocalFile& file, std::uint64_t maxBytes, const std::atomic<bool>* stop) {
  // Opens the real path that was compared with the folders, not the path as asked for, which is
  // kept for messages.
  auto data = types::Data::fromFile(file.realPath.c_str(), stop);
  if (!data.hasValue()) return data.error();
  if (data->size > maxBytes) return tooLarge(file.path, data->size, maxBytes);  // grew since it was found
  return data;
}

Result<types::Data> readLocalResourceFile(std::string_view path, const std::vector<std::string>& allowedFolders,
                                          std::uint64_t maxBytes) {
  auto found = findLocalResourceFile(path, allowedFolders, maxBytes);
  if (!found.hasValue()) return found.error();
  return readLocalResourceFile(*found, maxBytes);
}

}  // namespace qor::resource
