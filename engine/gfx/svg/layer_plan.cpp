// The layer plan of the SVG pass. The elements it considers are the
// children of the root and of plain groups (groups with no opacity, filter,
// mask, clip, blend mode, isolation or display of their own, into which the
// plan goes): such a child draws just as it does within the whole document
// when it is drawn alone with its ancestors' transforms and inherited
// values, which is how the renderer draws one element by id. A child with
// an opacity below 1 (a number or a percentage), normal blending, no mask
// or clip of its own, no <use> element naming it and no id that the
// renderer could take for another element's is a step of its own:
// its opacity is the last thing the renderer applies to it (after its
// filter), so that compositing it at that opacity, drawn without, gives
// what the renderer gave. The other children between two such steps are wrapped in
// a group, one step drawn as it is.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/gfx/svg/declarations.h"
#include "engine/gfx/svg/sanitizer_pass.h"
#include "engine/gfx/svg/scan.h"

namespace qor::gfx::svg_pass {

namespace {

using std::string_view;

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string attributeOf(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, xml(name));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

// An opacity as the renderer reads it: a number or a percentage, clamped
// to 0 to 1; nothing for other text.
std::optional<double> opacityValue(string_view text) {
  string_view s = trimSvgSpace(text);
  const std::optional<double> number = takeSvgNumber<double>(s);
  if (!number) return std::nullopt;
  double value = *number;
  if (!s.empty() && s.front() == '%') {
    value /= 100.0;
    s.remove_prefix(1);
  }
  if (!s.empty()) return std::nullopt;
  return std::clamp(value, 0.0, 1.0);
}

// What the plan reads of an element's own properties, from its attributes
// and its style attribute (which wins).
struct LayerProperties {
  std::optional<std::string> opacity;
  // A filter, mask, clip, isolation or display is given.
  bool layered = false;
  // A mask or clip is given: with an opacity the renderer draws the
  // element in a layer that it then composites through the mask or clip
  // (their coverage multiplying the element's at its edges, the mask's
  // with the opacity in one step), without one it clips the drawing
  // itself, so that the element cannot lose its opacity to a layer of ours.
  bool masked = false;
  // A blend mode other than normal.
  bool blended = false;
};

constexpr const char* kLayerProperties[] = {"opacity", "mix-blend-mode", "filter", "mask",
                                            "clip-path", "isolation", "display"};

LayerProperties propertiesOf(xmlNode* node) {
  LayerProperties out;
  const auto take = [&out](string_view name, string_view value) {
    value = trimSvgSpace(value);
    if (name == "opacity") {
      out.opacity = std::string(value);
    } else if (name == "mix-blend-mode") {
      out.blended = out.blended || value != "normal";
    } else if (std::find(std::begin(kLayerProperties), std::end(kLayerProperties), name) != std::end(kLayerProperties)) {
      out.layered = true;
      out.masked = out.masked || name == "mask" || name == "clip-path";
    }
  };
  for (const char* name : kLayerProperties) {
    if (xmlHasNsProp(node, xml(name), nullptr) != nullptr) take(name, attributeOf(node, name));
  }
  if (xmlHasNsProp(node, xml("style"), nullptr) != nullptr) {
    for (const SvgDeclaration& d : parseSvgDeclarations(attributeOf(node, "style"))) take(d.name, d.value);
  }
  return out;
}

// The id a url(#id) paint names; empty for other paints.
string_view paintTarget(string_view value) {
  value = trimSvgSpace(value);
  if (value.size() < 6 || !value.starts_with("url(#")) return {};
  const std::size_t close = value.find(')');
  return close == string_view::npos ? string_view() : trimSvgSpace(value.substr(5, close - 5));
}

bool isRenderedElement(string_view name) {
  constexpr string_view kDrawn[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon",
                                    "text", "image", "use", "g", "svg", "switch", "a"};
  return std::find(std::begin(kDrawn), std::end(kDrawn), name) != std::end(kDrawn);
}

class Planner {
 public:
  Planner(xmlNode* root, const PassState& state) : root_(root), state_(state) {
    for (const ElementInfo& info : state.elements) {
      if (info.useTarget != nullptr) useTargets_.insert(info.useTarget->node);
    }
  }

  std::vector<SvgLayerStep> plan() {
    if (!isPlain(root_, false) || !holdsSteps(root_)) return {};
    planChildren(root_);
    return std::move(steps_);
  }

 private:
  bool isElement(const xmlNode* node) const { return node->type == XML_ELEMENT_NODE && node->ns == root_->ns; }

  // Whether the renderer finds the element by its id: none, or one of its
  // own that no element before it has and that a fragment spells plainly.
  bool findableById(xmlNode* node) const {
    const std::string id = attributeOf(node, "id");
    if (id.empty()) return xmlHasNsProp(node, xml("id"), nullptr) == nullptr;
    const auto named = state_.ids.find(id);
    if (named == state_.ids.end() || named->second->node != node) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
             c == '.';
    });
  }

