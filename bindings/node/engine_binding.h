// The Node.js module: the JavaScript class VantorEngine, whose instances each
// carry one EngineWrapper, the native object that owns an engine facade and
// every long-lived callback into JavaScript that the binding creates.
//
// Every method of the class is a member of EngineWrapper named after the
// JavaScript method with its first letter in upper case ("loadSceneFromString"
// is EngineWrapper::LoadSceneFromString). The ordered list of all method names
// and the members that serve them is engine_binding_impl/method_table.inc.
#pragma once

#include <napi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bindings/node/engine_binding_impl/engine_life.h"
#include "bindings/node/engine_binding_impl/unanswered_resolutions.h"

namespace qor {
// Only declared here, so files that include this header do not need api/qor.h. A unique_ptr may
// point to an incomplete type as long as its deleter is compiled where the type is complete. That
// is why both the constructor and the destructor of EngineWrapper have their bodies in
// engine_binding.cpp, which includes api/qor.h. Moving either into this header, or defaulting the
// destructor here, would fail to compile.
class QOR;
}

namespace dravik_native {

// The native end of a long-lived JavaScript callback, held through shared_ptr in two places with
// two different endings: at release a subscription's channel gets cancel() and the channel of the
// asynchronous URI resolver gets release(). Both come after the engine is destroyed, because until
// then engine code may still call through them. An incomplete type is enough here since a
// shared_ptr takes its deleter when it is created.
class JsChannel;
// Named here only for the sequences map and noteSequence. The engine object keeps just a weak
// pointer to such a call, so whoever holds the shared_ptr decides how long it lives.
class CallbackCall;
// Shared, since the map entry in the engine object need not be the last owner. At release the map
// gives up its entries only after release() has been called on each, and that comes after the
// engine is gone.
struct AssetSourceCallbacks;

// Ties one JavaScript object to one engine. Init registers each table row that has a member with
// Invoke as the native entry point and the row itself as the call's data; Invoke then finds the
// member in the row and runs it under life, so that one place handles errors and disposal for the
// whole class. The constructor throws unless CreateEngine has raised makingEngine in the module
// data of the current environment, and CreateEngine attaches the engine afterwards. A null engine
// therefore means not yet attached or already released, and the methods test for it instead of
// keeping a separate flag.
class EngineWrapper : public Napi::ObjectWrap<EngineWrapper> {
 public:
  // Defines the class, keeps its constructor for this JavaScript environment
  // and sets the exports "VantorEngine" and "createEngine".
  static Napi::Object Init(Napi::Env env, Napi::Object exports);

  // Ignores its arguments; the instance holds no engine until createEngine
  // attaches one. Made any other way (new VantorEngine() in JavaScript), it
  // throws a TypeError that names createEngine.
  explicit EngineWrapper(const Napi::CallbackInfo& info);
  // Does the work of dispose for an object that is destroyed without it, but does not mark life as
  // disposed. After an earlier dispose there is little left: the engine pointer is null and the
  // two callback maps and the resolver were exchanged for empty ones, so nothing is unsubscribed
  // or released a second time. An instance that the constructor refused does not come through
  // here, because C++ does not run the destructor of an object whose constructor threw.
  ~EngineWrapper() override;

  // The engine, or an Error "Engine has been disposed" thrown into
  // JavaScript. Every method except update and dispose starts with it.
  qor::QOR& engineOrThrow(Napi::Env env);

  // ---- Engine object (engine_binding.cpp) ----
  Napi::Value Update(const Napi::CallbackInfo& info);
  // Marks life as disposed before it calls releaseEngine, so the mark is already set when the
  // release work runs, whether at once or later. It returns undefined, reads no arguments and does
  // not go through engineOrThrow, so a second dispose does not throw. Afterwards update answers
  // false instead of throwing, which lets a host's update loop run on past the disposal without an
  // error. The engine pointer is null as soon as this returns, even if the destruction itself
  // still waits for engine code to finish.
  Napi::Value Dispose(const Napi::CallbackInfo& info);

  // ---- Scenes (engine_binding_impl/scene.cpp) ----
  Napi::Value CreateScene(const Napi::CallbackInfo& info);
  // The method table stores these members as one pointer type, Napi::Value
  // (EngineWrapper::*)(const Napi::CallbackInfo&), so the signature is fixed: a const method, a
  // void return or an extra parameter would not convert and the table would not compile. A method
  // with nothing to answer still returns a value, as Dispose does with undefined. The rows live in
  // a constexpr array of static storage, so the row pointer that Init hands to Node stays valid
  // for as long as the class can be called.
  Napi::Value CreateVideoScene(const Napi::CallbackInfo& info);
  Napi::Value CreateSceneFromImage(const Napi::CallbackInfo& info);
  Napi::Value CreateSceneFromVideo(const Napi::CallbackInfo& info);
  // JavaScript does not check the number or the types of arguments, and this signature cannot
  // express them, so the checks belong in the body. CreateEngine shows the order to keep: test
  // info.Length(), then the type, and only then convert with As. An index past the end gives
  // undefined in node-addon-api, so a missing argument and an explicit undefined look the same
  // unless the length is tested.
  Napi::Value LoadSceneFromString(const Napi::CallbackInfo& info);
  Napi::Value LoadSceneFromURL(const Napi::CallbackInfo& info);
  Napi::Value LoadSceneFromArchiveURL(const Napi::CallbackInfo& info);
  // The returned Napi::Value and the values in info are handles of the current call and must not
  // be stored in the engine object. What has to outlast the call is kept through a reference or a
  // thread-safe function, which is the reason for the callback fields at the end of this class.
  Napi::Value SaveSceneToString(const Napi::CallbackInfo& info);
  Napi::Value SaveSceneToArchive(const Napi::CallbackInfo& info);
  // Errors leave a member as C++ exceptions: engineOrThrow returns a reference and so has no other
  // way to report a missing engine. Invoke runs the member inside callMethod and passes it the
  // method's name from the table row, so a member has no need to pass its own name along for that.
  Napi::Value ApplyTemplateFromString(const Napi::CallbackInfo& info);
  Napi::Value ApplyTemplateFromURL(const Napi::CallbackInfo& info);

  // ---- Events (engine_binding_impl/events.cpp) ----
  Napi::Value Subscribe(const Napi::CallbackInfo& info);
  // A host may dispose without unsubscribing first. The entries still in subscriptions at that
  // time are unsubscribed from the engine by id while it exists, with the results ignored, and
  // their channels are cancelled once it is destroyed. The order matters: cancelling a channel
  // first would leave the engine able to call something that has already ended.
  Napi::Value Unsubscribe(const Napi::CallbackInfo& info);

