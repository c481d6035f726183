#include "engine/gfx/svg/path.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include <glm/vec2.hpp>

#include "engine/gfx/core/decimal_text.h"

namespace qor::gfx {

namespace {

using DVec = glm::dvec2;

// Doubles below this round to a finite float (the largest one at most);
// from here on they round to infinity.
constexpr double kFloatLimit = 0x1p128 - 0x1p103;

bool isWsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsNumber(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.'; }

// Number of arguments of one repetition of a command, or -1 for a letter
// that is not a command.
int argumentCount(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'S':
    case 'Q':
      return 4;
    case 'C':
      return 6;
    case 'A':
      return 7;
    case 'Z':
      return 0;
    default:
      return -1;
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool run() {
    bool first = true;
    while (true) {
      skipWsp();
      if (i_ == s_.size()) return true;
      const char letter = s_[i_];
      const char upper = static_cast<char>(letter & ~0x20);
      const int argc = (letter >= 'A' && letter <= 'z') ? argumentCount(upper) : -1;
      if (argc < 0) return false;
      if (first && upper != 'M') return false;
      first = false;
      ++i_;
      const bool relative = letter != upper;
      if (argc == 0) {
        path_.close();
        current_ = start_;
        previous_ = 'Z';
        continue;
      }

      // One or more repetitions of the command's arguments.
      char command = upper;
      bool firstRepetition = true;
      while (true) {
        double args[7];
        for (int k = 0; k < argc; ++k) {
          if (k == 0) {
            skipWsp();
          } else {
            skipCommaWsp();
          }
          const bool isFlag = command == 'A' && (k == 3 || k == 4);
          if (!(isFlag ? readFlag(args[k]) : readNumber(args[k]))) return false;
        }
        if (!apply(command, relative, args)) return false;
        if (firstRepetition && command == 'M') command = 'L';
        firstRepetition = false;

        // Another repetition follows a comma or starts with a number.
        skipWsp();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          skipWsp();
          if (i_ == s_.size() || !startsNumber(s_[i_])) return false;
        } else if (i_ == s_.size() || !startsNumber(s_[i_])) {
          break;
        }
      }
    }
  }

  Path take() { return std::move(path_); }

 private:
  void skipWsp() {
    while (i_ < s_.size() && isWsp(s_[i_])) ++i_;
  }

  void skipCommaWsp() {
    skipWsp();
    if (i_ < s_.size() && s_[i_] == ',') {
      ++i_;
      skipWsp();
    }
  }

  // sign? (digits ('.' digits?)? | '.' digits) (('e' | 'E') sign? digits)?
  bool readNumber(double& out) {
    std::size_t j = i_;
    const auto digitsFrom = [this](std::size_t k) {
      while (k < s_.size() && isDigit(s_[k])) ++k;
      return k;
    };
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
    const std::size_t intEnd = digitsFrom(j);
    bool anyDigit = intEnd > j;
    j = intEnd;
    if (j < s_.size() && s_[j] == '.') {
      const std::size_t fracEnd = digitsFrom(j + 1);
      anyDigit = anyDigit || fracEnd > j + 1;
      j = fracEnd;
    }
    if (!anyDigit) return false;
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      const std::size_t expEnd = digitsFrom(k);
      // An 'e' without exponent digits is not part of the number.
      if (expEnd > k) j = expEnd;
    }
    std::size_t from = i_;
    if (s_[from] == '+') ++from;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s_.data() + from, s_.data() + j, value);
    if (ec == std::errc::result_out_of_range && ptr == s_.data() + j) {
      // Beyond double precision: too large is refused, too small reads as
      // zero like any other number below the smallest float.
      if (decimalOrder(i_, j) > 0) return false;
      value = s_[i_] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != s_.data() + j) {
      return false;
    }
    if (!std::isfinite(value) || std::fabs(value) >= kFloatLimit) return false;
    out = value;
    i_ = j;
    return true;
  }

