// Whether two parsed JSON trees are the same down to the bytes of every
// string and the kind and bits of every number (RapidJSON's own == treats
// 1 and 1.0 as equal).
#pragma once

#include <cstring>

#include <rapidjson/document.h>

namespace qor::types {

inline bool sameJsonTree(const rapidjson::Value& a, const rapidjson::Value& b) {
  if (a.GetType() != b.GetType()) return false;
  if (a.IsNumber()) {
    if (a.IsInt() != b.IsInt() || a.IsUint() != b.IsUint() || a.IsInt64() != b.IsInt64() ||
        a.IsUint64() != b.IsUint64() || a.IsDouble() != b.IsDouble())
      return false;
    if (a.IsDouble()) {
      const double x = a.GetDouble();
      const double y = b.GetDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a.IsUint64() ? a.GetUint64() == b.GetUint64() : a.GetInt64() == b.GetInt64();
  }
  if (a.IsString()) {
    return a.GetStringLength() == b.GetStringLength() &&
           std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0 &&
           a.GetString()[a.GetStringLength()] == '\0' && b.GetString()[b.GetStringLength()] == '\0';
  }
  if (a.IsArray()) {
    if (a.Size() != b.Size()) return false;
    for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
      if (!sameJsonTree(a[i], b[i])) return false;
    return true;
  }
  if (a.IsObject()) {
    if (a.MemberCount() != b.MemberCount()) return false;
    for (auto i = a.MemberBegin(), j = b.MemberBegin(); i != a.MemberEnd(); ++i, ++j)
      if (!sameJsonTree(i->name, j->name) || !sameJsonTree(i->value, j->value)) return false;
    return true;
  }
  if (a.IsBool()) return a.GetBool() == b.GetBool();
  return true;
}

}  // namespace qor::types
