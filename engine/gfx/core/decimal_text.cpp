#include "engine/gfx/core/decimal_text.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

void appendThousandths(std::string& out, double v) {
  long long thousandths = std::isfinite(v) ? std::llround(std::clamp(v, -1e12, 1e12) * 1000.0) : 0;
  if (thousandths < 0) {
    out += '-';
    thousandths = -thousandths;
  }
  char digits[24];
  int n = 0;
  for (long long whole = thousandths / 1000; n == 0 || whole > 0; whole /= 10) digits[n++] = char('0' + whole % 10);
  while (n > 0) out += digits[--n];
  int fraction = int(thousandths % 1000);
  if (fraction == 0) return;
  out += '.';
  out += char('0' + fraction / 100);
  fraction %= 100;
  if (fraction == 0) return;
  out += char('0' + fraction / 10);
  if (fraction % 10 != 0) out += char('0' + fraction % 10);
}

}  // namespace qor::gfx
