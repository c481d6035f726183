// The host's pause switch: the engine state and the audio service record
// it, and pausing releases the playback state of every block.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/audio_playback_record.h"
#include "engine/model/designblocks/video_playback.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/runtime/tests/engine_test_support.h"

namespace qor {
namespace {

using testing::EngineHarness;

// Runs the same pause and resume sequence with and without an audio context, because the engine
// state and the playback components have to follow the switch even when there is no sound output.
TEST(AppPause, EngineStateAndAudioServiceFollowTheSwitch) {
  for (const bool withAudio : {true, false}) {
    SCOPED_TRACE(withAudio ? "with audio" : "without audio");
    EngineHarness harness(std::make_shared<compute::DummyComputeContext>(),
                          withAudio ? std::make_shared<audio::AudioContext>() : nullptr);
    auto& services = harness.services();
    auto& main = services.get<entities::MainEntitiesService>().registry;
    // The counter is declared before the connection that captures it by reference, so it outlives
    // the listener.
    int updates = 0;
    ecs::ScopedConnection listening =
        main.onUpdate<EngineState>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
    auto& scene = services.get<entities::SceneEntitiesService>().registry;
    const ecs::Entity block = scene.create();
    scene.emplace<designblocks::AudioPlayback>(block);
    scene.emplace<designblocks::VideoPlayback>(block);

    editor::setAppIsPaused(services, true);
    EXPECT_TRUE(getSingletonComponent<EngineState>(main).appIsPaused);
    // One switch gives exactly one update signal, and the resume below brings the count to two.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(scene.allOf<designblocks::AudioPlayback>(block));
    EXPECT_FALSE(scene.allOf<designblocks::VideoPlayback>(block));
    // While paused there is no active context in either run, even though the first run owns one.
    EXPECT_EQ(editor::activeAudioContext(services), nullptr);
    if (withAudio) {
      EXPECT_TRUE(services.get<audio::AudioService>().appIsPaused);
    }

    // Pausing removed this component, so it is put back to give the resume something it could
    // wrongly remove.
    scene.emplace<designblocks::AudioPlayback>(block);
    editor::setAppIsPaused(services, false);
    EXPECT_FALSE(getSingletonComponent<EngineState>(main).appIsPaused);
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(scene.allOf<designblocks::AudioPlayback>(block)) << "resuming removes nothing";
    // After the resume the context is back in the run that has one and still null in the other.
    EXPECT_EQ(editor::activeAudioContext(services) != nullptr, withAudio);
  }
}

}  // namespace
}  // namespace qor
