// Which local files the resource loaders may read, and the reading itself.
//
// A resource names a local file through a "file" or "bundle" URI, a URI
// without a scheme, or whatever the host's URI resolver answers; all of
// these can come from a document. The engine therefore reads a local file
// only when its real path (symbolic links and ".." resolved) lies inside one
// of the allowed folders: the folder of the "basePath" setting when that is a
// local folder, and every folder listed in the host-only setting
// "web/localFileDirectories" (separated by ";"). Only regular files up to
// kMaxLocalResourceBytes are read, so a FIFO or a device never blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::resource {

inline constexpr std::uint64_t kMaxLocalResourceBytes = 1ull << 30;

// The real path of an existing folder named by a plain path or a "file"
// URI, the form the allowed folders are compared in; empty for anything
// else (a web address, a missing folder, a file).
std::string realLocalFolder(std::string_view text);

// The real paths of the folders that local reads may use. Folders that do
// not exist are left out.
std::vector<std::string> allowedLocalFolders(const settings::QORSettings& settings);

// A local file the rules above allow reading: the path it was asked for
// by, its real path, and its size when it was looked at.
struct LocalFile {
  std::string path;
  std::string realPath;
  std::uint64_t size = 0;
};

// The file at `path` when the rules above allow reading it, without reading
// it. Errors: "UTILS.FILE_OPEN_FAILED" (missing, or outside the allowed
// folders) and "UTILS.FILE_TOO_LARGE".
Result<LocalFile> findLocalResourceFile(std::string_view path, const std::vector<std::string>& allowedFolders,
                                        std::uint64_t maxBytes = kMaxLocalResourceBytes);
// Reads a file found so. Errors: those of types::Data::fromFile (`stop`
// ends the read as there), and "UTILS.FILE_TOO_LARGE" when it has grown
// past `maxBytes` since.
Result<types::Data> readLocalResourceFile(const LocalFile& file, std::uint64_t maxBytes = kMaxLocalResourceBytes,
                                          const std::atomic<bool>* stop = nullptr);
// Both at once.
Result<types::Data> readLocalResourceFile(std::string_view path, const std::vector<std::string>& allowedFolders,
                                          std::uint64_t maxBytes = kMaxLocalResourceBytes);

}  // namespace qor::resource
