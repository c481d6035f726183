/*
 * Builds the main module's services one after another and hands each to the engine's service
 * registry, which owns it from then on. Two small templates do the adding: one takes a finished
 * object and the type it is to be found under, the other also constructs the object and uses its
 * own class as that type. The order of the calls is part of the behaviour, because some
 * constructors take services added a few lines earlier. Those services are held as local
 * references and passed on, so a line that uses one cannot move above the line that makes it.
 */
#include "engine/mainmodule/qorin_module_services.h"

#include <memory>
#include <utility>

#include "engine/archives/archival_service.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/compute/image_encode_service.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/editor/platform/platform_services.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/entities/system_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/events/event_subscription_service.h"
#include "engine/export/audio_encode_service.h"
#include "engine/export/thumbnail_generator_service.h"
#include "engine/export/video_encode_service.h"
#include "engine/export/video_transcode_service.h"
#include "engine/hittest/hit_test_data_changes.h"
#include "engine/hittest/hit_test_math_service.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/events/event_subscription_service.h"
#include "engine/logger/logger_service.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_demuxing_service.h"
#include "engine/media/video_load_service.h"
#include "engine/media/video_thumbnail_cache.h"
#include "engine/platform/platform_service.h"
#include "engine/render/gizmo_renderer.h"
#include "engine/resources/background_image_decodes.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/shader_library_service.h"
#include "engine/resources/typeface_cache.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/resources/video_cache.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/storage/storage_service.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_service.h"
#include "engine/tracking/tracking_service.h"

namespace qor::mainmodule {
namespace {

// Adds the service under the type its getType names and hands back the
// registered service, looked up again under that type.
template <typename Key, typename S>
Key& addService(core::ServiceRegistry& services, std::unique_ptr<S> service) {
  // The move empties the local pointer, so the reference handed back has to come from the
  // registry.
  services.add(std::move(service));
  return services.get<Key>();
}

// For services found by their own class: S is both the key and the class that is built. The
// arguments are forwarded, so a service passed by reference, such as logger, reaches the
// constructor as that same object. A service that is found by an interface goes through addService
// instead, with the interface written out as Key.
template <typename S, typename... Args>
S& addOwn(core::ServiceRegistry& services, Args&&... args) {
  return addService<S>(services, std::make_unique<S>(std::forward<Args>(args)...));
}

}  // namespace

// The platform reference, IPlatformService and EngineCleanupService are looked up here but not
// created here, so the caller has to register them beforehand.
void registerServices(core::ServiceRegistry& services) {
  // Comes early because the fetch service takes the logger. The key is the interface, so lookups
  // such as the one in ResourceFontSource::usable need not know the concrete logger.
  auto& logger = addService<logger::ILoggerService>(services, std::make_unique<logger::ConsoleLoggerService>());
  // Both entity services are kept as locals: the event subscriptions take the two of them, the
  // background image decodes take the scene one.
  auto& mainEntities = addOwn<entities::MainEntitiesService>(services);
  auto& sceneEntities = addOwn<entities::SceneEntitiesService>(services);
  // The fetch service is one engine's own: the engine must have named
  // itself (its platform reference) before its services are built.
  services.get<platform::PlatformReferenceService>();
  // The reference is kept for the tracking service, which is built much later.
  auto& fetch = addOwn<fetch::FetchAsyncService>(services, logger, fetch::engineFetchLimits());
  auto& storage = addOwn<storage::StorageService>(services);
  addOwn<entities::SystemService>(services);
  addOwn<commands::CommandQueue>(services);
  addOwn<events::EventSubscriptionService>(services, mainEntities, sceneEntities);
  addOwn<events::EventDispatcherService>(services);
  addOwn<editor::PlatformTextEditingService>(services);
  addOwn<scene::CutoutSpotColorRegistry>(services);
  addOwn<scene::GizmoRenderer>(services);
  addOwn<scene::SpotColorRegistry>(services);
  addOwn<compute::ShaderLibrary>(services);
  addOwn<compute::ImageCache>(services);
  addOwn<compute::BackgroundImageDecodes>(services, sceneEntities);
  addOwn<compute::VideoCache>(services);
  addOwn<compute::VideoThumbnailCache>(services);
  addOwn<compute::SkTypefaceCache>(services);
  addOwn<platform::PlatformResourceLoaderService>(services);
  addOwn<codec::CodecService>(services);
  // The chained call acts on the object the registry holds, since addOwn returns the registered
  // service. The entity services are already in the registry at this point; keep this line below
  // them.
  addOwn<encode::AudioEncodeService>(services).watchSceneReplacements(services);
  addOwn<encode::ImageEncodeService>(services);
  addOwn<encode::VideoEncodeService>(services).watchSceneReplacements(services);
  addOwn<compute::VideoDemuxingService>(services);
  addOwn<compute::VideoLoadService>(services);
  addOwn<transcode::VideoTranscodeService>(services);
  addOwn<media::ThumbnailGeneratorService>(services);
  // An engine that brought its own command registry keeps it.
  commands::CommandRegistry::create(services);
  addOwn<scene::archival::ArchivalService>(services).watchSceneReplacements(services);
  addService<hittest::IHitTestMathService>(services, std::make_unique<hittest::HitTestMathService>());
  addOwn<hittest::HitTestDataChanges>(services);
  addOwn<hittest::PendingHitTestData>(services);
  addOwn<templates::TemplateStringsService>(services);
  // Joins a service the caller brought with two that were built above, so it must stay after both
  // fetch and storage.
  addOwn<tracking::TrackingService>(services, services.get<platform::IPlatformService>(), fetch, storage);
  addOwn<text::TextShapeCacheService>(services, services.get<core::EngineCleanupService>());
  addOwn<uriresolver::URIResolverService>(services);
  addOwn<editor::PlatformInputService>(services);
  addOwn<transitions::UpdateTimeService>(services);
  addOwn<designblocks::DesignBlocksRegistry>(services);
}

}  // namespace qor::mainmodule
