// The end of a text edit. When no block is edited any more, the edit is
// closed: an edit that changed text or runs becomes one undo step named
// "action.text.change" (requested from the history on the root scene), a
// block whose text the edit left empty is destroyed when its
// "lifecycle/destroy" scope allows it, and every editing state and editing
// tag of the scene goes. An edit that changed text without emptying the
// block removes the document typefaces no block uses any more.
#pragma once

namespace qor::core {
class ServiceRegistry;
}

namespace qor::editor {

// Closes the edit as above. Called in every frame in which the text edit
// mode edits no block; with nothing edited it only clears what is left of
// the editing tags.
void commitTextEditing(core::ServiceRegistry& services);

}  // namespace qor::editor
