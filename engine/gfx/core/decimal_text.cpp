#include "engine/gfx/core/decimal_text.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

void appendThousandths(std::string& out, double v) {
  const double scaled = std::isfinite(v) ? std::clamp(v, -1e12, 1e12) * 1000.0 : 0.0;
  // Rounded half away from zero, as llround rounds.
  long long thousandths = static_cast<long long>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
  char text[32];
  char* end = text + sizeof text;
  char* at = end;
  const bool negative = thousandths < 0;
  if (negative) thousandths = -thousandths;
  int fraction = int(thousandths % 1000);
  if (fraction != 0) {
    int places = 3;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --places;
    }
    for (; places > 0; --places, fraction /= 10) *--at = char('0' + fraction % 10);
    *--at = '.';
  }
  long long whole = thousandths / 1000;
  do {
    *--at = char('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  if (negative) *--at = '-';
  out.append(at, end);
}

}  // namespace qor::gfx
