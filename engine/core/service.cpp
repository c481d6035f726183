#include "engine/core/service.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace qor::core {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status != 0 || !demangled) return type.name();
  return demangled.get();
}

}  // namespace qor::core
