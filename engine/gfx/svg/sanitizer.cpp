#include "engine/gfx/svg/sanitizer.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "engine/gfx/svg/budget_refusals.h"
#include "engine/gfx/svg/element_count.h"
#include "engine/gfx/svg/sanitizer_pass.h"

namespace qor::gfx {

namespace {

constexpr const char* kParseError = "Failed to parse SVG.";

struct XmlDocumentDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, XmlDocumentDeleter>;

// Internal entities are declared and expanded; external ones are never
// declared, so no reference can read them (the reader would load them once
// entities are substituted, whatever the lookup handlers say).
void internalEntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                        xmlChar* content) {
  if (type != XML_INTERNAL_GENERAL_ENTITY && type != XML_INTERNAL_PARAMETER_ENTITY) return;
  xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

void noUnparsedEntity(void*, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void noExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

xmlParserInputPtr noExternalInput(void*, const xmlChar*, const xmlChar*) { return nullptr; }

Document parseDocument(std::string_view text) {
  if (text.empty() || text.size() > std::size_t(INT_MAX)) return nullptr;
  static const bool initialised = (xmlInitParser(), true);
  (void)initialised;
  xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(text.data(), int(text.size()));
  if (parser == nullptr) return nullptr;
  // No network, no DTD loading; the reader's own limits on nesting and on
  // entity amplification apply.
  xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  parser->sax->entityDecl = internalEntityDecl;
  parser->sax->unparsedEntityDecl = noUnparsedEntity;
  parser->sax->externalSubset = noExternalSubset;
  parser->sax->resolveEntity = noExternalInput;
  xmlParseDocument(parser);
  Document doc(parser->myDoc);
  const bool ok = parser->wellFormed != 0;
  parser->myDoc = nullptr;
  xmlFreeParserCtxt(parser);
  return ok ? std::move(doc) : nullptr;
}

// Every entity is expanded by now; the renderer gets no declarations.
void dropDocumentType(xmlDoc* doc) {
  for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
    if (dtd == nullptr) continue;
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
    xmlFreeDtd(dtd);
  }
  doc->intSubset = nullptr;
  doc->extSubset = nullptr;
}

std::string serialize(xmlDoc* doc) {
  xmlChar* memory = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &memory, &size);
  std::string text(memory ? reinterpret_cast<const char*>(memory) : "", memory ? std::size_t(size) : 0);
  xmlFree(memory);
  return text;
}

}  // namespace

namespace svg_pass {

std::expected<SanitizedSvg, std::string> sanitizeSvgAt(std::string_view text, int embeddedDepth,
                                                       const DecodeLimits& limits) {
  // A document of too many elements is refused before its tree is built.
  if (countSvgElementTags(text, limits.maxSvgElements) > limits.maxSvgElements) {
    return std::unexpected(tooManyElements(limits.maxSvgElements));
  }
  Document doc = parseDocument(text);
  if (!doc) return std::unexpected(kParseError);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || localName(root) != "svg") return std::unexpected(kParseError);
  PassState state;
  state.embeddedDepth = embeddedDepth;
  state.limits = limits;
  limitTree(root, state);
  if (!state.refusal.empty()) return std::unexpected(std::move(state.refusal));
  auto drawn = checkReferences(root, limits);
  if (!drawn) return std::unexpected(std::move(drawn.error()));
  ElementInfo& info = *infoOf(root);
  const double reach = geometryReach(info, state);
  const double size = info.viewBoxWidth > 0 ? std::max(info.viewBoxWidth, info.viewBoxHeight)
                                            : std::max(info.width, info.height);
  // Style sheets by processing instruction go with the others.
  for (xmlNode* node = doc->children; node != nullptr; node = node->next) {
    if (node->type == XML_PI_NODE && localName(node) == "xml-stylesheet") state.removals.push_back(node);
  }
  for (xmlNode* node : state.removals) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }
  dropDocumentType(doc.get());
  // An embedded document is drawn whole, as a picture.
  std::vector<SvgLayerStep> layers = embeddedDepth == 0 ? planSvgLayers(root, state) : std::vector<SvgLayerStep>{};
  return SanitizedSvg{serialize(doc.get()), drawn->largestSize, state.elementCount(), drawn->characters,
                      std::move(layers), reach, size > 0 ? reach / size : reach};
}

}  // namespace svg_pass

std::expected<SanitizedSvg, std::string> sanitizeSvg(std::string_view text, const DecodeLimits& limits) {
  return svg_pass::sanitizeSvgAt(text, 0, limits);
}

}  // namespace qor::gfx
