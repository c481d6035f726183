#include "engine/compute/loaded_modules.h"

#include <dlfcn.h>
#include <link.h>

namespace qor::compute {

std::set<std::string> loadedModulePaths() {
  std::set<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        }
        return 0;
      },
      &paths);
  return paths;
}

void keepModulesLoadedSince(const std::set<std::string>& before) {
  for (const std::string& path : loadedModulePaths()) {
    if (before.contains(path)) continue;
    // RTLD_NOLOAD finds the library already loaded without loading anything;
    // RTLD_NODELETE then stays on it after this extra reference is dropped.
    if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

}  // namespace qor::compute
