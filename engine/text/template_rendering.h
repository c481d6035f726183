// Templates rendered over the variables of text templates: page titles and
// the resource URIs of loaded scenes. The syntax is that of
// template_syntax.h, read with `templateEnvironment`.
#pragma once

#include <map>
#include <string>

#include "engine/text/template_syntax.h"

namespace qor::templates {

class TemplateStringsService;

// The template rendered with the service's variables, `extra` replacing
// names it shares. Every call parses the template again. Throws
// TemplateParseError for a malformed template (an unclosed "{{", an
// unknown statement, ...) and TemplateRenderError for a name that is
// neither a variable nor a function ("variable 'name' not found").
std::string renderTemplate(const TemplateStringsService& variables, const std::string& source,
                           const std::map<std::string, std::string>& extra);

}  // namespace qor::templates
