/*
 * Opens a library with all its undefined symbols resolved at once and keeps the loader's message
 * when that fails; symbol lookups then answer null.
 */
#include "engine/utils/process_library.h"

#include <dlfcn.h>

namespace qor::utils {

ProcessLibrary::ProcessLibrary(const char* name)
    : name_(name), handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    reason_ = why != nullptr ? std::string(why) : name_ + " cannot be loaded";
  }
}

void* ProcessLibrary::address(const char* symbol) const {
  return handle_ != nullptr ? ::dlsym(handle_, symbol) : nullptr;
}

}  // namespace qor::utils
