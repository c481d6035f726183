#include "engine/gfx/cairo/svg_id_numbering.h"

#include <array>
#include <string>
#include <unordered_map>

namespace qor::gfx {

namespace {

// Where an id starts after each of these, and the character that ends it.
struct IdContext {
  std::string_view opening;
  char closing;
};
constexpr std::array<IdContext, 3> kContexts{{{"id=\"", '"'}, {"href=\"#", '"'}, {"url(#", ')'}}};

class IdNumbering {
 public:
  std::string_view rename(std::string_view id) {
    const std::size_t digit = id.find_first_of("0123456789");
    if (digit == std::string_view::npos) return id;
    auto [found, added] = names_.try_emplace(std::string(id));
    if (added) {
      const std::string_view kind = id.substr(0, digit);
      int& count = counts_[std::string(kind)];
      found->second = std::string(kind) + std::to_string(count++);
    }
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::string> names_;
  std::unordered_map<std::string, int> counts_;
};

}  // namespace

std::string numberSvgIdsPerDocument(std::string_view svg) {
  IdNumbering numbering;
  std::string out;
  out.reserve(svg.size());
  // The next place of each context at or after `at`: each is searched again
  // only once the text has passed it, so every search moves forwards.
  std::array<std::size_t, kContexts.size()> nextOf{};
  for (std::size_t i = 0; i < kContexts.size(); ++i) nextOf[i] = svg.find(kContexts[i].opening);
  std::size_t at = 0;
  while (true) {
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < kContexts.size(); ++i) {
      if (nextOf[i] != std::string_view::npos && nextOf[i] < at) nextOf[i] = svg.find(kContexts[i].opening, at);
      if (nextOf[i] < nextOf[nearest]) nearest = i;
    }
    if (nextOf[nearest] == std::string_view::npos) break;
    const std::size_t begin = nextOf[nearest] + kContexts[nearest].opening.size();
    const std::size_t end = svg.find(kContexts[nearest].closing, begin);
    if (end == std::string_view::npos) break;
    out.append(svg.substr(at, begin - at));
    out.append(numbering.rename(svg.substr(begin, end - begin)));
    at = end;
  }
  out.append(svg.substr(at));
  return out;
}

}  // namespace qor::gfx
