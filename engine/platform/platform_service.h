// Facts about the process and the machine, and the loading of shared
// libraries. One implementation per platform; PlatformService is Linux.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/result/result.h"

namespace qor::platform {

// A loaded shared library; it stays loaded while any holder lives.
class DynamicLibrary {
 public:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  // Closes the handle when there is one.
  virtual ~DynamicLibrary();

  virtual bool isLoaded() const { return handle_ != nullptr; }
  // The address of the symbol, or null when there is none.
  virtual void* getSymbol(const std::string& name) const;

 private:
  void* handle_;
};

class IPlatformService : public core::Service<IPlatformService> {
 public:
  // Ends the process; for operations a platform does not provide.
  [[noreturn]] virtual void notImplemented() const = 0;
  virtual std::string getPlatformName() const = 0;
  virtual std::string getPlatformDetail() const = 0;
  // Seconds since the Unix epoch; neither clock is monotonic.
  virtual double getCurrentTimeSeconds() const = 0;
  virtual double getTimeOfDaySeconds() const = 0;
  // The decoded, normalised local path named by a "file://" URI, or by a
  // "bundle://" URI below `basePath` (the bundle folder: a "file://" URI or a
  // plain path); a bundle path never leaves its folder. Other texts come
  // back unchanged.
  virtual Result<std::string> getLocalPath(const std::string& uri, const std::string& basePath) const = 0;
  // Folder of the running executable, or empty when it cannot be read.
  virtual std::string getExecutableDirectory() const = 0;
  // The engine's own bundle folder (the default font and the fallback fonts
  // live there): the "bundle" folder next to the binary that holds the
  // engine (the Node.js module or an executable), or next to one of the
  // three folders above it; empty when there is none.
  virtual std::string getBundleDirectory() const = 0;
  // The working folder, or empty when it cannot be read.
  virtual std::string getCurrentDirectory() const = 0;
  virtual std::string getTemporaryDirectory() const = 0;
  // Full paths of the folder's entries, in the order the system gives them.
  virtual Result<std::vector<std::string>> listDirectory(const std::string& path) const = 0;
  // Never null; check isLoaded() for success.
  virtual std::shared_ptr<DynamicLibrary> loadLibrary(const std::string& path) const = 0;
  // RAM available without swapping, in bytes; negative when unknown.
  virtual std::int64_t getAvailableMemory() const = 0;
  // The process's virtual memory size in bytes, or -1 when it cannot be read.
  virtual std::int64_t getUsedMemory() const = 0;
  virtual std::string getAppIdentifier() const = 0;
};

class PlatformService : public IPlatformService {
 public:
  [[noreturn]] void notImplemented() const override;
  std::string getPlatformName() const override;
  std::string getPlatformDetail() const override;
  double getCurrentTimeSeconds() const override;
  double getTimeOfDaySeconds() const override;
  Result<std::string> getLocalPath(const std::string& uri, const std::string& basePath) const override;
  std::string getExecutableDirectory() const override;
  std::string getBundleDirectory() const override;
  std::string getCurrentDirectory() const override;
  std::string getTemporaryDirectory() const override;
  Result<std::vector<std::string>> listDirectory(const std::string& path) const override;
  std::shared_ptr<DynamicLibrary> loadLibrary(const std::string& path) const override;
  std::int64_t getAvailableMemory() const override;
  std::int64_t getUsedMemory() const override;
  std::string getAppIdentifier() const override;
};

// The number of the engine, in the order the process created them.
class PlatformReferenceService : public core::Service<PlatformReferenceService> {
 public:
  explicit PlatformReferenceService(std::uint32_t instanceNumber) : instanceNumber(instanceNumber) {}
  std::uint32_t instanceNumber;
};

// Loader of platform resources; none is provided on Linux.
class ResourceLoader {
 public:
  virtual ~ResourceLoader() = default;
};

class PlatformResourceLoaderService : public core::Service<PlatformResourceLoaderService> {
 public:
  std::unique_ptr<ResourceLoader> resourceLoader;
};

}  // namespace qor::platform
