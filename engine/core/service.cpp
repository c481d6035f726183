/*
 * Names a service after its registration type in readable form, falling back to the mangled name
 * when demangling fails.
 */
#include "engine/core/service.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace qor::core {

IService::IService(ecs::TypeId registrationTypeId, const std::type_info& type)
    : registrationTypeId(registrationTypeId) {
  name = "Unnamed Service";
  name = demangledTypeName(type);
}

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  // The ABI returns a buffer made with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status != 0 || !demangled) return type.name();
  return demangled.get();
}

}  // namespace qor::core
