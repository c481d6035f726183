// Whether two Yoga styles are the same to the bit. Yoga's own comparison
// takes lengths within 0.0001 of each other for equal, so a block moved or
// sized by less than that kept its node's old style: the block then laid
// out where it was before the edit, while a load of the same document,
// which styles a fresh node, placed it where it was set.
#pragma once

#include <yoga/YGNode.h>

namespace qor::layout {

bool sameStyleExactly(const YGStyle& a, const YGStyle& b);

}  // namespace qor::layout
