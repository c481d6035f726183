// The base of every engine service. A service is registered in the service
// registry under its registration type, the T of Service<T>.
#pragma once

#include <string>
#include <typeinfo>

#include "engine/ecs/type_id.h"

namespace qor::core {

class IService {
 public:
  virtual ~IService() = default;
  // The type under which the service is registered.
  virtual const std::type_info& getType() const = 0;
  // Drops the service's state; called when the service registry is reset.
  virtual void reset() {}
  // Called at the start and at the end of every update pass.
  virtual void preUpdate() {}
  virtual void postUpdate() {}
  // Whether the hooks have work for the next pass that no change of the
  // entity registries shows (a wait on outside data, a flag of the
  // service's own). A service without hooks is not asked.
  virtual bool hasHookWork() const { return false; }

  std::string name;
  // The ecs::typeId of the registration type, by which the service registry
  // finds the service without hashing its type's name.
  const ecs::TypeId registrationTypeId;

 protected:
  explicit IService(ecs::TypeId registrationTypeId) : registrationTypeId(registrationTypeId) {}
  // Named after `type`, the registration type (made out of line, so that a
  // service type costs no string code of its own).
  IService(ecs::TypeId registrationTypeId, const std::type_info& type);
};

// Demangled name of a type, as the C++ ABI spells it.
std::string demangledTypeName(const std::type_info& type);

template <typename T>
class Service : public IService {
 public:
  Service() : IService(ecs::typeId<T>(), typeid(T)) {}
  const std::type_info& getType() const override { return typeid(T); }
};

}  // namespace qor::core
