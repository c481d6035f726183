// The property table: the fixed catalogue of block properties that hand-written
// facade operations read and write, by key ("opacity", "fill/solid/color",
// "playback/time", ...). Keys outside it resolve through component reflection.
//
// Invariants: `mProperties` and `mAvailability` hold exactly the same keys;
// the table is built once, before first use, and never changed; every record
// belongs to all engines of the process (its functions take the facade and
// the block). `mValueType` is the exact C++ type the getter's result holds and
// the setter expects (for Enum records `std::string`, the enumerator's name),
// so a caller can test it before any cast of the type-erased value.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "api/qor.h"
#include "engine/reflection/reflection_utils.h"

namespace qor {

using reflection::PropertyType;

class QORProperties {
 public:
  struct QORProperty {
    PropertyType mType = PropertyType::Bool;
    // Returns a std::any holding QORResult<value type>; empty when write-only.
    std::function<std::any(QOR&, Block)> mGetter;
    // Takes a std::any holding the value type; empty when read-only.
    std::function<QORResult<void>(QOR&, Block, const std::any&)> mSetter;
    // The enumerator names of an Enum record in registration order;
    // "BLOCK.PROPERTY_NOT_AN_ENUMERATION" for every other record.
    std::function<QORResult<std::vector<std::string>>()> mEnumValues;
    const std::type_info* mValueType = nullptr;
    // The getter again, as a std::function<QORResult<V>(QOR&, Block)> with V
    // = *mValueType, so that a typed read needs no std::any (and no heap
    // allocation for it); null when write-only.
    std::shared_ptr<const void> mTypedGetter;
    // The setter again, as a std::function<QORResult<void>(QOR&, Block,
    // const V&)>, so that a typed write needs no std::any; null when
    // read-only.
    std::shared_ptr<const void> mTypedSetter;

    // The entry read and write: "BLOCK.PROPERTY_NOT_READABLE" /
    // "BLOCK.PROPERTY_NOT_WRITEABLE" first, then "BLOCK.PROPERTY_GETTER_MISMATCH"
    // / "BLOCK.PROPERTY_SETTER_MISMATCH" (kind = this record's type name) when
    // `expected` or the C++ value type differs, then the getter's or setter's
    // own result.
    template <typename T>
    QORResult<T> get(QOR& qor, Block block, PropertyType expected) const;
    template <typename T>
    QORResult<void> set(QOR& qor, Block block, T value, PropertyType expected) const;

    bool isReadable() const { return static_cast<bool>(mGetter); }
    bool isWritable() const { return static_cast<bool>(mSetter); }
  };

  using AvailabilityTest = std::function<QORResult<bool>(QOR&, Block)>;

  std::map<std::string, AvailabilityTest> mAvailability;
  std::unordered_map<std::string, QORProperty> mProperties;

  // The record of `key` (exact, case-sensitive match), or null.
  const QORProperty* find(const std::string& key) const {
    auto found = mProperties.find(key);
    return found == mProperties.end() ? nullptr : &found->second;
  }
};

// The one table of the process.
extern const QORProperties gProperties;

// "BLOCK.PROPERTY_GETTER_MISMATCH" / "BLOCK.PROPERTY_SETTER_MISMATCH" naming
// `type`'s kind.
Error getterMismatch(PropertyType type);
Error setterMismatch(PropertyType type);
Error notReadable();
Error notWriteable();

// The string member that `key` names through component reflection, read
// past the table (the table's own rows that stand for a plain member use it).
QORResult<std::string> getStringByReflection(QOR& qor, Block block, const std::string& key);

template <typename T>
QORResult<T> QORProperties::QORProperty::get(QOR& qor, Block block, PropertyType expected) const {
  if (!mGetter) return notReadable();
  if (mType != expected || mValueType == nullptr || *mValueType != typeid(T)) return getterMismatch(mType);
  if (mTypedGetter) {
    return (*static_cast<const std::function<QORResult<T>(QOR&, Block)>*>(mTypedGetter.get()))(qor, block);
  }
  std::any held = mGetter(qor, block);
  auto* result = std::any_cast<QORResult<T>>(&held);
  if (result == nullptr) return getterMismatch(mType);
  return std::move(*result);
}

template <typename T>
QORResult<void> QORProperties::QORProperty::set(QOR& qor, Block block, T value, PropertyType expected) const {
  if (!mSetter) return notWriteable();
  if (mType != expected || mValueType == nullptr || *mValueType != typeid(T)) return setterMismatch(mType);
  if (mTypedSetter) {
    return (*static_cast<const std::function<QORResult<void>(QOR&, Block, const T&)>*>(mTypedSetter.get()))(qor, block,
                                                                                                         value);
  }
  return mSetter(qor, block, std::any(std::move(value)));
}

}  // namespace qor