  // Decimal position of the first non-zero digit of the well-formed number
  // text [from, to): 1 for "1", 0 for "0.5", -1 for "0.05", with the
  // exponent added.
  long long decimalOrder(std::size_t from, std::size_t to) const {
    long long exponent = 0;
    std::size_t mantissaEnd = to;
    for (std::size_t k = from; k < to; ++k) {
      if (s_[k] == 'e' || s_[k] == 'E') {
        mantissaEnd = k;
        std::size_t d = k + 1;
        const bool negative = d < to && s_[d] == '-';
        if (d < to && (s_[d] == '+' || s_[d] == '-')) ++d;
        for (; d < to; ++d) exponent = std::min<long long>(exponent * 10 + (s_[d] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
        break;
      }
    }
    long long position = 0;  // digits before the point, counted from the first non-zero one
    bool seenNonZero = false;
    bool afterPoint = false;
    for (std::size_t k = from; k < mantissaEnd; ++k) {
      const char c = s_[k];
      if (c == '.') {
        afterPoint = true;
      } else if (isDigit(c)) {
        if (!afterPoint) {
          if (seenNonZero || c != '0') ++position;
          seenNonZero = seenNonZero || c != '0';
        } else if (!seenNonZero) {
          if (c != '0') return exponent + position;
          --position;
        }
      }
    }
    return exponent + position;
  }

  bool readFlag(double& out) {
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) {
      out = s_[i_] == '1' ? 1.0 : 0.0;
      ++i_;
      return true;
    }
    return false;
  }

  // The single-precision point of an absolute position, refused when
  // single precision cannot hold it.
  static bool toPoint(DVec p, glm::vec2& out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) >= kFloatLimit || std::fabs(p.y) >= kFloatLimit) {
      return false;
    }
    out = glm::vec2(static_cast<float>(p.x), static_cast<float>(p.y));
    return true;
  }

  bool apply(char command, bool relative, const double* a) {
    const DVec base = relative ? current_ : DVec(0.0, 0.0);
    const auto at = [&](int k) { return base + DVec(a[k], a[k + 1]); };
    glm::vec2 p0, p1, p2;
    switch (command) {
      case 'M':
        if (!toPoint(at(0), p0)) return false;
        path_.moveTo(p0);
        start_ = current_ = toD(p0);
        break;
      case 'L':
        if (!toPoint(at(0), p0)) return false;
        path_.lineTo(p0);
        current_ = toD(p0);
        break;
      case 'H':
        if (!toPoint(DVec(base.x + a[0], current_.y), p0)) return false;
        path_.lineTo(p0);
        current_ = toD(p0);
        break;
      case 'V':
        if (!toPoint(DVec(current_.x, base.y + a[0]), p0)) return false;
        path_.lineTo(p0);
        current_ = toD(p0);
        break;
      case 'C':
      case 'S': {
        DVec c1;
        int k = 0;
        if (command == 'C') {
          c1 = at(0);
          k = 2;
        } else {
          c1 = (previous_ == 'C' || previous_ == 'S') ? 2.0 * current_ - control_ : current_;
        }
        if (!toPoint(c1, p0) || !toPoint(at(k), p1) || !toPoint(at(k + 2), p2)) return false;
        path_.cubicTo(p0, p1, p2);
        control_ = toD(p1);
        current_ = toD(p2);
        break;
      }
      case 'Q':
      case 'T': {
        DVec c;
        int k = 0;
        if (command == 'Q') {
          c = at(0);
          k = 2;
        } else {
          c = (previous_ == 'Q' || previous_ == 'T') ? 2.0 * current_ - control_ : current_;
        }
        if (!toPoint(c, p0) || !toPoint(at(k), p1)) return false;
        path_.quadTo(p0, p1);
        control_ = toD(p0);
        current_ = toD(p1);
        break;
      }
      case 'A':
        if (!toPoint(at(5), p0)) return false;
        if (!arcTo(a[0], a[1], a[2], a[3] != 0.0, a[4] != 0.0, p0)) return false;
        current_ = toD(p0);
        break;
      default:
        return false;
    }
    previous_ = command;
    return true;
  }

  // The elliptical arc from the current point to `end`, following the
  // endpoint-to-centre conversion of SVG, as conics of at most 90 degrees.
  bool arcTo(double rx, double ry, double rotationDeg, bool largeArc, bool sweep, glm::vec2 end) {
    const DVec p1 = current_;
    const DVec p2 = toD(end);
    if (p1 == p2) return true;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0.0 || ry == 0.0) {
      path_.lineTo(end);
      return true;
    }
    const double phi = std::fmod(rotationDeg, 360.0) * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const DVec h = (p1 - p2) * 0.5;
    const DVec q(cosPhi * h.x + sinPhi * h.y, -sinPhi * h.x + cosPhi * h.y);
    const double lambda = (q.x * q.x) / (rx * rx) + (q.y * q.y) / (ry * ry);
    if (lambda > 1.0) {
      const double grow = std::sqrt(lambda);
      rx *= grow;
      ry *= grow;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double den = rx2 * q.y * q.y + ry2 * q.x * q.x;
    double coef = den > 0.0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den)) : 0.0;
    if (largeArc == sweep) coef = -coef;
    const DVec cq(coef * rx * q.y / ry, -coef * ry * q.x / rx);
    const DVec mid = (p1 + p2) * 0.5;
    const DVec centre(cosPhi * cq.x - sinPhi * cq.y + mid.x, sinPhi * cq.x + cosPhi * cq.y + mid.y);

    const double theta1 = std::atan2((q.y - cq.y) / ry, (q.x - cq.x) / rx);
    const double theta2 = std::atan2((-q.y - cq.y) / ry, (-q.x - cq.x) / rx);
    double delta = theta2 - theta1;
    if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
    if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
    if (!std::isfinite(delta) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return false;
    if (delta == 0.0) return true;

    const auto onEllipse = [&](double ux, double uy) {
      const double x = rx * ux, y = ry * uy;
      return DVec(cosPhi * x - sinPhi * y + centre.x, sinPhi * x + cosPhi * y + centre.y);
    };
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-3)));
    const double step = delta / segments;
    const double half = step * 0.5;
    const double weight = std::cos(half);
    for (int k = 0; k < segments; ++k) {
      const double a = theta1 + step * k;
      const double m = a + half;
      glm::vec2 control, segmentEnd;
      if (!toPoint(onEllipse(std::cos(m) / weight, std::sin(m) / weight), control)) return false;
      if (k + 1 == segments) {
        segmentEnd = end;
      } else if (!toPoint(onEllipse(std::cos(a + step), std::sin(a + step)), segmentEnd)) {
        return false;
      }
      path_.conicTo(control, segmentEnd, static_cast<float>(weight));
    }
    return true;
  }

  static DVec toD(glm::vec2 p) { return DVec(p.x, p.y); }

  std::string_view s_;
  std::size_t i_ = 0;
  Path path_;
  DVec current_{0.0, 0.0};
  DVec start_{0.0, 0.0};
  // Last control point of the previous curve, for S and T.
  DVec control_{0.0, 0.0};
  char previous_ = 0;
};

