#include "engine/reflection/meta_type.h"

#include "engine/utils/abort.h"

namespace qor::reflection {

namespace {

std::string replaceScopes(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      result.push_back('/');
      ++i;
    } else {
      result.push_back(name[i]);
    }
  }
  return result;
}

const MetaAny* attribute(const std::shared_ptr<const AttributeMap>& map, const char* key) {
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

}  // namespace

MetaType MetaType::fromName(std::string_view name) { return fromId(ecs::hashName(name)); }

MetaType MetaType::fromId(HashedString::hash_type id) { return MetaType(ecs::MetaContext::resolve(id)); }

Result<std::string> MetaType::getName() const {
  if (!handle_) return makeError(ErrorId::UTILS_META_TYPE_INVALID);
  return replaceScopes(handle_.name());
}

MetaTypeKind MetaType::getKind() const {
  if (handle_.isClass() && handle_.isSequenceContainer()) return MetaTypeKind::SequenceContainer;
  if (handle_.isClass() && handle_.isAssociativeContainer()) return MetaTypeKind::AssociativeContainer;
  if (handle_.isClass()) return MetaTypeKind::Record;
  if (handle_.isArray()) return MetaTypeKind::Array;
  if (handle_.isEnum()) return MetaTypeKind::Enum;
  if (handle_ && handle_.id() == ecs::MetaContext::resolve<void>().id()) return MetaTypeKind::Void;
  if (handle_.isArithmetic()) return MetaTypeKind::Arithmetic;
  return MetaTypeKind::Other;
}

std::vector<MetaTypeMember> MetaType::getMembers() const {
  std::vector<MetaTypeMember> members;
  for (auto& data : handle_.data()) {
    MetaTypeMember member(*this, std::move(data));
    if (!member.isReference()) members.push_back(std::move(member));
  }
  return members;
}

MetaTypeMember MetaType::getMember(const HashedString::hash_type& id) const {
  return MetaTypeMember(*this, handle_.data(id));
}

MetaTypeMember MetaType::getByRefMember(const HashedString::hash_type& id) const {
  if (!getMember(id)) return MetaTypeMember(*this, {});
  // A twin is registered under its member's name followed by the suffix, and
  // the member under its name: the twin's identifier goes on from the
  // member's.
  return MetaTypeMember(*this, handle_.data(ecs::hashNameOnward(id, kByRefSuffix)));
}

Result<MetaFunction> MetaType::getFunction(const HashedString::hash_type& id) const {
  auto func = handle_.func(id);
  if (!func) return makeError(ErrorId::UTILS_META_TYPE_FUNCTION_UNKNOWN);
  return MetaFunction(std::move(func));
}

std::string MetaType::getMemberName(const MetaTypeMember& member) {
  if (const MetaAny* name = attribute(member.getAttributes(), "name")) {
    if (const auto* text = name->tryCast<std::string>()) return *text;
    MetaAny converted = name->convertTo(ecs::MetaContext::resolve<std::string>());
    if (const auto* text = std::as_const(converted).tryCast<std::string>()) return *text;
  }
  return "not-reflected";
}

MetaAny MetaType::getMemberValue(const MetaTypeMember& member, Instance instance) {
  MetaAny value = member.getData().get(instance);
  if (!value) {
    utils::abortWithMessage("Could not get valid value for member named {} from given instance.",
                            getMemberName(member));
  }
  // A view into an instance that this call owns would not outlive it.
  if (instance.isOwner() && !value.isOwner()) return MetaAny(value);
  return value;
}

bool MetaTypeMember::hasAttribute(const char* key) const { return attribute(getAttributes(), key) != nullptr; }

bool MetaTypeMember::isReference() const {
  const MetaAny* flag = attribute(getAttributes(), "isReference");
  if (!flag) return false;
  const bool* value = flag->tryCast<bool>();
  return value && *value;
}

Error MetaFunction::invokeFailed() const {
  std::string name = "<unknown>";
  if (auto custom = func_.custom()) {
    auto it = custom->find("name");
    if (it != custom->end()) {
      if (const auto* text = it->second.tryCast<std::string>()) name = *text;
    }
  }
  return makeError(ErrorId::UTILS_META_TYPE_INVOKE_FAILED, {{"name", name}});
}

ecs::MetaContext& getMetaContext() {
  static ecs::MetaContext context;
  return context;
}

}  // namespace qor::reflection
