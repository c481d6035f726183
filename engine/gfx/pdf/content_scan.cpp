#include "engine/gfx/pdf/content_scan.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

// A number as PDF writes one: a sign, digits with at most one point.
bool isNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool digits = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// The colour components of an inline image's colour space, 0 when the
// scanner cannot tell (a named or indexed space).
int components(std::string_view space) {
  if (space == "/G" || space == "/DeviceGray") return 1;
  if (space == "/RGB" || space == "/DeviceRGB") return 3;
  if (space == "/CMYK" || space == "/DeviceCMYK") return 4;
  return 0;
}

std::size_t positive(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::size_t ContentScanner::regularEnd(std::size_t at) const {
  while (at < data_.size() && isPdfRegular(data_[at])) ++at;
  return at;
}

// The end of the literal string opening at `at`: after its balancing
// parenthesis (backslashes escape the next byte), or the end of the data.
std::size_t ContentScanner::literalEnd(std::size_t at) const {
  int depth = 0;
  for (; at < data_.size(); ++at) {
    const char c = data_[at];
    if (c == '\\') {
      ++at;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return at + 1;
    }
  }
  return data_.size();
}

// From just after a BI operator: the end of the image's EI. Its data is
// passed over by its size where the dictionary gives it (no filter, a
// device colour space or an image mask), else up to the first EI that
// stands as a token of its own.
std::size_t ContentScanner::skipInlineImage(std::size_t at) {
  std::size_t width = 0, height = 0, bits = 0;
  int colors = 0;
  bool filtered = false;
  std::string_view key;
  at_ = at;
  std::size_t dataStart = data_.size();
  while (const auto token = next()) {
    const std::string_view word = text(*token);
    if (token->kind == ContentToken::Kind::Operator && word == "ID") {
      dataStart = std::min(token->end + 1, data_.size());
      break;
    }
    if (key.empty()) {
      key = word.starts_with('/') ? word : std::string_view();
      continue;
    }
    if (key == "/W" || key == "/Width") width = positive(word);
    if (key == "/H" || key == "/Height") height = positive(word);
    if (key == "/BPC" || key == "/BitsPerComponent") bits = positive(word);
    if ((key == "/IM" || key == "/ImageMask") && word == "true") colors = 1;
    if ((key == "/CS" || key == "/ColorSpace") && colors == 0) colors = components(word);
    if (key == "/F" || key == "/Filter") filtered = true;
    // A value that is an array or a dictionary: its other tokens are
    // passed over as keys that name nothing here.
    key = {};
  }
  const auto eiAt = [&](std::size_t p) {
    return p + 2 <= data_.size() && data_.substr(p, 2) == "EI" && (p + 2 == data_.size() || !isPdfRegular(data_[p + 2]));
  };
  if (!filtered && colors > 0 && width > 0 && height > 0 && bits > 0 && bits <= 16 &&
      width <= (std::size_t(1) << 24) && height <= (std::size_t(1) << 24)) {
    const std::size_t row = (width * bits * std::size_t(colors) + 7) / 8;
    const std::size_t size = row * height;
    if (size <= data_.size() - dataStart) {
      std::size_t p = dataStart + size;
      while (p < data_.size() && isPdfSpace(data_[p])) ++p;
      if (eiAt(p)) return p + 2;
    }
  }
  for (std::size_t p = dataStart; p + 2 <= data_.size(); ++p) {
    if ((p == dataStart || isPdfSpace(data_[p - 1])) && eiAt(p)) return p + 2;
  }
  return data_.size();
}

std::optional<ContentToken> ContentScanner::next() {
  while (at_ < data_.size()) {
    const char c = data_[at_];
    if (isPdfSpace(c)) {
      ++at_;
      continue;
    }
    if (c == '%') {
      while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
      continue;
    }
    const std::size_t begin = at_;
    ContentToken token{ContentToken::Kind::Other, begin, begin + 1};
    if (c == '(') {
      token.end = literalEnd(begin);
    } else if (c == '<') {
      if (begin + 1 < data_.size() && data_[begin + 1] == '<') {
        token.end = begin + 2;
      } else {
        const std::size_t close = data_.find('>', begin);
        token.end = close == std::string_view::npos ? data_.size() : close + 1;
      }
    } else if (c == '>') {
      token.end = begin + 1 < data_.size() && data_[begin + 1] == '>' ? begin + 2 : begin + 1;
    } else if (c == '/') {
      token.end = regularEnd(begin + 1);
    } else if (isPdfRegular(c)) {
      token.end = regularEnd(begin);
      const std::string_view word = data_.substr(begin, token.end - begin);
      token.kind = isNumber(word) ? ContentToken::Kind::Number : ContentToken::Kind::Operator;
      if (word == "BI") {
        token.end = skipInlineImage(token.end);
        token.kind = ContentToken::Kind::Other;
      }
    }
    at_ = token.end;
    return token;
  }
  return std::nullopt;
}

}  // namespace qor::gfx