// Writes path data straight into room made for all of it (pathData's
// bound).
class Writer {
 public:
  // The most a number takes with its space: the shortest form of a float
  // is at most 15 characters. Its text is copied at this size.
  static constexpr std::size_t kNumberSize = kThousandthsSize + 1;

  // To a thousandth where `thousandths`, else each number in the shortest
  // form of its float; from `at` on.
  Writer(char* at, bool thousandths) : at_(at), thousandths_(thousandths) {}

  char* end() const { return at_; }

  void command(char letter) {
    *at_++ = letter;
    afterLetter_ = true;
  }

  void number(double v) {
    if (thousandths_) {
      // Written in place: the copy below, of text just written, stalled on
      // the stores of it.
      at_ = writeSpacedThousandths(at_, v, !afterLetter_);
      afterLetter_ = false;
      return;
    }
    // A space where no letter or minus sign parts the number from the one
    // before it; the text copied at its full size (a copy the compiler
    // makes of a few words), then cut to the number's.
    char text[kNumberSize + 1] = {};
    text[0] = ' ';
    const char* const end = thousandths_ ? writeThousandths(text + 1, v) : writeShortest(text + 1, v);
    const char* const from = afterLetter_ || text[1] == '-' ? text + 1 : text;
    std::memcpy(at_, from, kNumberSize);
    at_ += end - from;
    afterLetter_ = false;
  }

  void point(glm::vec2 p) {
    number(p.x);
    number(p.y);
  }

  void flag(bool on) {
    if (!afterLetter_) *at_++ = ' ';
    *at_++ = on ? '1' : '0';
    afterLetter_ = false;
  }

  // A conic as an arc when it is part of an ellipse, else as a curve.
  void conic(glm::vec2 from, glm::vec2 control, glm::vec2 to, float weight) {
    const double w = weight;
    if (w == 1.0) {
      command('Q');
      point(control);
      point(to);
      return;
    }
    if (w > 0.0 && w < 1.0 && arc(DVec(from.x, from.y), DVec(control.x, control.y), DVec(to.x, to.y), w, to)) {
      return;
    }
    // Cubic that matches the conic's end points and end tangents.
    const float k = static_cast<float>(4.0 * w / (3.0 * (1.0 + w)));
    command('C');
    point(from + (control - from) * k);
    point(to + (control - to) * k);
    point(to);
  }

