// The background colour operations that the property table binds as free
// functions of the facade and the block.
#pragma once

#include "api/qor.h"

namespace qor {

QORResult<types::Color> getBackgroundColor(QOR& qor, Block block);
QORResult<void> setBackgroundColor(QOR& qor, Block block, types::Color color);
QORResult<float> getBackgroundColorPaddingL(QOR& qor, Block block);
QORResult<float> getBackgroundColorPaddingT(QOR& qor, Block block);
QORResult<float> getBackgroundColorPaddingR(QOR& qor, Block block);
QORResult<float> getBackgroundColorPaddingB(QOR& qor, Block block);
// Paddings and the corner radius refuse NaN and infinities with
// "BLOCK.VALUE_NOT_FINITE", as the writes by key do.
QORResult<void> setBackgroundColorPaddingL(QOR& qor, Block block, float value);
QORResult<void> setBackgroundColorPaddingT(QOR& qor, Block block, float value);
QORResult<void> setBackgroundColorPaddingR(QOR& qor, Block block, float value);
QORResult<void> setBackgroundColorPaddingB(QOR& qor, Block block, float value);
QORResult<float> getBackgroundColorCornerRadius(QOR& qor, Block block);
QORResult<void> setBackgroundColorCornerRadius(QOR& qor, Block block, float value);

}  // namespace qor
