// The primary window as an entity: its settings are written by the game and
// applied by the window backend; what happens to it arrives as messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/entity.hpp"

namespace vask {

class World;

enum class WindowMode : uint8_t { Windowed, BorderlessFullscreen, Fullscreen };

struct WindowResolution {
    uint32_t physical_width = 1280;
    uint32_t physical_height = 960;
    float scale_factor = 1.0f;                     // reported by the system
    std::optional<float> scale_factor_override{};  // wins when set

    float effective_scale_factor() const
    {
        float f = scale_factor_override.value_or(scale_factor);
        return f > 0.0f ? f : 1.0f;
    }
    float width() const { return static_cast<float>(physical_width) / effective_scale_factor(); }
    float height() const { return static_cast<float>(physical_height) / effective_scale_factor(); }
};

struct CursorOptions {
    bool visible = true;
};

struct Window {
    std::string title = "vask";
    WindowMode mode = WindowMode::Windowed;
    WindowResolution resolution{};
    CursorOptions cursor{};
    bool focused = true;  // written by the backend
};

// Marks the one window the game draws into.
struct PrimaryWindow {};

// Messages.
struct WindowFocused {
    Entity window{};
    bool focused = false;
};
struct WindowResized {
    Entity window{};
    float width = 0;  // logical pixels
    float height = 0;
};
struct WindowCloseRequested {
    Entity window{};
};

// The primary window entity when exactly one exists.
std::optional<Entity> primary_window(World& world);

}  // namespace vask
