// The facade's steps around a range edit of a text block's text: the
// engine's text range context (editor::TextRangeContext) prepared and
// committed for a host's block id, and the text colour and style sync of a
// block by id.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "api/qor.h"
#include "engine/editor/text/text_call_range.h"
#include "engine/editor/text/text_range_context.h"

namespace qor {

// See editor::startTextCall.
QORResult<editor::TextRangeContext> validateAndPrepareForTextAPI(QOR& api, Block block, std::int32_t from,
                                                                 std::int32_t to, const std::string& scope);

// See editor::startTextRunsCall.
QORResult<editor::TextRangeView> validateAndPrepareForTextRunsAPI(QOR& api, Block block, std::int32_t from,
                                                                  std::int32_t to, const std::string& scope);

// See editor::commitText.
void commitText(QOR& api, const editor::TextRangeContext& context);

// See editor::storedText and editor::editStoredText.
const designblocks::Text& storedText(QOR& api, const editor::TextRangeView& view);
void editStoredText(QOR& api, const editor::TextRangeView& view,
                    const std::function<void(designblocks::Text&)>& edit);

// Visits the runs of the byte range [s, e) where the block keeps them
// (editor::forEachTextRunInRange) and commits the change; an empty range
// changes nothing and gives false.
bool editRunsOfRange(QOR& api, const editor::TextRangeView& view, std::int32_t s, std::int32_t e,
                     const std::function<void(designblocks::TextRunProps&)>& visit);

// The block's own text colour: its fill colour, else its solid fill's colour,
// else opaque black.
types::Color getTextBlockColor(QOR& api, Block block);
// Gives the block that colour where getTextBlockColor reads it.
void setTextBlockColor(QOR& api, Block block, const types::Color& color);

// See editor::textPixelFontDpi.
std::optional<float> textPixelFontDpi(QOR& api);

// See editor::markTextStyleSynced; `redo` gets the other block's id.
void markTextStyleSynced(QOR& api, Block block, const std::string& key, std::function<void(Block)> redo);

}  // namespace qor
