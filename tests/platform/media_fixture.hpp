// A headless app with the media plugins and a fixed 10 ms clock.
#pragma once

#include <chrono>
#include <memory>

#include "platform/app.hpp"
#include "platform/media.hpp"
#include "platform/time.hpp"

namespace vask::test {

inline std::unique_ptr<App> headless_app(Window window = {})
{
    auto app = std::make_unique<App>();
    app->add_plugin(DefaultPlugins{std::move(window), MediaBackend::Headless});
    app->insert_resource(ManualClock{std::chrono::milliseconds(10)});
    return app;
}

}  // namespace vask::test
