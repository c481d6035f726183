// Scene creation, scene and block loading and templates.
#include <memory>
#include <optional>
#include <utility>

#include "api/qor.h"
#include "api/scenes/qor_documents.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_impl.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/content_aware_resize.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/scene_serialization_actions.h"

namespace qor {

namespace {

using SceneCallback = std::function<void(QORResult<unsigned int>)>;
using BlocksCallback = std::function<void(QORResult<std::vector<Block>>)>;

// The question is asked of the whole registry and not of one scene, so a load that has nothing to
// do with the loaded scene also holds its callback back.
bool resourceLoadsRunning(core::ServiceRegistry& services) {
  return services.get<resource::ResourceRegistry>().hasPendingLoads();
}

// Calls the callback with the result at once, or, while resource loads are
// running, from a command that polls once per update until none is.
void pollForResourceLoadCompletion(core::ServiceRegistry* services, QORResult<unsigned int> result,
                                   SceneCallback callback) {
  // With nothing pending the callback runs before this function returns. Callers must therefore be
  // ready for both an immediate and a later answer.
  if (!resourceLoadsRunning(*services)) {
    callback(std::move(result));
    return;
  }
  auto poll = std::make_shared<std::function<void()>>();
  // The function holds itself only weakly; each queued command holds it.
  std::weak_ptr<std::function<void()>> self = poll;
  *poll = [services, result = std::move(result), callback = std::move(callback), self]() {
    // Each run either queues one further run or answers, never both. If loads are pending in the
    // first two runs and gone in the third, the callback is called once, in the third.
    if (resourceLoadsRunning(*services)) {
      // The lock succeeds while the command making this call still holds the function. The last
      // run queues nothing, so the function and the callback it owns are released along with that
      // command.
      if (auto again = self.lock()) {
        services->get<commands::CommandQueue>().defer(commands::ExecuteFunction{[again] { (*again)(); }},
                                                      services->get<entities::MainEntitiesService>());
      }
      // What has loaded so far is laid out by the pass of this frame.
      return;
    }
    // The lambda is not mutable, so its captures are const and the result is copied here. It is
    // the result from before the wait; a resource that failed to load in the meantime does not
    // change it.
    callback(result);
  };
  // The first run is queued and not called directly, since loads were found running a moment ago.
  services->get<commands::CommandQueue>().defer(commands::ExecuteFunction{[poll] { (*poll)(); }},
                                                services->get<entities::MainEntitiesService>());
}

// Scenes made through createScene start from these values and differ only in their layout: a pixel
// design unit at scale 1, 300 dpi and font sizes in points. Fields that matter are set explicitly,
// so changed defaults in SceneProps would not alter them.
designblocks::SceneProps initialSceneProps(types::SceneLayout layout) {
  designblocks::SceneProps props;
  props.designUnit = types::DesignUnit::Pixel;
  props.fontSizeUnit = types::FontUnit::Point;
  props.dpi = 300.0f;
  props.pixelScaleFactor = 1.0f;
  props.pageFormatId = "";
  props.pageDimensions = types::Size2{1.0f, 1.0f};
  props.aspectRatioLock = true;
  props.externalImageAssets.clear();
  props.layout = layout;
  props.mode.reset();
  return props;
}

}  // namespace

namespace documents {

// The common tail of the scene loads.
void reportLoadedScene(core::ServiceRegistry& services, Result<ecs::Entity> loaded,
                       const std::function<void(QORResult<unsigned int>)>& callback, bool waitForResources) {
  // The loaded scene is answered laid out; only the pass's refusal is read here.
  auto fresh = entities::bringSceneUpToDate(services, true);
  // The test comes after the systems update on purpose: the scene is brought up to date even when
  // nobody waits for the answer.
  if (!callback) return;
  // A failed load is reported ahead of a failed update, so when both went wrong the host learns
  // about the load.
  if (!loaded.hasValue()) {
    callback(loaded.error());
    return;
  }
  if (!fresh.hasValue()) {
    callback(fresh.error());
    return;
  }
  const auto scene = static_cast<unsigned int>(loaded.value());
  if (waitForResources) {
    // The poll takes its own copy of the callback, because the reference held here may be gone
    // once the queued command runs. The empty callback was ruled out above, and the poll does not
    // test for it again.
    pollForResourceLoadCompletion(&services, QORResult<unsigned int>(scene), callback);
    return;
  }
  callback(scene);
}

void reportLoadedBlocks(Result<std::vector<ecs::Entity>> loaded,
                        const std::function<void(QORResult<std::vector<Block>>)>& callback) {
  if (!callback) return;
  if (!loaded.hasValue()) {
    callback(loaded.error());
    return;
  }
  // The engine's entities are converted to block ids in one go. An empty list is a success and
  // reaches the host as an empty list.
  callback(toBlocks(loaded.value()));
}

}  // namespace documents

using documents::reportLoadedBlocks;
using documents::reportLoadedScene;
using documents::uriOrAnswer;

// --- creation -----------------------------------------------------------------

QORResult<Block> QORScenesApi::createScene(types::SceneLayout layout) {
  // The scene is made and answered within the call, without the callback or the systems update
  // that the loads use.
  auto scene = scene::SceneActions::createScene(servicesOf(facade()), initialSceneProps(layout), false, 0.0f);
  if (!scene.hasValue()) return scene.error();
  return static_cast<Block>(scene.value());
}

// The same as createScene with the Free layout; no property marks the scene as a video scene here.
QORResult<Block> QORScenesApi::createVideoScene() { return createScene(types::SceneLayout::Free); }

// --- scene loading ------------------------------------------------------------

void QORScenesApi::loadSceneFromString(std::string content, std::function<void(QORResult<unsigned int>)> callback,
                                       bool applyDocumentSettings, bool waitForResources) {
  auto& services = servicesOf(facade());
  // The content parameter is this function's own string, so whatever the in-place load does to the
  // text stays invisible to the caller.
  auto loaded = scene::SceneSerializationActions::loadSceneInPlace(services, content, applyDocumentSettings);
  // Without waitForResources the callback has run by the time this returns. With it, pending loads
  // move the answer to a later update.
  reportLoadedScene(services, std::move(loaded), callback, waitForResources);
}

void QORScenesApi::loadSceneFromString(const types::TextChunks& content,
                                       std::function<void(QORResult<unsigned int>)> callback,
                                       bool applyDocumentSettings, bool waitForResources) {
  auto& services = servicesOf(facade());
  // Differs from the overload above only in how the text is read: the chunks are passed by
  // reference to a loader of their own. The report is the same.
  auto loaded = scene::SceneSerializationActions::loadSceneFromHostText(services, content, applyDocumentSettings);
  reportLoadedScene(services, std::move(loaded), callback, waitForResources);
}

void QORScenesApi::loadSceneFromURL(const std::string& url, std::function<void(QORResult<unsigned int>)> callback,
                                    bool applyDocumentSettings, bool waitForResources) {
  // Must run before the callback is moved into the completion below, since a bad URL is answered
  // through it straight away.
  auto uri = uriOrAnswer(url, callback);
  if (!uri) return;
  core::ServiceRegistry* services = &servicesOf(facade());
  scene::SceneSerializationActions::loadSceneFromURL(
      *services, *uri,
      [services, callback = std::move(callback), waitForResources](Result<ecs::Entity> loaded) {
        reportLoadedScene(*services, std::move(loaded), callback, waitForResources);
      },
      applyDocumentSettings);
}

// --- block loading ------------------------------------------------------------

void QORScenesApi::loadBlocksFromString(const std::string& content,
                                        std::function<void(QORResult<std::vector<Block>>)> callback) {
  reportLoadedBlocks(
      scene::SceneSerializationActions::loadBlocksFromString(servicesOf(facade()), content, std::nullopt), callback);
}

void QORScenesApi::loadBlocksFromURL(const std::string& url,
                                     std::function<void(QORResult<std::vector<Block>>)> callback) {
  auto uri = uriOrAnswer(url, callback);
  if (!uri) return;
  // A text can be accepted as a URI and still have no scheme, as with a relative path like
  // blocks/list.json. Such a path is refused here, before any request is made.
  if (uri->getScheme().empty()) {
    // Unlike uriOrAnswer, which tests the callback itself, this answer needs its own test for an
    // empty one.
    if (callback) callback(makeError(ErrorId::ENCODE_RELATIVE_URLS_NOT_SUPPORTED));
    return;
  }
  scene::SceneSerializationActions::loadBlocksFromURL(
      servicesOf(facade()), *uri, [callback = std::move(callback)](Result<std::vector<ecs::Entity>> loaded) {
        reportLoadedBlocks(std::move(loaded), callback);
      });
}

// --- templates ----------------------------------------------------------------

void applyTemplate(QOR& qor, SceneLoadingWrapper loader, std::function<void(QORResult<void>)> callback) {
  // Wraps the callback so that the exits below need no test for an empty one. It holds a copy,
  // since it is used both before the load and inside the continuation.
  auto report = [callback](QORResult<void> result) {
    if (callback) callback(std::move(result));
  };
  core::ServiceRegistry* services = &servicesOf(qor);
  auto& entities = services->get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  // Three cases count as having no scene: no root was found, the root's id is no longer valid, or
  // it lacks the SceneProps that are about to be read.
  if (root == ecs::nullEntity || !entities.registry.valid(root) ||
      !entities.registry.allOf<designblocks::SceneProps>(root)) {
    report(makeError(ErrorId::SCENE_MUST_EXIST_FOR_TEMPLATE));
    return;
  }
  // Copied by value before the loader runs, because the load may change or remove the component in
  // the registry. The values are put back on the template's scene at the end.
  const designblocks::SceneProps remembered = entities.registry.get<designblocks::SceneProps>(root);
  // The page size the template takes is the one the scene's document
  // records, so that a scene the host built and sized takes it as one
  // loaded from its document does; where it records none, the template's
  // pages keep their own.
  const std::optional<types::Size2> pageSize = scene::recordedPageDimensions(entities, root);
  // The continuation may run inside the loader, as for a string, or later, as for a URL. It
  // therefore captures copies and the services pointer, and no reference to a local.
  loader([services, remembered, pageSize, report](Result<ecs::Entity> loaded) {
    if (!loaded.hasValue()) {
      report(loaded.error());
      return;
    }
    auto& sceneEntities = services->get<entities::SceneEntitiesService>();
    const ecs::Entity templateScene = loaded.value();
    // The conversion has to precede both steps below. The resize takes a size recorded by the old
    // scene, and the final assignment sets the old design unit; without converting first, the unit
    // would change while the template's measures stayed as they were.
    auto converted = scene::SceneActions::convertToDesignUnit(*services, remembered.designUnit);
    if (!converted.hasValue()) {
      report(converted.error());
      return;
    }
    if (pageSize) {
      const std::vector<ecs::Entity> pages = scene::getAllPages(sceneEntities);
      // The resize brings the converted scene up to date before it measures.
      auto resized = operations::resizeWithContent(*services, sceneEntities, pages, pageSize->width, pageSize->height);
      // The resize can fail in two ways, with an error or with a plain false. Only the first
      // carries a reason, so the second gets EDITOR_PAGES_NOT_RESIZED. Either way the SceneProps
      // below are left untouched.
      if (!resized.hasValue() || !resized.value()) {
        report(resized.hasValue() ? makeError(ErrorId::EDITOR_PAGES_NOT_RESIZED) : resized.error());
        return;
      }
    }
    auto& registry = sceneEntities.registry;
    // If the loaded scene is gone or has no SceneProps, there is nothing to restore; the step is
    // skipped and success is still reported.
    if (registry.valid(templateScene) && registry.allOf<designblocks::SceneProps>(templateScene)) {
      registry.patch<designblocks::SceneProps>(templateScene, [&](designblocks::SceneProps& props) {
        // The template's image assets, layout and page size are set aside first, because assigning
        // the remembered properties overwrites the whole component.
        auto imageAssets = std::move(props.externalImageAssets);
        const auto templateLayout = props.layout;
        const auto templatePageSize = props.pageDimensions;
        // Everything not set aside comes from the old scene: with 150 dpi before and 300 dpi in
        // the template, the scene ends at 150.
        props = remembered;
        props.externalImageAssets = std::move(imageAssets);
        props.layout = templateLayout;
        // Keeps the recorded size in step with the pages. If the old document recorded 1080 by
        // 1920, the pages were resized to that and it is stored here; if it recorded none, a
        // template of 800 by 600 keeps its own size.
        props.pageDimensions = pageSize.value_or(templatePageSize);
      });
    }
    report(QORResult<void>());
  });
}

void QORScenesApi::applyTemplateFromString(const std::string& content, std::function<void(QORResult<void>)> callback) {
  core::ServiceRegistry* services = &servicesOf(facade());
  applyTemplate(
      facade(),
      // Called before applyTemplate returns: the text is read where it is.
      [services, &content](std::function<void(Result<ecs::Entity>)> continuation) {
        // A text that cannot be loaded takes the same way as a loaded scene: the continuation gets
        // the error and reports it.
        continuation(scene::SceneSerializationActions::loadSceneFromString(*services, content, std::nullopt, false));
      },
      std::move(callback));
}

void QORScenesApi::applyTemplateFromURL(const std::string& url, std::function<void(QORResult<void>)> callback) {
  // The same helper serves here although this callback takes a QORResult<void>, because it is a
  // template and passes only an error to the callback.
  auto uri = uriOrAnswer(url, callback);
  if (!uri) return;
  core::ServiceRegistry* services = &servicesOf(facade());
  // The loader holds its own copy of the parsed URI and so does not refer to the local one. The
  // check for an existing scene is made in applyTemplate, so without a scene the URL is never
  // requested.
  applyTemplate(
      facade(),
      [services, parsed = *uri](std::function<void(Result<ecs::Entity>)> continuation) {
        // The final false stands where loadSceneFromURL above passes applyDocumentSettings, so a
        // template's document settings are not applied.
        scene::SceneSerializationActions::loadSceneFromURL(*services, parsed, std::move(continuation), false);
      },
      std::move(callback));
}

}  // namespace qor
