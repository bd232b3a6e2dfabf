// Image assets: RGBA8 pixels in sRGB, an optional mip chain supplied by the
// caller, and how the renderer samples them. An image may also be a render
// target that a camera draws into and a sprite shows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.hpp"

namespace vask {

enum class Filter : uint8_t { Nearest, Linear };
enum class AddressMode : uint8_t { ClampToEdge, Repeat };

struct ImageSampler {
    Filter mag = Filter::Linear;
    Filter min = Filter::Linear;
    Filter mip = Filter::Linear;
    AddressMode address_u = AddressMode::ClampToEdge;
    AddressMode address_v = AddressMode::ClampToEdge;

    static ImageSampler nearest() { return {Filter::Nearest, Filter::Nearest, Filter::Nearest}; }
    static ImageSampler linear() { return {}; }
    bool operator==(const ImageSampler&) const = default;
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    // levels[0] is the full picture (width * height * 4 bytes, rows top to
    // bottom); levels[n] halves each side, rounded down, never below 1.
    std::vector<std::vector<uint8_t>> levels{};
    ImageSampler sampler{};
    // Rendered into by a camera; its pixels live on the GPU only.
    bool render_target = false;

    static Image from_rgba(RgbaImage img, ImageSampler s = {})
    {
        Image out;
        out.width = img.width;
        out.height = img.height;
        out.levels.push_back(std::move(img.pixels));
        out.sampler = s;
        return out;
    }
    static Image from_pixels(uint32_t w, uint32_t h, std::vector<uint8_t> rgba, ImageSampler s = {})
    {
        Image out;
        out.width = w;
        out.height = h;
        out.levels.push_back(std::move(rgba));
        out.sampler = s;
        return out;
    }
    static Image new_render_target(uint32_t w, uint32_t h)
    {
        Image out;
        out.width = w;
        out.height = h;
        out.render_target = true;
        return out;
    }
    // True when every level has the size its index calls for.
    bool well_formed() const
    {
        if (render_target) return width > 0 && height > 0;
        if (levels.empty() || width == 0 || height == 0) return false;
        uint32_t w = width, h = height;
        for (const auto& l : levels) {
            if (l.size() != size_t{w} * h * 4) return false;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        return true;
    }
};

}  // namespace vask