 private:
  // An elliptic conic is the image of the unit-circle arc from angle -t to
  // t (cos t = w) under an affine map; that map carries the unit circle to
  // the arc's ellipse.
  bool arc(DVec p0, DVec p1, DVec p2, double w, glm::vec2 to) {
    const double s = std::sqrt(1.0 - w * w);
    const DVec mid = (p0 + p2) * 0.5;
    const DVec col1 = (p2 - p0) / (2.0 * s);
    const DVec col0 = (p1 - mid) * (w / (s * s));
    const double det = col0.x * col1.y - col1.x * col0.y;
    // Ellipse axes: eigen decomposition of M Mt.
    const double sxx = col0.x * col0.x + col1.x * col1.x;
    const double syy = col0.y * col0.y + col1.y * col1.y;
    const double sxy = col0.x * col0.y + col1.x * col1.y;
    const double mean = (sxx + syy) * 0.5;
    const double spread = std::hypot((sxx - syy) * 0.5, sxy);
    const double rx = std::sqrt(mean + spread);
    const double ry = std::sqrt(std::max(0.0, mean - spread));
    const double rotation = 0.5 * std::atan2(2.0 * sxy, sxx - syy) * 180.0 / std::numbers::pi;
    if (!std::isfinite(det) || !std::isfinite(rx) || !std::isfinite(rotation) || !(ry > rx * 1e-6) ||
        rx >= kFloatLimit) {
      return false;
    }
    command('A');
    number(rx);
    number(ry);
    number(rotation);
    flag(false);
    flag(det > 0.0);
    point(to);
    return true;
  }

  static char* writeShortest(char* at, double v) {
    return std::to_chars(at, at + kThousandthsSize, static_cast<float>(v)).ptr;
  }

  char* at_;
  bool afterLetter_ = false;
  bool thousandths_ = false;
};

}  // namespace

Result<Path> parseSvgPathData(std::string_view text) {
  Parser parser(text);
  if (!parser.run()) return makeError(ErrorId::BLOCK_SVG_PATH_PARSE_FAILED);
  return parser.take();
}

namespace {
std::string pathData(const Path& path, bool thousandths);
}  // namespace

std::string toSvgPathData(const Path& path) { return pathData(path, false); }

std::string toSvgPathDataInThousandths(const Path& path) { return pathData(path, true); }

namespace {

// The most bytes the path data of `verbs` takes: a letter and the most
// numbers of each (an arc's five and two flags, or a conic's cubic).
std::size_t pathDataBound(std::span<const PathVerb> verbs) {
  constexpr std::size_t kNumber = Writer::kNumberSize;
  std::size_t bound = 1;
  for (const PathVerb verb : verbs) {
    switch (verb) {
      case PathVerb::Move:
      case PathVerb::Line: bound += 1 + 2 * kNumber; break;
      case PathVerb::Quad: bound += 1 + 4 * kNumber; break;
      case PathVerb::Conic:
      case PathVerb::Cubic: bound += 1 + 6 * kNumber + 4; break;
      case PathVerb::Close: bound += 1; break;
    }
  }
  return bound;
}

void writePathData(Writer& out, const Path& path) {
  const auto points = path.points();
  const auto weights = path.conicWeights();
  std::size_t pi = 0;
  std::size_t wi = 0;
  glm::vec2 last{0.0f, 0.0f};
  for (const PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::Move:
        out.command('M');
        last = points[pi++];
        out.point(last);
        break;
      case PathVerb::Line:
        out.command('L');
        last = points[pi++];
        out.point(last);
        break;
      case PathVerb::Quad:
        out.command('Q');
        out.point(points[pi]);
        out.point(points[pi + 1]);
        last = points[pi + 1];
        pi += 2;
        break;
      case PathVerb::Conic:
        out.conic(last, points[pi], points[pi + 1], weights[wi++]);
        last = points[pi + 1];
        pi += 2;
        break;
      case PathVerb::Cubic:
        out.command('C');
        out.point(points[pi]);
        out.point(points[pi + 1]);
        out.point(points[pi + 2]);
        last = points[pi + 2];
        pi += 3;
        break;
      case PathVerb::Close:
        out.command('Z');
        break;
    }
  }
}

std::string pathData(const Path& path, bool thousandths) {
  std::string text;
  // Room for the most it can take, made once (what is not written to is
  // not touched), and the text cut to what was written.
  text.resize_and_overwrite(pathDataBound(path.verbs()), [&](char* data, std::size_t) {
    Writer out(data, thousandths);
    writePathData(out, path);
    return std::size_t(out.end() - data);
  });
  return text;
}

}  // namespace

}  // namespace qor::gfx
