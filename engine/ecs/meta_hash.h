// Identifiers of reflected types, members and functions: the 32-bit FNV-1a
// hash of a name, each byte taken as a signed char and widened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::ecs {

using IdType = std::uint32_t;

inline constexpr IdType kFnvOffsetBasis = 2166136261u;
inline constexpr IdType kFnvPrime = 16777619u;

// The identifier of a name that goes on with `more`, from the identifier
// `value` of the name's beginning.
constexpr IdType hashNameOnward(IdType value, std::string_view more) {
  for (char c : more) {
    // A byte above 0x7f is negative as a signed char and widens with its sign.
    value = (value ^ static_cast<IdType>(static_cast<std::int32_t>(static_cast<signed char>(c)))) * kFnvPrime;
  }
  return value;
}

constexpr IdType hashName(std::string_view name) { return hashNameOnward(kFnvOffsetBasis, name); }

// A name together with its identifier.
class HashedString {
 public:
  using hash_type = IdType;

  constexpr HashedString() = default;
  constexpr HashedString(std::string_view name) : name_(name), hash_(hashName(name)) {}
  template <std::size_t N>
  constexpr HashedString(const char (&name)[N]) : HashedString(std::string_view(name, N - 1)) {}

  // A name whose identifier is fixed by an interface instead of hashed.
  static constexpr HashedString withFixedId(std::string_view name, hash_type id) {
    HashedString fixed;
    fixed.name_ = name;
    fixed.hash_ = id;
    return fixed;
  }

  constexpr hash_type value() const { return hash_; }
  constexpr std::string_view name() const { return name_; }
  constexpr operator hash_type() const { return hash_; }

 private:
  std::string_view name_;
  hash_type hash_ = kFnvOffsetBasis;
};

// An identifier given either as a number or as a name to hash.
struct MetaId {
  constexpr MetaId(IdType id) : value(id) {}
  constexpr MetaId(std::string_view name) : value(hashName(name)) {}
  template <std::size_t N>
  constexpr MetaId(const char (&name)[N]) : value(hashName(std::string_view(name, N - 1))) {}
  constexpr MetaId(HashedString name) : value(name.value()) {}
  IdType value;
};

// The qualified name of a C++ type as the compiler spells it, such as
// "qor::types::Color" or "std::__cxx11::basic_string<char>".
template <typename T>
constexpr const char* rawTypeSignature() {
  return __PRETTY_FUNCTION__;
}

template <typename T>
constexpr std::string_view typeName() {
  std::string_view text = rawTypeSignature<T>();
  constexpr std::string_view marker = "T = ";
  auto start = text.find(marker);
  if (start == std::string_view::npos) return text;
  start += marker.size();
  auto end = text.rfind(']');
  if (end == std::string_view::npos || end < start) end = text.size();
  return text.substr(start, end - start);
}

}  // namespace qor::ecs
