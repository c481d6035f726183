// The form of a record whose document keys are float members, one key a
// member: a list of fields instead of one read and one write per key.
#pragma once

#include <cstddef>

#include "engine/types/json_fields.h"

namespace qor::types::jsonfields {

// A float member of the record R and the key it is written under.
template <typename R>
struct FloatField {
  const char* key;
  float R::*member;
};

// Writes each member under its key, in list order.
template <typename R, std::size_t N>
void writeFloatFields(Out& archive, const R& record, const FloatField<R> (&fields)[N]) {
  for (const FloatField<R>& field : fields) writeFloat(archive, field.key, record.*field.member);
}

// Reads each member in list order; a read that fails stores nothing.
template <typename R, std::size_t N>
void readFloatFields(In& archive, R& record, const FloatField<R> (&fields)[N]) {
  R next = record;
  for (const FloatField<R>& field : fields) next.*field.member = readFloat(archive, field.key);
  record = next;
}

}  // namespace qor::types::jsonfields
