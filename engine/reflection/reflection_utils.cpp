#include "engine/reflection/reflection_utils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qor::reflection {

namespace {

constexpr std::string_view kNotReflected = "<not-reflected>";
constexpr std::string_view kWildcard = "*";

// Up to this many segments of a key path, and values of its walk, are held
// without an allocation (the settings' key paths have one to three).
constexpr std::size_t kInlineParts = 8;

// Values that stay in place until their holder goes, so that views into
// them (and into copies made along a walk) stay valid: room for `count` is
// made at the start, and none ever moves.
template <typename T>
class PlacedValues {
 public:
  explicit PlacedValues(std::size_t count) {
    if (count > kInlineParts) more_.reserve(count);
  }
  void push(T value) {
    if (more_.capacity() == 0) {
      inline_[size_] = std::move(value);
    } else {
      more_.push_back(std::move(value));
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  const T& operator[](std::size_t at) const { return begin()[at]; }
  const T* begin() const { return more_.capacity() == 0 ? inline_.data() : more_.data(); }
  const T* end() const { return begin() + size_; }
  T& back() { return more_.capacity() == 0 ? inline_[size_ - 1] : more_.back(); }

 private:
  std::array<T, kInlineParts> inline_;
  std::vector<T> more_;
  std::size_t size_ = 0;
};

using Segments = PlacedValues<std::string_view>;

// The segments of a key path, split at every "/": "a//b" has three
// segments, "" has one empty segment.
Segments splitKeyPath(std::string_view keyPath) {
  Segments segments(static_cast<std::size_t>(std::count(keyPath.begin(), keyPath.end(), '/')) + 1);
  std::size_t start = 0;
  for (std::size_t slash = keyPath.find('/'); slash != std::string_view::npos; slash = keyPath.find('/', start)) {
    segments.push(keyPath.substr(start, slash - start));
    start = slash + 1;
  }
  segments.push(keyPath.substr(start));
  return segments;
}

// The first `count` segments, each followed by "/".
std::string prefixOf(const Segments& segments, std::size_t count) {
  std::string prefix;
  for (std::size_t i = 0; i < count; ++i) {
    prefix += segments[i];
    prefix += '/';
  }
  return prefix;
}

// The names of the type's members, each in double quotes, joined by ", ".
std::string quotedMemberNames(const MetaType& type) {
  std::string text;
  bool first = true;
  for (const auto& member : type.getMembers()) {
    if (!first) text += ", ";
    first = false;
    text += '"';
    text += MetaType::getMemberName(member);
    text += '"';
  }
  return text;
}

std::string nameOrNotReflected(const MetaType& type) {
  auto name = type.getName();
  return name.hasValue() ? std::move(name).value() : std::string(kNotReflected);
}

std::string lastPiece(std::string_view name) {
  auto slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

Result<MetaAny> readWildcard(const MetaType& type, MetaAny& current, std::string_view parentSegment) {
  auto members = type.getMembers();
  if (members.empty()) {
    return makeError(ErrorId::UTILS_REFLECTION_NO_MEMBERS_FOR_PREFIX, {{"member", std::string(parentSegment)}});
  }
  const auto& first = members.front();
  MetaAny firstValue = MetaType::getMemberValue(first, current.asRef());
  const MetaType firstType = first.getType();
  for (std::size_t i = 1; i < members.size(); ++i) {
    const auto& member = members[i];
    if (!(member.getType() == firstType)) {
      return makeError(ErrorId::UTILS_REFLECTION_WILDCARD_TYPE_MISMATCH,
                       {{"lhs", MetaType::getMemberName(first)}, {"rhs", MetaType::getMemberName(member)}});
    }
    MetaAny value = MetaType::getMemberValue(member, current.asRef());
    if (!(value == firstValue)) {
      return makeError(ErrorId::UTILS_REFLECTION_WILDCARD_VALUE_MISMATCH,
                       {{"lhs", MetaType::getMemberName(first)}, {"rhs", MetaType::getMemberName(member)}});
    }
  }
  if (!firstValue.isOwner()) return MetaAny(firstValue);
  return firstValue;
}

Result<void> writeWildcard(const MetaType& type, const std::string& typeName, MetaAny& current,
                           const MetaAny& value) {
  auto members = type.getMembers();
  if (members.empty()) {
    return makeError(ErrorId::UTILS_REFLECTION_TYPE_NO_MEMBERS, {{"type", typeName}});
  }
  const auto& first = members.front();
  const MetaType firstType = first.getType();
  for (std::size_t i = 1; i < members.size(); ++i) {
    const auto& member = members[i];
    if (!(member.getType() == firstType)) {
      return makeError(ErrorId::UTILS_REFLECTION_SET_WILDCARD_TYPE_MISMATCH,
                       {{"lhs", MetaType::getMemberName(first)},
                        {"rhs", MetaType::getMemberName(member)},
                        {"lhsType", nameOrNotReflected(firstType)},
                        {"rhsType", nameOrNotReflected(member.getType())}});
    }
  }
  for (const auto& member : members) {
    MetaAny view = current.asRef();
    if (!member.getData().set(view, value)) {
      return makeError(ErrorId::UTILS_REFLECTION_WILDCARD_SET_PARTIAL, {{"type", typeName}});
    }
  }
  return {};
}

}  // namespace

Result<PropertyType> ReflectionUtils::metaTypeToPropertyType(const MetaType& type) {
  // The colour record and the source set are named rather than included, so
  // that this layer does not depend on the value types.
  constexpr std::string_view kColor = "qor::types::Color";
  constexpr std::string_view kSourceSet = "std::set<qor::types::Source, qor::types::SourceWidthCmp>";
  const auto& handle = type.handle();
  switch (type.getKind()) {
    case MetaTypeKind::Record:
      if (handle == ecs::MetaContext::resolve<std::string>()) return PropertyType::String;
      if (handle.name() == kColor) return PropertyType::Color;
      return PropertyType::Struct;
    case MetaTypeKind::Enum:
      return PropertyType::Enum;
    default:
      break;
  }
  if (handle == ecs::MetaContext::resolve<bool>()) return PropertyType::Bool;
  if (handle == ecs::MetaContext::resolve<int>()) return PropertyType::Int;
  if (handle == ecs::MetaContext::resolve<float>()) return PropertyType::Float;
  if (handle == ecs::MetaContext::resolve<double>()) return PropertyType::Double;
  if (handle && handle.name() == kSourceSet) return PropertyType::SourceSet;
  return makeError(ErrorId::UTILS_REFLECTION_UNSUPPORTED_TYPE);
}

Result<MetaAny> ReflectionUtils::getValueByKeyPath(std::string_view keyPath, Instance instance) {
  if (keyPath.empty()) return MetaAny(std::as_const(instance));

  const Segments segments = splitKeyPath(keyPath);
  const std::size_t n = segments.size();
  const MetaType root(instance.type());

  PlacedValues<MetaAny> chain(n + 1);
  chain.push(std::move(instance));
  MetaType currentType = root;

  for (std::size_t j = 0; j < n; ++j) {
    const std::string_view segment = segments[j];
    if (segment == kWildcard) {
      if (j == 0 || j != n - 1) return makeError(ErrorId::UTILS_REFLECTION_WILDCARD_NOT_TAIL);
      return readWildcard(currentType, chain.back(), segments[j - 1]);
    }
    const auto id = ecs::hashName(segment);
    MetaTypeMember member;
    if (j < n - 1) member = currentType.getByRefMember(id);
    if (!member) member = currentType.getMember(id);
    if (!member) {
      return makeError(ErrorId::UTILS_REFLECTION_MEMBER_TYPE_NOT_REFLECTED,
                       {{"member", std::string(segment)},
                        {"type", lastPiece(nameOrNotReflected(root))},
                        {"prefix", prefixOf(segments, j)},
                        {"members", quotedMemberNames(currentType)}});
    }
    chain.push(MetaType::getMemberValue(member, chain.back().asRef()));
    currentType = member.getType();
  }
  MetaAny& result = chain.back();
  if (!result.isOwner()) return MetaAny(std::as_const(result));
  return std::move(result);
}

Result<void> ReflectionUtils::setValueByKeyPath(std::string_view keyPath, Instance instance, const MetaAny& value) {
  const Segments segments = splitKeyPath(keyPath);
  const std::size_t n = segments.size();
  MetaType currentType(instance.type());

  PlacedValues<MetaAny> chain(n);
  chain.push(std::move(instance));

  for (std::size_t j = 0; j + 1 < n; ++j) {
    const std::string_view segment = segments[j];
    const auto id = ecs::hashName(segment);
    MetaTypeMember twin = currentType.getByRefMember(id);
    if (!twin) {
      if (currentType.getMember(id)) {
        return makeError(ErrorId::UTILS_REFLECTION_MEMBER_TYPE_NOT_REFLECTED,
                         {{"member", std::string(segment)},
                          {"type", nameOrNotReflected(currentType)},
                          {"prefix", prefixOf(segments, j)},
                          {"members", quotedMemberNames(currentType)}});
      }
      return makeError(ErrorId::UTILS_REFLECTION_MEMBER_NOT_ACCESSIBLE_BY_REF,
                       {{"member", std::string(segment)},
                        {"prefix", prefixOf(segments, j)},
                        {"members", quotedMemberNames(currentType)}});
    }
    currentType = twin.getType();
    chain.push(MetaType::getMemberValue(twin, chain.back().asRef()));
  }

  const std::string_view last = segments[n - 1];
  if (last == kWildcard) return writeWildcard(currentType, nameOrNotReflected(currentType), chain.back(), value);

  MetaTypeMember member = currentType.getMember(ecs::hashName(last));
  if (!member) {
    return makeError(ErrorId::UTILS_REFLECTION_KEY_PATH_MEMBER_MISSING,
                     {{"member", std::string(last)},
                      {"type", nameOrNotReflected(currentType)},
                      {"keyPath", std::string(keyPath)},
                      {"prefix", prefixOf(segments, n - 1)},
                      {"members", quotedMemberNames(currentType)}});
  }
  MetaAny view = chain.back().asRef();
  if (!member.getData().set(view, value)) {
    return makeError(ErrorId::UTILS_REFLECTION_SET_MEMBER_FAILED,
                     {{"member", std::string(last)}, {"type", nameOrNotReflected(currentType)}});
  }
  return {};
}

Result<MetaType> ReflectionUtils::getMemberType(MetaType type, const std::string& keyPath) {
  for (const std::string_view segment : splitKeyPath(keyPath)) {
    MetaTypeMember member = type.getMember(ecs::hashName(segment));
    if (!member) return makeError(ErrorId::UTILS_REFLECTION_KEY_NOT_FOUND, {{"key", std::string(segment)}});
    type = member.getType();
  }
  return type;
}

}  // namespace qor::reflection