  // ---- Block methods (engine_binding_impl/block_*.cpp) ----
  // Lifecycle and search (block_lifecycle.cpp).
  Napi::Value Create(const Napi::CallbackInfo& info);
  Napi::Value CreateFill(const Napi::CallbackInfo& info);
  Napi::Value Duplicate(const Napi::CallbackInfo& info);
  // Concerns blocks, not the engine object, whose own end is Dispose.
  Napi::Value Destroy(const Napi::CallbackInfo& info);
  Napi::Value IsValid(const Napi::CallbackInfo& info);
  Napi::Value FindAll(const Napi::CallbackInfo& info);
  Napi::Value FindAllPlaceholders(const Napi::CallbackInfo& info);
  Napi::Value FindAllUnused(const Napi::CallbackInfo& info);
  Napi::Value FindByName(const Napi::CallbackInfo& info);
  Napi::Value FindByType(const Napi::CallbackInfo& info);
  Napi::Value FindByKind(const Napi::CallbackInfo& info);
  Napi::Value GetCurrentPage(const Napi::CallbackInfo& info);
  // Block documents (block_documents.cpp).
  Napi::Value LoadBlocksFromString(const Napi::CallbackInfo& info);
  Napi::Value LoadBlocksFromURL(const Napi::CallbackInfo& info);
  Napi::Value LoadBlocksFromArchiveURL(const Napi::CallbackInfo& info);
  Napi::Value SaveBlocksToString(const Napi::CallbackInfo& info);
  Napi::Value SaveBlocksToArchive(const Napi::CallbackInfo& info);
  // Hierarchy and identity (block_hierarchy.cpp).
  Napi::Value GetParent(const Napi::CallbackInfo& info);
  Napi::Value GetChildren(const Napi::CallbackInfo& info);
  Napi::Value InsertChild(const Napi::CallbackInfo& info);
  Napi::Value AppendChild(const Napi::CallbackInfo& info);
  Napi::Value GetType(const Napi::CallbackInfo& info);
  Napi::Value GetKind(const Napi::CallbackInfo& info);
  Napi::Value SetKind(const Napi::CallbackInfo& info);
  // Transform and appearance (block_appearance.cpp).
  Napi::Value GetPositionX(const Napi::CallbackInfo& info);
  Napi::Value SetPositionX(const Napi::CallbackInfo& info);
  Napi::Value GetPositionY(const Napi::CallbackInfo& info);
  Napi::Value SetPositionY(const Napi::CallbackInfo& info);
  Napi::Value GetWidth(const Napi::CallbackInfo& info);
  Napi::Value SetWidth(const Napi::CallbackInfo& info);
  Napi::Value GetHeight(const Napi::CallbackInfo& info);
  Napi::Value SetHeight(const Napi::CallbackInfo& info);
  Napi::Value GetRotation(const Napi::CallbackInfo& info);
  Napi::Value SetRotation(const Napi::CallbackInfo& info);
  Napi::Value HasFill(const Napi::CallbackInfo& info);
  Napi::Value GetFill(const Napi::CallbackInfo& info);
  Napi::Value SetFill(const Napi::CallbackInfo& info);
  Napi::Value GetFillEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetFillEnabled(const Napi::CallbackInfo& info);
  Napi::Value GetStroke(const Napi::CallbackInfo& info);
  Napi::Value SetStroke(const Napi::CallbackInfo& info);
  Napi::Value HasEffects(const Napi::CallbackInfo& info);
  Napi::Value GetEffects(const Napi::CallbackInfo& info);
  Napi::Value AppendEffect(const Napi::CallbackInfo& info);
  Napi::Value InsertEffect(const Napi::CallbackInfo& info);
  Napi::Value RemoveEffect(const Napi::CallbackInfo& info);
  Napi::Value HasBlur(const Napi::CallbackInfo& info);
  Napi::Value GetBlur(const Napi::CallbackInfo& info);
  Napi::Value SetBlur(const Napi::CallbackInfo& info);
  Napi::Value GetBlurEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetBlurEnabled(const Napi::CallbackInfo& info);
  Napi::Value FindAllSelected(const Napi::CallbackInfo& info);
  Napi::Value SetSelected(const Napi::CallbackInfo& info);
  Napi::Value IsSelected(const Napi::CallbackInfo& info);
  Napi::Value Select(const Napi::CallbackInfo& info);
  Napi::Value GetVisible(const Napi::CallbackInfo& info);
  Napi::Value SetVisible(const Napi::CallbackInfo& info);
  Napi::Value GetClipped(const Napi::CallbackInfo& info);
  Napi::Value SetClipped(const Napi::CallbackInfo& info);
  // In-memory buffers (buffers.cpp).
  Napi::Value CreateBuffer(const Napi::CallbackInfo& info);
  Napi::Value DestroyBuffer(const Napi::CallbackInfo& info);
  Napi::Value GetBufferLength(const Napi::CallbackInfo& info);
  Napi::Value SetBufferLength(const Napi::CallbackInfo& info);
  Napi::Value GetBufferData(const Napi::CallbackInfo& info);
  Napi::Value SetBufferData(const Napi::CallbackInfo& info);
  Napi::Value CloneBuffers(const Napi::CallbackInfo& info);
  Napi::Value RestoreBuffers(const Napi::CallbackInfo& info);
  // Image and document export (export.cpp).
  Napi::Value ExportToBuffer(const Napi::CallbackInfo& info);
  Napi::Value ExportWithColorMaskToBuffer(const Napi::CallbackInfo& info);
  Napi::Value ExportAudioToBuffer(const Napi::CallbackInfo& info);
  Napi::Value ExportVideoToBuffer(const Napi::CallbackInfo& info);
  // Thumbnail sequences, thumbnails and atlases (thumbnails.cpp).
  Napi::Value GenerateVideoThumbnailSequence(const Napi::CallbackInfo& info);
  Napi::Value GenerateAudioThumbnailSequence(const Napi::CallbackInfo& info);
  // The request handle is the key of the sequences map. The map holds weak pointers, and the entry
  // of a sequence that has ended stays until the next request, so finding the handle does not
  // prove that the callback still exists: the pointer has to be locked and tested before use. A
  // handle that is not in the map at all is possible too, once a later request has cleared it.
  Napi::Value CancelVideoThumbnailSequenceGeneration(const Napi::CallbackInfo& info);
  Napi::Value CancelAudioThumbnailSequenceGeneration(const Napi::CallbackInfo& info);
  Napi::Value GetVideoFillThumbnail(const Napi::CallbackInfo& info);
  Napi::Value GetVideoFillThumbnailAtlas(const Napi::CallbackInfo& info);
  Napi::Value GetPageThumbnailAtlas(const Napi::CallbackInfo& info);
  // Position and size modes (block_modes.cpp).
  Napi::Value GetPositionXMode(const Napi::CallbackInfo& info);
  Napi::Value SetPositionXMode(const Napi::CallbackInfo& info);
  Napi::Value GetPositionYMode(const Napi::CallbackInfo& info);
  Napi::Value SetPositionYMode(const Napi::CallbackInfo& info);
  Napi::Value GetWidthMode(const Napi::CallbackInfo& info);
  Napi::Value SetWidthMode(const Napi::CallbackInfo& info);
  Napi::Value GetHeightMode(const Napi::CallbackInfo& info);
  Napi::Value SetHeightMode(const Napi::CallbackInfo& info);
  // Flip, bounds and stacking order (block_bounds.cpp).
  Napi::Value GetFlip(const Napi::CallbackInfo& info);
  Napi::Value SetFlipHorizontal(const Napi::CallbackInfo& info);
  Napi::Value SetFlipVertical(const Napi::CallbackInfo& info);
  Napi::Value GetGlobalBoundingBoxX(const Napi::CallbackInfo& info);
  Napi::Value GetGlobalBoundingBoxY(const Napi::CallbackInfo& info);
  Napi::Value GetGlobalBoundingBoxWidth(const Napi::CallbackInfo& info);
  Napi::Value GetGlobalBoundingBoxHeight(const Napi::CallbackInfo& info);
  Napi::Value GetScreenSpaceBoundingBoxXYWH(const Napi::CallbackInfo& info);
  Napi::Value BringToFront(const Napi::CallbackInfo& info);
  Napi::Value SendToBack(const Napi::CallbackInfo& info);
  Napi::Value BringForward(const Napi::CallbackInfo& info);
  Napi::Value SendBackward(const Napi::CallbackInfo& info);
  // Name, UUID, opacity, stroke flag and always-on flags (block_properties.cpp).
  Napi::Value GetName(const Napi::CallbackInfo& info);
  Napi::Value SetName(const Napi::CallbackInfo& info);
  Napi::Value GetUUID(const Napi::CallbackInfo& info);
  Napi::Value GetOpacity(const Napi::CallbackInfo& info);
  Napi::Value SetOpacity(const Napi::CallbackInfo& info);
  Napi::Value HasStroke(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetAlwaysOnTop(const Napi::CallbackInfo& info);
  Napi::Value SetAlwaysOnBottom(const Napi::CallbackInfo& info);
  Napi::Value IsAlwaysOnTop(const Napi::CallbackInfo& info);
  Napi::Value IsAlwaysOnBottom(const Napi::CallbackInfo& info);
  // Align, distribute and group (block_arrange.cpp).
  Napi::Value AlignHorizontally(const Napi::CallbackInfo& info);
  Napi::Value AlignVertically(const Napi::CallbackInfo& info);
  Napi::Value IsAlignable(const Napi::CallbackInfo& info);
  Napi::Value DistributeHorizontally(const Napi::CallbackInfo& info);
  Napi::Value DistributeVertically(const Napi::CallbackInfo& info);
  Napi::Value IsDistributable(const Napi::CallbackInfo& info);
  Napi::Value Group(const Napi::CallbackInfo& info);
  Napi::Value Ungroup(const Napi::CallbackInfo& info);
  Napi::Value IsGroupable(const Napi::CallbackInfo& info);
  Napi::Value EnterGroup(const Napi::CallbackInfo& info);
  Napi::Value ExitGroup(const Napi::CallbackInfo& info);
  Napi::Value Combine(const Napi::CallbackInfo& info);
  Napi::Value IsCombinable(const Napi::CallbackInfo& info);
  // Cut-outs from path data and operations (cutouts.cpp).
  Napi::Value CreateCutoutFromPath(const Napi::CallbackInfo& info);
  Napi::Value CreateCutoutFromOperation(const Napi::CallbackInfo& info);
  Napi::Value CreateCutoutFromBlocks(const Napi::CallbackInfo& info);
  Napi::Value GetSpotColorForCutoutType(const Napi::CallbackInfo& info);
  Napi::Value SetSpotColorForCutoutType(const Napi::CallbackInfo& info);
  // Shapes (block_shapes.cpp).
  Napi::Value CreateShape(const Napi::CallbackInfo& info);
  Napi::Value SupportsShape(const Napi::CallbackInfo& info);
  Napi::Value GetShape(const Napi::CallbackInfo& info);
  Napi::Value GetState(const Napi::CallbackInfo& info);
  // This and the next SubscribeTo methods stand among the shapes, but where a member is declared
  // has no effect on JavaScript: what the class offers, and in which order, comes from the method
  // table. An active subscription made here is kept in the same subscriptions map as the others,
  // so its channel lives until it is unsubscribed or the engine object lets go of its engine.
  Napi::Value SubscribeToBlockState(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToSettings(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToZoomLevel(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToActiveSceneChange(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToRoleChange(const Napi::CallbackInfo& info);
  Napi::Value SetState(const Napi::CallbackInfo& info);
  Napi::Value SetShape(const Napi::CallbackInfo& info);
  // Animation slots (block_animations.cpp).
  Napi::Value CreateAnimation(const Napi::CallbackInfo& info);
  Napi::Value SupportsAnimation(const Napi::CallbackInfo& info);
  Napi::Value GetInAnimation(const Napi::CallbackInfo& info);
  Napi::Value SetInAnimation(const Napi::CallbackInfo& info);
  Napi::Value GetOutAnimation(const Napi::CallbackInfo& info);
  Napi::Value SetOutAnimation(const Napi::CallbackInfo& info);
  Napi::Value GetLoopAnimation(const Napi::CallbackInfo& info);
  Napi::Value SetLoopAnimation(const Napi::CallbackInfo& info);
  // Properties by key (block_property_access.cpp) and key discovery
  // (block_property_queries.cpp).
  Napi::Value GetBool(const Napi::CallbackInfo& info);
  Napi::Value SetBool(const Napi::CallbackInfo& info);
  Napi::Value GetInt(const Napi::CallbackInfo& info);
  Napi::Value SetInt(const Napi::CallbackInfo& info);
  Napi::Value GetFloat(const Napi::CallbackInfo& info);
  Napi::Value SetFloat(const Napi::CallbackInfo& info);
  Napi::Value GetDouble(const Napi::CallbackInfo& info);
  Napi::Value SetDouble(const Napi::CallbackInfo& info);
  Napi::Value GetString(const Napi::CallbackInfo& info);
  Napi::Value SetString(const Napi::CallbackInfo& info);
  Napi::Value GetColor(const Napi::CallbackInfo& info);
  Napi::Value SetColor(const Napi::CallbackInfo& info);
  Napi::Value GetEnum(const Napi::CallbackInfo& info);
  Napi::Value SetEnum(const Napi::CallbackInfo& info);
  Napi::Value FindAllProperties(const Napi::CallbackInfo& info);
  Napi::Value GetPropertyType(const Napi::CallbackInfo& info);
  Napi::Value IsPropertyReadable(const Napi::CallbackInfo& info);
  Napi::Value IsPropertyWritable(const Napi::CallbackInfo& info);
  Napi::Value GetEnumValues(const Napi::CallbackInfo& info);
  // Scopes and the editing role (block_scopes.cpp).
  Napi::Value FindAllScopes(const Napi::CallbackInfo& info);
  Napi::Value GetGlobalScope(const Napi::CallbackInfo& info);
  Napi::Value SetGlobalScope(const Napi::CallbackInfo& info);
  Napi::Value IsScopeEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetScopeEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsAllowedByScope(const Napi::CallbackInfo& info);
  Napi::Value GetRole(const Napi::CallbackInfo& info);
  Napi::Value SetRole(const Napi::CallbackInfo& info);
  // Drop shadow (block_drop_shadow_methods.cpp).
  Napi::Value SupportsDropShadow(const Napi::CallbackInfo& info);
  Napi::Value IsDropShadowEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowEnabled(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowColor(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowColor(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowOffsetX(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowOffsetX(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowOffsetY(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowOffsetY(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowBlurRadiusX(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowBlurRadiusX(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowBlurRadiusY(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowBlurRadiusY(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowClip(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowClip(const Napi::CallbackInfo& info);
  // Blend mode by name and capability queries (block_capabilities.cpp).
  Napi::Value SupportsBlendMode(const Napi::CallbackInfo& info);
  Napi::Value GetBlendMode(const Napi::CallbackInfo& info);
  Napi::Value SetBlendMode(const Napi::CallbackInfo& info);
  Napi::Value SupportsFill(const Napi::CallbackInfo& info);
  Napi::Value SupportsStroke(const Napi::CallbackInfo& info);
  Napi::Value SupportsEffects(const Napi::CallbackInfo& info);
  Napi::Value SupportsBlur(const Napi::CallbackInfo& info);
  Napi::Value CreateEffect(const Napi::CallbackInfo& info);
  Napi::Value CreateBlur(const Napi::CallbackInfo& info);
  Napi::Value SupportsPlaybackTime(const Napi::CallbackInfo& info);
  Napi::Value IsPlaying(const Napi::CallbackInfo& info);
  Napi::Value SetPlaying(const Napi::CallbackInfo& info);
  Napi::Value GetPlaybackTime(const Napi::CallbackInfo& info);
  Napi::Value SetPlaybackTime(const Napi::CallbackInfo& info);
  Napi::Value IsVisibleAtCurrentPlaybackTime(const Napi::CallbackInfo& info);
  Napi::Value IsSoloPlaybackEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetSoloPlaybackEnabled(const Napi::CallbackInfo& info);
  Napi::Value SupportsOpacity(const Napi::CallbackInfo& info);
  Napi::Value SupportsBackgroundColor(const Napi::CallbackInfo& info);
  Napi::Value IsBackgroundColorEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetBackgroundColorEnabled(const Napi::CallbackInfo& info);
  // Colours as numbers, spot colours and gradient stops (block_color_accessors.cpp).
  Napi::Value GetBackgroundColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetBackgroundColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetFillColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetFillColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetDropShadowColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetDropShadowColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetColorSpotName(const Napi::CallbackInfo& info);
  Napi::Value GetColorSpotTint(const Napi::CallbackInfo& info);
  Napi::Value SetColorSpot(const Napi::CallbackInfo& info);
  Napi::Value GetSpotColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value GetGradientColorStops(const Napi::CallbackInfo& info);
  Napi::Value SetGradientColorStops(const Napi::CallbackInfo& info);
  // Source sets by key (block_source_sets.cpp).
  Napi::Value GetSourceSet(const Napi::CallbackInfo& info);
  Napi::Value SetSourceSet(const Napi::CallbackInfo& info);
  // Editing flags, placeholder flags and metadata (block_editing_flags.cpp).
  Napi::Value IsTransformLocked(const Napi::CallbackInfo& info);
  Napi::Value SetTransformLocked(const Napi::CallbackInfo& info);
  Napi::Value IsHighlightingEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetHighlightingEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsSelectionEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetSelectionEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsIncludedInExport(const Napi::CallbackInfo& info);
  Napi::Value SetIncludedInExport(const Napi::CallbackInfo& info);
  Napi::Value IsPlaceholderEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetPlaceholderEnabled(const Napi::CallbackInfo& info);
  Napi::Value SupportsPlaceholderBehavior(const Napi::CallbackInfo& info);
  Napi::Value IsPlaceholderBehaviorEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetPlaceholderBehaviorEnabled(const Napi::CallbackInfo& info);
  Napi::Value SupportsPlaceholderControls(const Napi::CallbackInfo& info);
  Napi::Value IsPlaceholderControlsOverlayEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetPlaceholderControlsOverlayEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsPlaceholderControlsButtonEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetPlaceholderControlsButtonEnabled(const Napi::CallbackInfo& info);
  Napi::Value HasMetadata(const Napi::CallbackInfo& info);
  Napi::Value GetMetadata(const Napi::CallbackInfo& info);
  Napi::Value SetMetadata(const Napi::CallbackInfo& info);
  Napi::Value RemoveMetadata(const Napi::CallbackInfo& info);
  Napi::Value FindAllMetadata(const Napi::CallbackInfo& info);
  // The camera: zoom, zoom to block, auto-fit, the mouse wheel, clamping
  // and the scene mode (camera.cpp).
  Napi::Value SetZoomLevel(const Napi::CallbackInfo& info);
  Napi::Value GetZoomLevel(const Napi::CallbackInfo& info);
  Napi::Value ZoomToBlock(const Napi::CallbackInfo& info);
  Napi::Value ImmediateZoomToBlock(const Napi::CallbackInfo& info);
  Napi::Value ZoomToBlockWithAnimation(const Napi::CallbackInfo& info);
  Napi::Value EnableZoomAutoFit(const Napi::CallbackInfo& info);
  Napi::Value DisableZoomAutoFit(const Napi::CallbackInfo& info);
  Napi::Value IsZoomAutoFitEnabled(const Napi::CallbackInfo& info);
  Napi::Value MouseWheel(const Napi::CallbackInfo& info);
  Napi::Value SetSceneMode(const Napi::CallbackInfo& info);
  Napi::Value FindNearestToViewPortCenterByType(const Napi::CallbackInfo& info);
  Napi::Value FindNearestToViewPortCenterByKind(const Napi::CallbackInfo& info);
  // Only the first letter differs between the two languages, so the underscore stays: JavaScript
  // calls unstable_enableCameraPositionClamping. The same holds for the other members that begin
  // with Unstable_.
  Napi::Value Unstable_enableCameraPositionClamping(const Napi::CallbackInfo& info);
  Napi::Value Unstable_disableCameraPositionClamping(const Napi::CallbackInfo& info);
  Napi::Value Unstable_enableCameraZoomClamping(const Napi::CallbackInfo& info);
  Napi::Value Unstable_disableCameraZoomClamping(const Napi::CallbackInfo& info);
  Napi::Value Unstable_isCameraPositionClampingEnabled(const Napi::CallbackInfo& info);
  Napi::Value Unstable_isCameraZoomClampingEnabled(const Napi::CallbackInfo& info);

  // Scene mode, layout and units by name (scene_units.cpp).
  Napi::Value GetSceneMode(const Napi::CallbackInfo& info);
  Napi::Value GetSceneLayout(const Napi::CallbackInfo& info);
  Napi::Value SetSceneLayout(const Napi::CallbackInfo& info);
  Napi::Value GetDesignUnit(const Napi::CallbackInfo& info);
  Napi::Value SetDesignUnit(const Napi::CallbackInfo& info);
  Napi::Value GetFontSizeUnit(const Napi::CallbackInfo& info);
  Napi::Value SetFontSizeUnit(const Napi::CallbackInfo& info);
  // Content fill mode, alignments and crop (block_crop.cpp).
  Napi::Value SupportsContentFillMode(const Napi::CallbackInfo& info);
  Napi::Value GetContentFillMode(const Napi::CallbackInfo& info);
  Napi::Value SetContentFillMode(const Napi::CallbackInfo& info);
  Napi::Value SetContentFillHorizontalAlignment(const Napi::CallbackInfo& info);
  Napi::Value GetContentFillHorizontalAlignment(const Napi::CallbackInfo& info);
  Napi::Value SetContentFillVerticalAlignment(const Napi::CallbackInfo& info);
  Napi::Value GetContentFillVerticalAlignment(const Napi::CallbackInfo& info);
  Napi::Value SupportsCrop(const Napi::CallbackInfo& info);
  Napi::Value ResetCrop(const Napi::CallbackInfo& info);
  Napi::Value AdjustCropToFillFrame(const Napi::CallbackInfo& info);
  Napi::Value GetCropRotation(const Napi::CallbackInfo& info);
  Napi::Value SetCropRotation(const Napi::CallbackInfo& info);
  Napi::Value GetCropScaleX(const Napi::CallbackInfo& info);
  Napi::Value SetCropScaleX(const Napi::CallbackInfo& info);
  Napi::Value GetCropScaleY(const Napi::CallbackInfo& info);
  Napi::Value SetCropScaleY(const Napi::CallbackInfo& info);
  Napi::Value GetCropScaleRatio(const Napi::CallbackInfo& info);
  Napi::Value SetCropScaleRatio(const Napi::CallbackInfo& info);
  Napi::Value GetCropTranslationX(const Napi::CallbackInfo& info);
  Napi::Value SetCropTranslationX(const Napi::CallbackInfo& info);
  Napi::Value GetCropTranslationY(const Napi::CallbackInfo& info);
  Napi::Value SetCropTranslationY(const Napi::CallbackInfo& info);
  Napi::Value IsCropAspectRatioLocked(const Napi::CallbackInfo& info);
  Napi::Value SetCropAspectRatioLocked(const Napi::CallbackInfo& info);
  Napi::Value FlipCropHorizontal(const Napi::CallbackInfo& info);
  Napi::Value FlipCropVertical(const Napi::CallbackInfo& info);
  // Second names of supportsContentFillMode and supportsCrop.
  Napi::Value HasContentFillMode(const Napi::CallbackInfo& info);
  // Has a member of its own, so the rule that leads from a JavaScript name to a member also works
  // for second names: hasCrop is HasCrop.
  Napi::Value HasCrop(const Napi::CallbackInfo& info);

  // Settings by key path and setting discovery (engine_binding_impl/settings.cpp).
  Napi::Value GetSettingBool(const Napi::CallbackInfo& info);
  // Of the engine's settings createEngine fills in only basePath, and only when its first argument
  // is a string; anything else in that place is passed over without an error. The other settings
  // begin with the defaults of QORSettings, so a host that wants different values sets them after
  // the engine has been created.
  Napi::Value SetSettingBool(const Napi::CallbackInfo& info);
  Napi::Value GetSettingInt(const Napi::CallbackInfo& info);
  Napi::Value SetSettingInt(const Napi::CallbackInfo& info);
  Napi::Value GetSettingFloat(const Napi::CallbackInfo& info);
  Napi::Value SetSettingFloat(const Napi::CallbackInfo& info);
  Napi::Value GetSettingString(const Napi::CallbackInfo& info);
  Napi::Value SetSettingString(const Napi::CallbackInfo& info);
  Napi::Value GetSettingColor(const Napi::CallbackInfo& info);
  Napi::Value SetSettingColor(const Napi::CallbackInfo& info);
  Napi::Value GetSettingEnum(const Napi::CallbackInfo& info);
  Napi::Value SetSettingEnum(const Napi::CallbackInfo& info);
  Napi::Value GetSettingColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value SetSettingColorRGBA(const Napi::CallbackInfo& info);
  Napi::Value FindAllSettings(const Napi::CallbackInfo& info);
  Napi::Value GetSettingType(const Napi::CallbackInfo& info);
  Napi::Value GetSettingEnumOptions(const Napi::CallbackInfo& info);
  // History handles and text variables (engine_binding_impl/history_variables.cpp).
  Napi::Value CreateHistory(const Napi::CallbackInfo& info);
  Napi::Value DestroyHistory(const Napi::CallbackInfo& info);
  // Undo and redo, switching histories, history and editor notifications
  // (engine_binding_impl/history.cpp).
  Napi::Value Undo(const Napi::CallbackInfo& info);
  Napi::Value Redo(const Napi::CallbackInfo& info);
  Napi::Value CanUndo(const Napi::CallbackInfo& info);
  Napi::Value CanRedo(const Napi::CallbackInfo& info);
  Napi::Value AddUndoStep(const Napi::CallbackInfo& info);
  Napi::Value RemoveUndoStep(const Napi::CallbackInfo& info);
  Napi::Value GetActiveHistory(const Napi::CallbackInfo& info);
  Napi::Value SetActiveHistory(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToHistoryWithKind(const Napi::CallbackInfo& info);
  // Each subscription has its own channel, even when two of them listen to the same thing, because
  // the map is keyed by the id that the engine returned and not by the kind of event or by the
  // function. Ending one therefore leaves the others alone.
  Napi::Value SubscribeToEditorState(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToSelectionChange(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToBlockClicked(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToCarouselPageChange(const Napi::CallbackInfo& info);
  // The editor's surroundings and the fixed-answer methods
  // (engine_binding_impl/editor_environment.cpp).
  Napi::Value SetSafeAreaInsets(const Napi::CallbackInfo& info);
  // The engine behind this object is created with AudioContextType::Offline, whichever render
  // device was chosen, so this method meets an engine with an offline audio context.
  Napi::Value StartAudioOutputDevice(const Napi::CallbackInfo& info);
  Napi::Value SetAppIsPaused(const Napi::CallbackInfo& info);
  Napi::Value GetSafeAreaInsets(const Napi::CallbackInfo& info);
  Napi::Value GetUsedMemory(const Napi::CallbackInfo& info);
  Napi::Value GetAvailableMemory(const Napi::CallbackInfo& info);
  Napi::Value GetMaxExportSize(const Napi::CallbackInfo& info);
  Napi::Value GetCursorType(const Napi::CallbackInfo& info);
  Napi::Value GetCursorRotation(const Napi::CallbackInfo& info);
  Napi::Value Unstable_isInteractionHappening(const Napi::CallbackInfo& info);
  Napi::Value SetContext(const Napi::CallbackInfo& info);
  Napi::Value GetLayout(const Napi::CallbackInfo& info);
  Napi::Value SetLayout(const Napi::CallbackInfo& info);
  Napi::Value GetInternalAPI(const Napi::CallbackInfo& info);
  // Movement constraints (engine_binding_impl/movement_constraints.cpp).
  Napi::Value SetMovementConstraint(const Napi::CallbackInfo& info);
  Napi::Value GetMovementConstraint(const Napi::CallbackInfo& info);
  Napi::Value RemoveMovementConstraint(const Napi::CallbackInfo& info);
  Napi::Value FindAllVariables(const Napi::CallbackInfo& info);
  Napi::Value RemoveVariable(const Napi::CallbackInfo& info);
  Napi::Value ReferencesAnyVariables(const Napi::CallbackInfo& info);
  // Asset sources (engine_binding_impl/asset_sources.cpp).
  Napi::Value AddLocalAssetSource(const Napi::CallbackInfo& info);
  // A source that goes away has to have its entry erased from assetSourceCallbacks, not set to
  // null: the release of the engine object calls release() through each entry of that map without
  // testing the pointer. The subscriptions map differs in this, since its entries are tested
  // there.
  Napi::Value RemoveAssetSource(const Napi::CallbackInfo& info);
  Napi::Value FindAllAssetSources(const Napi::CallbackInfo& info);
  // The functions of a host asset source outlast the call that brings them in. They are kept in
  // assetSourceCallbacks under the source id, at the latest until the engine object releases its
  // holdings, and by then the engine that could call them has been destroyed. The map has room for
  // one entry per id, so two sources with the same id cannot both have their functions kept there.
  Napi::Value AddAssetSource(const Napi::CallbackInfo& info);
  Napi::Value AddLocalAssetSourceFromJSONString(const Napi::CallbackInfo& info);
  Napi::Value AddLocalAssetSourceFromJSONURI(const Napi::CallbackInfo& info);
  Napi::Value AddAssetToSource(const Napi::CallbackInfo& info);
  Napi::Value RemoveAssetFromSource(const Napi::CallbackInfo& info);
  Napi::Value AssetSourceContentsChanged(const Napi::CallbackInfo& info);
  Napi::Value GetAssetSourceGroups(const Napi::CallbackInfo& info);
  Napi::Value GetAssetSourceLicense(const Napi::CallbackInfo& info);
  Napi::Value GetAssetSourceCredits(const Napi::CallbackInfo& info);
  Napi::Value GetAssetSourceSupportedMimeTypes(const Napi::CallbackInfo& info);
  // Queries, fetches and applying (engine_binding_impl/asset_source_queries.cpp).
  Napi::Value FindAssetSourceAssets(const Napi::CallbackInfo& info);
  Napi::Value FetchAssetSourceAsset(const Napi::CallbackInfo& info);
  Napi::Value ApplyAssetSourceAsset(const Napi::CallbackInfo& info);
  Napi::Value ApplyAssetSourceAssetToBlock(const Napi::CallbackInfo& info);
  Napi::Value ApplyAssetSourceProperty(const Napi::CallbackInfo& info);
  Napi::Value DefaultApplyAsset(const Napi::CallbackInfo& info);
  Napi::Value DefaultApplyAssetToBlock(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToAssetSourceAdded(const Napi::CallbackInfo& info);
  // News about sources is a matter of subscriptions, while the functions that answer for a source
  // are in assetSourceCallbacks. The two are let go separately: cancel() for the channels of the
  // first, then release() for the second.
  Napi::Value SubscribeToAssetSourceRemoved(const Napi::CallbackInfo& info);
  Napi::Value SubscribeToAssetSourceUpdated(const Napi::CallbackInfo& info);
  // URI resolvers, MIME types and colour spaces (engine_binding_impl/uri_resolvers.cpp).
  Napi::Value SetURIResolver(const Napi::CallbackInfo& info);
  // The host answers later, so two things outlast this call: the resolver's channel in
  // uriResolverAsync and the resolutions that are still waiting for an answer. At release they go
  // in that order, both after the engine. The waiting ones are dropped last so that they end as if
  // answered by the engine's end, at a time when no engine code is waiting on them. A synchronous
  // resolver needs none of this, because the engine holds it and it goes with the engine.
  Napi::Value SetURIResolverAsync(const Napi::CallbackInfo& info);
  Napi::Value GetAbsoluteURI(const Napi::CallbackInfo& info);
  Napi::Value DefaultURIResolver(const Napi::CallbackInfo& info);
  Napi::Value GetMimeType(const Napi::CallbackInfo& info);
  Napi::Value ConvertColorToColorSpace(const Napi::CallbackInfo& info);
  // The resources of the scene (engine_binding_impl/scene_resources.cpp).
  Napi::Value FindAllTransientResources(const Napi::CallbackInfo& info);
  Napi::Value FindAllMediaURIs(const Napi::CallbackInfo& info);
  Napi::Value RelocateResource(const Napi::CallbackInfo& info);
  Napi::Value GetResourceData(const Napi::CallbackInfo& info);
  Napi::Value SetNativePixelBuffer(const Napi::CallbackInfo& info);
  Napi::Value ForceLoadResources(const Napi::CallbackInfo& info);
  // Solid fill colour and stroke (engine_binding_impl/block_stroke.cpp).
  Napi::Value GetFillSolidColor(const Napi::CallbackInfo& info);
  Napi::Value SetFillSolidColor(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeColor(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeColor(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeWidth(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeWidth(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeStyle(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeStyle(const Napi::CallbackInfo& info);
  Napi::Value GetStrokePosition(const Napi::CallbackInfo& info);
  Napi::Value SetStrokePosition(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeCornerGeometry(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeCornerGeometry(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeCap(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeCap(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeStartCap(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeStartCap(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeEndCap(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeEndCap(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeDashStartCap(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeDashStartCap(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeDashEndCap(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeDashEndCap(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeDashArray(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeDashArray(const Napi::CallbackInfo& info);
  Napi::Value GetStrokeDashOffset(const Napi::CallbackInfo& info);
  Napi::Value SetStrokeDashOffset(const Napi::CallbackInfo& info);
  // Timing capabilities and the has/is predicates (engine_binding_impl/block_capability_predicates.cpp).
  Napi::Value SupportsDuration(const Napi::CallbackInfo& info);
  Napi::Value SupportsTimeOffset(const Napi::CallbackInfo& info);
  Napi::Value SupportsTrim(const Napi::CallbackInfo& info);
  Napi::Value SupportsPlaybackControl(const Napi::CallbackInfo& info);
  Napi::Value HasBackgroundColor(const Napi::CallbackInfo& info);
  Napi::Value HasBlendMode(const Napi::CallbackInfo& info);
  Napi::Value HasFillColor(const Napi::CallbackInfo& info);
  Napi::Value SetFillColorEnabled(const Napi::CallbackInfo& info);
  Napi::Value HasDropShadow(const Napi::CallbackInfo& info);
  Napi::Value HasDuration(const Napi::CallbackInfo& info);
  Napi::Value HasEffectEnabled(const Napi::CallbackInfo& info);
  Napi::Value HasOpacity(const Napi::CallbackInfo& info);
  Napi::Value HasPlaceholderBehavior(const Napi::CallbackInfo& info);
  Napi::Value HasPlaceholderControls(const Napi::CallbackInfo& info);
  Napi::Value HasPlaybackControl(const Napi::CallbackInfo& info);
  Napi::Value HasPlaybackTime(const Napi::CallbackInfo& info);
  Napi::Value HasShape(const Napi::CallbackInfo& info);
  Napi::Value HasTimeOffset(const Napi::CallbackInfo& info);
  Napi::Value HasTrim(const Napi::CallbackInfo& info);
  Napi::Value IsVisible(const Napi::CallbackInfo& info);
  Napi::Value IsClipped(const Napi::CallbackInfo& info);
  Napi::Value IsFillEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsFillColorEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsStrokeEnabled(const Napi::CallbackInfo& info);
  Napi::Value IsBlurEnabled(const Napi::CallbackInfo& info);
  // Frames, parent, sizing, line origin, effects and blurs (engine_binding_impl/block_frames_sizing.cpp).
  Napi::Value GetLastFrameX(const Napi::CallbackInfo& info);
  Napi::Value GetLastFrameY(const Napi::CallbackInfo& info);
  Napi::Value GetLastFrameWidth(const Napi::CallbackInfo& info);
  Napi::Value GetLastFrameHeight(const Napi::CallbackInfo& info);
  Napi::Value HasParent(const Napi::CallbackInfo& info);
  Napi::Value Scale(const Napi::CallbackInfo& info);
  Napi::Value FillParent(const Napi::CallbackInfo& info);
  Napi::Value ResizeContentAware(const Napi::CallbackInfo& info);
  Napi::Value IsLineOrigin(const Napi::CallbackInfo& info);
  Napi::Value IsEffectEnabled(const Napi::CallbackInfo& info);
  Napi::Value SetEffectEnabled(const Napi::CallbackInfo& info);
  // Pages (engine_binding_impl/block_hierarchy.cpp).
  Napi::Value GetPages(const Napi::CallbackInfo& info);
  // Spot colours (engine_binding_impl/spot_colors.cpp).
  Napi::Value FindAllSpotColors(const Napi::CallbackInfo& info);
  Napi::Value GetSpotColorRGB(const Napi::CallbackInfo& info);
  Napi::Value GetSpotColorCMYK(const Napi::CallbackInfo& info);
  Napi::Value SetSpotColorRGB(const Napi::CallbackInfo& info);
  Napi::Value SetSpotColorCMYK(const Napi::CallbackInfo& info);
  Napi::Value RemoveSpotColor(const Napi::CallbackInfo& info);
  // Retired text methods (engine_binding_impl/retired_text_methods.cpp).
  Napi::Value GetTextCharacters(const Napi::CallbackInfo& info);
  Napi::Value SetTextCharacters(const Napi::CallbackInfo& info);
  // Loading a file into a source set (engine_binding_impl/block_source_sets.cpp).
  Napi::Value AddImageFileURIToSourceSet(const Napi::CallbackInfo& info);
  Napi::Value AddVideoFileURIToSourceSet(const Napi::CallbackInfo& info);
  // Page duration source (engine_binding_impl/page_duration_source.cpp).
  Napi::Value SupportsPageDurationSource(const Napi::CallbackInfo& info);
  Napi::Value SetPageDurationSource(const Napi::CallbackInfo& info);
  Napi::Value RemovePageDurationSource(const Napi::CallbackInfo& info);
  Napi::Value IsPageDurationSource(const Napi::CallbackInfo& info);

  // Ranges of a text block's text (text_ranges.cpp).
  Napi::Value ReplaceText(const Napi::CallbackInfo& info);
  Napi::Value RemoveText(const Napi::CallbackInfo& info);
  Napi::Value SetTextColor(const Napi::CallbackInfo& info);
  Napi::Value GetTextColors(const Napi::CallbackInfo& info);
  Napi::Value SetTextCase(const Napi::CallbackInfo& info);
  Napi::Value GetTextCases(const Napi::CallbackInfo& info);
  Napi::Value SetTextKerning(const Napi::CallbackInfo& info);
  Napi::Value GetTextKernings(const Napi::CallbackInfo& info);

  // Font sizes, weights, slants, typefaces and the bold and italic toggles
  // of a text block's text (text_fonts.cpp).
  Napi::Value GetTextFontSizes(const Napi::CallbackInfo& info);
  Napi::Value SetTextFontSize(const Napi::CallbackInfo& info);
  Napi::Value GetTextFontStyles(const Napi::CallbackInfo& info);
  Napi::Value SetTextFontStyle(const Napi::CallbackInfo& info);
  Napi::Value GetTextFontWeights(const Napi::CallbackInfo& info);
  Napi::Value SetTextFontWeight(const Napi::CallbackInfo& info);
  Napi::Value CanToggleBoldFont(const Napi::CallbackInfo& info);
  Napi::Value ToggleBoldFont(const Napi::CallbackInfo& info);
  Napi::Value CanToggleItalicFont(const Napi::CallbackInfo& info);
  Napi::Value ToggleItalicFont(const Napi::CallbackInfo& info);
  Napi::Value GetTypefaces(const Napi::CallbackInfo& info);
  Napi::Value SetTypeface(const Napi::CallbackInfo& info);
  Napi::Value GetTypeface(const Napi::CallbackInfo& info);
  Napi::Value SetFont(const Napi::CallbackInfo& info);

  // Paragraph formatting and decorations (text_paragraphs.cpp).
  Napi::Value GetTextHorizontalAlignment(const Napi::CallbackInfo& info);
  Napi::Value SetTextHorizontalAlignment(const Napi::CallbackInfo& info);
  Napi::Value GetTextEffectiveHorizontalAlignment(const Napi::CallbackInfo& info);
  Napi::Value GetTextDecorations(const Napi::CallbackInfo& info);
  Napi::Value SetTextDecoration(const Napi::CallbackInfo& info);
  Napi::Value ToggleTextDecorationUnderline(const Napi::CallbackInfo& info);
  Napi::Value ToggleTextDecorationStrikethrough(const Napi::CallbackInfo& info);
  Napi::Value ToggleTextDecorationOverline(const Napi::CallbackInfo& info);
  Napi::Value GetTextListStyle(const Napi::CallbackInfo& info);
  Napi::Value SetTextListStyle(const Napi::CallbackInfo& info);
  Napi::Value GetTextListLevel(const Napi::CallbackInfo& info);
  Napi::Value SetTextListLevel(const Napi::CallbackInfo& info);
  Napi::Value GetTextLineHeight(const Napi::CallbackInfo& info);
  Napi::Value SetTextLineHeight(const Napi::CallbackInfo& info);
  Napi::Value GetTextParagraphIndices(const Napi::CallbackInfo& info);

  // Laid-out lines, the composition query, font metrics and text variable
  // values (text_lines.cpp).
  Napi::Value GetTextVisibleLineCount(const Napi::CallbackInfo& info);
  Napi::Value GetTextVisibleLineContent(const Napi::CallbackInfo& info);
  Napi::Value GetTextVisibleLineGlobalBoundingBoxXYWH(const Napi::CallbackInfo& info);
  Napi::Value Unstable_isTextCursorInCompositionRange(const Napi::CallbackInfo& info);
  Napi::Value GetFontMetrics(const Napi::CallbackInfo& info);
  Napi::Value GetVariableString(const Napi::CallbackInfo& info);
  Napi::Value SetVariableString(const Napi::CallbackInfo& info);

  // Durations, time offsets, media playback settings and the edit mode (timeline.cpp).
  Napi::Value GetDuration(const Napi::CallbackInfo& info);
  Napi::Value SetDuration(const Napi::CallbackInfo& info);
  Napi::Value GetTimeOffset(const Napi::CallbackInfo& info);
  Napi::Value SetTimeOffset(const Napi::CallbackInfo& info);
  Napi::Value GetTotalSceneDuration(const Napi::CallbackInfo& info);
  Napi::Value IsLooping(const Napi::CallbackInfo& info);
  Napi::Value SetLooping(const Napi::CallbackInfo& info);
  Napi::Value IsMuted(const Napi::CallbackInfo& info);
  Napi::Value SetMuted(const Napi::CallbackInfo& info);
  Napi::Value IsForceMuted(const Napi::CallbackInfo& info);
  Napi::Value GetVolume(const Napi::CallbackInfo& info);
  Napi::Value SetVolume(const Napi::CallbackInfo& info);
  Napi::Value GetPlaybackSpeed(const Napi::CallbackInfo& info);
  Napi::Value SetPlaybackSpeed(const Napi::CallbackInfo& info);
  Napi::Value GetTrimOffset(const Napi::CallbackInfo& info);
  Napi::Value SetTrimOffset(const Napi::CallbackInfo& info);
  Napi::Value GetTrimLength(const Napi::CallbackInfo& info);
  Napi::Value SetTrimLength(const Napi::CallbackInfo& info);
  Napi::Value GetAVResourceTotalDuration(const Napi::CallbackInfo& info);
  Napi::Value GetVideoWidth(const Napi::CallbackInfo& info);
  Napi::Value GetVideoHeight(const Napi::CallbackInfo& info);
  Napi::Value GetAudioTrackCountFromVideo(const Napi::CallbackInfo& info);
  Napi::Value GetAudioInfoFromVideo(const Napi::CallbackInfo& info);
  Napi::Value ForceLoadAVResource(const Napi::CallbackInfo& info);
  Napi::Value Unstable_isAVResourceLoaded(const Napi::CallbackInfo& info);
  Napi::Value Split(const Napi::CallbackInfo& info);
  Napi::Value CreateAudioFromVideo(const Napi::CallbackInfo& info);
  Napi::Value CreateAudiosFromVideo(const Napi::CallbackInfo& info);
  Napi::Value CreateCaptionsFromURI(const Napi::CallbackInfo& info);
  Napi::Value GetEditMode(const Napi::CallbackInfo& info);
  Napi::Value SetEditMode(const Napi::CallbackInfo& info);

  // Text along a path (text_on_path.cpp).
  Napi::Value SetTextOnPath(const Napi::CallbackInfo& info);
  Napi::Value GetTextOnPath(const Napi::CallbackInfo& info);
  Napi::Value SetTextOnPathOffset(const Napi::CallbackInfo& info);
  Napi::Value GetTextOnPathOffset(const Napi::CallbackInfo& info);
  Napi::Value SetTextOnPathFlipped(const Napi::CallbackInfo& info);
  Napi::Value GetTextOnPathFlipped(const Napi::CallbackInfo& info);

  // The text cursor of the text edit mode and character ink boxes
  // (text_cursor.cpp).
  Napi::Value GetTextCursorRange(const Napi::CallbackInfo& info);
  Napi::Value SetTextCursorRange(const Napi::CallbackInfo& info);
  Napi::Value GetTextCursorPositionInScreenSpaceX(const Napi::CallbackInfo& info);
  Napi::Value GetTextCursorPositionInScreenSpaceY(const Napi::CallbackInfo& info);
  Napi::Value GetTextCharacterInkBoxes(const Napi::CallbackInfo& info);
  Napi::Value Unstable_getCursorPosition(const Napi::CallbackInfo& info);
  Napi::Value Unstable_getCompositionRange(const Napi::CallbackInfo& info);

  // Usage tracking and the P3 capability (tracking.cpp, working_color_space_support.cpp).
  Napi::Value StartTracking(const Napi::CallbackInfo& info);
  Napi::Value GetTrackingMetadata(const Napi::CallbackInfo& info);
  Napi::Value SetTrackingMetadata(const Napi::CallbackInfo& info);
  Napi::Value OverrideTrackingEndpoint(const Napi::CallbackInfo& info);
  // A further method needs three changes that belong together: a declaration of the same form in
  // this class, a row in method_table.inc, and the count in the static_assert of
  // engine_binding.cpp raised, for example from 576 to 577. The count covers rows, including those
  // whose member is nullptr. Init skips such a row, so the build succeeds but the JavaScript class
  // has no method of that name, and a call fails in JavaScript before it reaches this code.
  Napi::Value SupportsP3(const Napi::CallbackInfo& info);
  // ---- end of block methods ----

 private:
  // A friend because it writes the private engine field after the constructor has run. The engine
  // is created first and held in a local unique_ptr, so if making the instance throws, the engine
  // is destroyed on the way out. The device decides the attempts: left out, undefined, null or
  // "auto" tries OffscreenEGL and, if that fails, OffscreenCPU; "cpu" goes straight to
  // OffscreenCPU; "gpu" tries OffscreenEGL alone and throws an error that carries the engine's
  // error id as its code.
  friend Napi::Value CreateEngine(const Napi::CallbackInfo& info);

  // What the class calls for every method: the member of the method's row of
  // the method table (the call's data), run through callMethod.
  Napi::Value Invoke(const Napi::CallbackInfo& info);

  // From now on every method throws "Engine has been disposed". Cancels
  // every subscription in the engine, destroys the engine, then releases
  // the thread-safe functions the engine object holds: at once, or, when
  // this is called from JavaScript that engine code called, once that
  // engine code has returned (engine_life.h). Safe to call twice.
  void releaseEngine();

  // Null until CreateEngine attaches the engine, and null again once releaseEngine has moved it
  // out; a moved-from unique_ptr is guaranteed to be null, which engineOrThrow and Update rely on.
  // C++ destroys members in reverse order of declaration, so left to itself this object would drop
  // its channels and callbacks before the engine that calls them. That is why the destructor goes
  // through releaseEngine, where EngineHoldings sets the order. Do not keep the reference from
  // engineOrThrow across calls: a dispose in between ends it.
  std::unique_ptr<qor::QOR> engine;
  // Whether the engine still exists and which calls run in it; answers of
  // host functions that come after it went reach nothing.
  std::shared_ptr<EngineLife> life = std::make_shared<EngineLife>();
  // The functions of each host asset source, by source id.
  std::map<std::string, std::shared_ptr<AssetSourceCallbacks>> assetSourceCallbacks;
  // The host's asynchronous URI resolver, called through its thread-safe
  // function (the engine holds the synchronous one).
  std::shared_ptr<JsChannel> uriResolverAsync;
  // The resolutions that resolver has not answered yet, dropped once the
  // engine is destroyed.
  std::shared_ptr<UnansweredResolutions> unansweredResolutions = std::make_shared<UnansweredResolutions>();
  // One entry per active subscription, keyed by the id the engine returned.
  std::map<std::uint32_t, std::shared_ptr<JsChannel>> subscriptions;
  // The callbacks of thumbnail sequences by request handle, so that a
  // cancelled one is not answered when the engine is disposed; entries of
  // ended sequences go with the next request.
  std::map<std::uint32_t, std::weak_ptr<CallbackCall>> sequences;
  // Stores the callback under its request handle as a weak pointer, so being noted here does not
  // keep it alive and the caller remains its owner. Because weak entries do not vanish by
  // themselves when a sequence ends, they have to be cleared as new requests come in, or the map
  // would grow by one entry with each request. releaseEngine does not take this map along: it owns
  // nothing that must be released, and it goes with the engine object.
  void noteSequence(std::uint32_t request, const std::shared_ptr<CallbackCall>& callback);
};

// The native function behind the export "createEngine".
Napi::Value CreateEngine(const Napi::CallbackInfo& info);

}  // namespace dravik_native
