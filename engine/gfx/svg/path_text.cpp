/*
 * Turns a Path into text by walking its segments once, building each command with appendCommand
 * and each number with appendNumber. A move is held back in a string of its own and written just
 * before the next segment that draws or closes.
 */
#include "engine/gfx/svg/path_text.h"

#include <cstdio>
#include <vector>

#include "engine/gfx/core/conic_quads.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace {

constexpr float kConicTolerance = 0.25f;

// The longest "%g" text of a float, such as "-1.17549e-38", fits well within the buffer.
void appendNumber(std::string& out, float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  out += buffer;
}

void appendCommand(std::string& out, char letter, std::initializer_list<glm::vec2> points) {
  out += letter;
  bool first = true;
  for (const glm::vec2 p : points) {
    if (!first) out += ' ';
    first = false;
    appendNumber(out, p.x);
    out += ' ';
    appendNumber(out, p.y);
  }
}

}  // namespace

std::string toSvgPathText(const Path& path) {
  std::string out;
  std::string pendingMove;
  PathIter iter(path);
  PathSegment segment;
  while (iter.next(segment)) {
    if (segment.verb == PathVerb::Move) {
      // A move directly after another replaces it, so just the last of a run is written.
      pendingMove.clear();
      appendCommand(pendingMove, 'M', {segment.pts[0]});
      continue;
    }
    out += pendingMove;
    pendingMove.clear();
    switch (segment.verb) {
      case PathVerb::Line: appendCommand(out, 'L', {segment.pts[1]}); break;
      case PathVerb::Quad: appendCommand(out, 'Q', {segment.pts[1], segment.pts[2]}); break;
      case PathVerb::Cubic: appendCommand(out, 'C', {segment.pts[1], segment.pts[2], segment.pts[3]}); break;
      case PathVerb::Conic: {
        // The first point is where the pen already stands, so pairs of control and end point start
        // at index 1: five points give two Q commands.
        const std::vector<glm::vec2> quads =
            conicToQuads(segment.pts[0], segment.pts[1], segment.pts[2], segment.weight, kConicTolerance);
        for (std::size_t i = 1; i + 1 < quads.size(); i += 2) appendCommand(out, 'Q', {quads[i], quads[i + 1]});
        break;
      }
      case PathVerb::Close: out += 'Z'; break;
      case PathVerb::Move: break;
    }
  }
  return out;
}

}  // namespace qor::gfx