  // The opacity of a child that is a step of its own.
  std::optional<double> stepOpacity(xmlNode* node) const {
    if (!isRenderedElement(localName(node)) || useTargets_.contains(node) || !findableById(node)) return std::nullopt;
    const LayerProperties properties = propertiesOf(node);
    if (!properties.opacity || properties.blended || properties.masked) return std::nullopt;
    const std::optional<double> opacity = opacityValue(*properties.opacity);
    return opacity && *opacity < 1.0 ? opacity : std::nullopt;
  }

  bool isPlain(xmlNode* node, bool group) const {
    if ((group && localName(node) != "g") || useTargets_.contains(node)) return false;
    const LayerProperties properties = propertiesOf(node);
    return !properties.layered && !properties.blended && (!properties.opacity || opacityValue(*properties.opacity) == 1.0);
  }

  bool holdsSteps(xmlNode* node) {
    if (const auto known = holds_.find(node); known != holds_.end()) return known->second;
    bool found = false;
    for (xmlNode* child = node->children; child != nullptr && !found; child = child->next) {
      if (isElement(child)) found = stepOpacity(child).has_value() || (isPlain(child, true) && holdsSteps(child));
    }
    holds_.emplace(node, found);
    return found;
  }

  // Whether the element and all it holds are shapes and groups painted in
  // colours and gradients (SvgLayerStep::plain).
  bool isPlainDrawing(xmlNode* node) const {
    constexpr string_view kShapes[] = {"g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    if (std::find(std::begin(kShapes), std::end(kShapes), localName(node)) == std::end(kShapes)) return false;
    std::vector<SvgDeclaration> declarations;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      if (a->ns != nullptr) continue;
      const std::string name = reinterpret_cast<const char*>(a->name);
      if (name == "style") {
        for (SvgDeclaration& d : parseSvgDeclarations(attributeOf(node, "style"))) declarations.push_back(std::move(d));
      } else {
        declarations.push_back({name, attributeOf(node, name.c_str()), false});
      }
    }
    for (const SvgDeclaration& d : declarations) {
      if (d.name == "filter" || d.name == "mask" || d.name == "clip-path" || d.name.starts_with("marker")) return false;
      if (d.value.find("url(") == std::string::npos) continue;
      if (d.name != "fill" && d.name != "stroke") return false;
      const auto target = state_.ids.find(std::string(paintTarget(d.value)));
      if (target == state_.ids.end()) return false;
      const string_view kind = localName(target->second->node);
      if (kind != "linearGradient" && kind != "radialGradient") return false;
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE && !isPlainDrawing(child)) return false;
    }
    return true;
  }

  std::string freshId() {
    std::string id;
    do {
      id = "qor-layer-" + std::to_string(next_++);
    } while (state_.ids.contains(id));
    return id;
  }

  // The run of children wrapped in a group of its own, a step, where it
  // holds an element; left as it is otherwise (white space, comments).
  void wrapRun(std::vector<xmlNode*>& run) {
    const bool elements = std::any_of(run.begin(), run.end(), [this](xmlNode* n) { return isElement(n); });
    if (elements) {
      xmlNode* group = xmlNewNode(root_->ns, xml("g"));
      const std::string id = freshId();
      xmlNewProp(group, xml("id"), xml(id.c_str()));
      xmlAddPrevSibling(run.front(), group);
      for (xmlNode* node : run) {
        xmlUnlinkNode(node);
        xmlAddChild(group, node);
      }
      steps_.push_back({id, 1.0, false});
    }
    run.clear();
  }

  void takeStep(xmlNode* node, double opacity) {
    xmlUnsetNsProp(node, nullptr, xml("opacity"));
    if (xmlHasNsProp(node, xml("style"), nullptr) != nullptr) {
      std::vector<SvgDeclaration> style = parseSvgDeclarations(attributeOf(node, "style"));
      std::erase_if(style, [](const SvgDeclaration& d) { return d.name == "opacity"; });
      xmlSetProp(node, xml("style"), xml(writeSvgDeclarations(style).c_str()));
    }
    std::string id = attributeOf(node, "id");
    if (id.empty()) {
      id = freshId();
      xmlSetProp(node, xml("id"), xml(id.c_str()));
    }
    steps_.push_back({std::move(id), opacity, isPlainDrawing(node)});
  }

  void planChildren(xmlNode* parent) {
    std::vector<xmlNode*> run;
    for (xmlNode* child = parent->children; child != nullptr;) {
      xmlNode* const next = child->next;
      const std::optional<double> opacity = isElement(child) ? stepOpacity(child) : std::nullopt;
      if (opacity) {
        if (!run.empty()) wrapRun(run);
        takeStep(child, *opacity);
      } else if (isElement(child) && isPlain(child, true) && holdsSteps(child)) {
        if (!run.empty()) wrapRun(run);
        planChildren(child);
      } else {
        run.push_back(child);
      }
      child = next;
    }
    if (!run.empty()) wrapRun(run);
  }

  xmlNode* root_;
  const PassState& state_;
  std::unordered_set<const xmlNode*> useTargets_;
  std::unordered_map<const xmlNode*, bool> holds_;
  std::vector<SvgLayerStep> steps_;
  int next_ = 0;
};

}  // namespace

std::vector<SvgLayerStep> planSvgLayers(xmlNode* root, const PassState& state) { return Planner(root, state).plan(); }

}  // namespace qor::gfx::svg_pass
