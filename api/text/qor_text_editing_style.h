// The editing style as the text calls keep it: the one style of a text
// block's range or caret that the editor shows and that text typed at that
// range next takes (SelectedTextEditingStyle). A styling call first brings
// the style up to date for its range, then writes its value into it; on an
// empty range (a caret) the style is all a call changes, so the value
// reaches the text typed there next.
#pragma once

#include <functional>

#include "api/qor.h"
#include "engine/model/text/text_editing_components.h"


namespace qor::editor {
struct TextRangeView;
struct TextCallRange;
}  // namespace qor::editor

namespace qor {

// Brings the block's editing style up to date for the range: a style that
// was recorded for this very range (or caret) stays; any other is rebuilt
// from the run at the range's start (the run left of a caret). With
// `recordRange` the style is then recorded for the range, so that later
// calls and typing at the same range keep it.
void prepareTextEditingStyle(QOR& api, const editor::TextRangeView& context, const editor::TextCallRange& range,
                             bool recordRange);

// Drops the block's editing style, so that the next prepare rebuilds it.
void discardTextEditingStyle(QOR& api, Block block);

// Changes the block's editing style (prepared before) and tells its
// listeners; nothing when the block has none. Returns the style the call
// writes into its runs: the changed style, or without one a fresh style
// with the change alone.
text::SelectedTextEditingStyle changeTextEditingStyle(
    QOR& api, Block block, const std::function<void(text::SelectedTextEditingStyle&)>& change);

// The block's editing style when the range is an empty range at the start
// of its resolved selection (the caret of an edit, or a position the host
// named alone); null otherwise or when the block has none.
const text::SelectedTextEditingStyle* caretTextEditingStyle(QOR& api, const editor::TextCallRange& range, Block block);

}  // namespace qor
