/*
 * Assembles the media side of an app from plugins whose build registers resources, messages and
 * systems that do their work later, when the schedules run; the window and the audio device are
 * opened during build itself. In a windowed run a frame hook pumps SDL events into the world,
 * PreUpdate collects input and then updates interactions, PostUpdate propagates transforms and
 * then lays out the UI, and Render extracts a frame and then draws it. A headless run keeps the
 * same path up to the extracted frame but has no window to draw to.
 */
#include "platform/media.hpp"

#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/mesh.hpp"
#include "platform/picker.hpp"
#include "platform/render.hpp"
#include "platform/screenshot.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/time.hpp"
#include "platform/ui.hpp"

namespace vask {

void AssetPlugin::build(App& app) const
{
    // These stores do not depend on the backend, since UI layout and frame extraction are
    // registered for headless runs too.
    app.init_resource<Assets<Image>>();
    app.init_resource<Assets<Mesh>>();
    app.init_resource<Assets<StandardMaterial>>();
    app.init_resource<Assets<SkinnedMeshInverseBindposes>>();
    app.init_resource<Assets<AudioSource>>();
    app.init_resource<Assets<Font>>();
    app.init_resource<TextSystem>();
    app.init_resource<ClearColor>();
}

void InputPlugin::build(App& app) const
{
    app.init_resource<ButtonInput<KeyCode>>();
    app.init_resource<ButtonInput<MouseButton>>();
    app.init_resource<CursorPosition>();
    app.init_resource<InputQueue>();
    app.add_message<MouseWheel>();
    app.add_message<ReceivedCharacter>();
    app.add_systems(PreUpdate, system(kCollectInput, collect_input));
}

void WindowPlugin::build(App& app) const
{
    app.add_message<WindowFocused>();
    app.add_message<WindowResized>();
    app.add_message<WindowCloseRequested>();
    app.add_message<AppExit>();
    app.init_resource<ScreenshotRequests>();
    World& world = app.world();
    const Entity entity = world.spawn(Window(primary_window), PrimaryWindow{});
    if (backend == MediaBackend::Headless) {
        // A picker inserted before this plugin is built is kept; the scripted default answers
        // none, like a cancelled dialog, until a test gives it answers.
        if (!world.has_resource<FolderDialog>())
            world.insert_resource(FolderDialog{std::make_shared<ScriptedFolderPicker>()});
        return;
    }
    if (!world.has_resource<FolderDialog>()) world.insert_resource(FolderDialog{make_system_folder_picker()});
    std::shared_ptr<SdlWindow> window = opened;
    if (!window) {
        std::string error;
        window = SdlWindow::open(primary_window, false, error);
        if (!window) fatal("could not open the window: {}", error);
    }
    // The system decides the real drawable size and scale factor.
    Window& w = world.get<Window>(entity);
    window->query_size(w.resolution.physical_width, w.resolution.physical_height, w.resolution.scale_factor);
    // The frame hook, apply_window_settings and draw_frame all reach the window through this
    // resource, which shares ownership and so keeps it alive once the plugin's own pointer is
    // gone.
    world.insert_resource(SdlWindowResource{window, entity});
    app.add_frame_hook([](World& world) {
        auto& r = world.resource<SdlWindowResource>();
        r.window->pump_events(world, r.entity);
    });
    app.add_systems(Last, system("apply_window_settings", [](World& world) {
                        auto& r = world.resource<SdlWindowResource>();
                        if (const Window* w = world.find<const Window>(r.entity)) r.window->apply_settings(*w);
                    }));
}

void RenderPlugin::build(App& app) const
{
    // Ordered after collect_input so that interactions are worked out from the input gathered in
    // the same PreUpdate run.
    app.add_systems(PreUpdate, system(kUpdateInteractions, update_interactions).after(kCollectInput));
    app.add_systems(First, system("add_camera_projections", add_camera_projections));
    app.add_systems(PostUpdate, system(kPropagateTransforms, propagate_transforms));
    app.add_systems(PostUpdate, system(kLayoutUi, layout_ui).after(kPropagateTransforms));
    app.add_systems(Render, system(kExtractRenderFrame, extract_render_frame));
    if (backend == MediaBackend::Headless) {
        app.add_systems(Render, system("drop_screenshots", [](World& world) {
                                    auto& shots = world.resource<ScreenshotRequests>();
                                    for (const auto& p : shots.paths)
                                        log_warn("vask::render", "screenshot {}: no renderer in a headless run",
                                                 p.string());
                                    // Without this the same requests would be warned about again
                                    // on the next Render run.
                                    shots.paths.clear();
                                }).after(kExtractRenderFrame));
        return;
    }
    app.add_systems(Render, system("draw_frame", [](World& world) {
                                world.resource<SdlWindowResource>().window->draw(world);
                            }).after(kExtractRenderFrame));
}

void AudioPlugin::build(App& app) const
{
    AudioOutput out;
    // A fixed-step run keeps no pace with the wall clock, while a device takes
    // its samples in real time: sounds would end at times that change from run
    // to run. Without a device the mixer advances with the game's clock.
    if (backend == MediaBackend::Windowed && !app.world().has_resource<ManualClock>()) open_audio_device(out);
    app.insert_resource(std::move(out));
    app.init_resource<AudioCache>();
    app.add_systems(AudioSync, system("sync_audio", sync_audio));
}

void DefaultPlugins::build(App& app) const
{
    // An app that has already added its own TimePlugin keeps it.
    if (!app.has_plugin<TimePlugin>()) app.add_plugin<TimePlugin>();
    app.add_plugin(AssetPlugin{});
    app.add_plugin(InputPlugin{});
    // The window, render and audio plugins get the same backend: a windowed RenderPlugin beside a
    // headless WindowPlugin would find no SdlWindowResource to draw with.
    app.add_plugin(WindowPlugin{primary_window, backend, opened});
    app.add_plugin(RenderPlugin{backend});
    app.add_plugin(AudioPlugin{backend});
}

}  // namespace vask
