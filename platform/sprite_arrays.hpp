// Sprite images on the GPU as layers of 2D array textures: one array per
// image shape (size, mip levels, sampler), one layer per image. Depth-sorted
// sprites switch images all the time, but images of one shape share a
// texture, so a run of them is one draw. Sampling a layer is sampling the
// image on its own texel for texel, so pictures do not change.
#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

namespace gl {
struct Api;
}

class SpriteArrays {
public:
    // Needs a current context for its whole life; makes the white layer.
    explicit SpriteArrays(const gl::Api& gl);
    ~SpriteArrays();
    SpriteArrays(const SpriteArrays&) = delete;
    SpriteArrays& operator=(const SpriteArrays&) = delete;

    struct Layer {
        uint32_t array = 0;  // index for texture(); stays while the array lives
        uint32_t layer = 0;
        bool operator==(const Layer&) const = default;
    };

    // The layer of image `id`, uploaded when new or changed (into the same
    // storage while its shape holds). None for a missing or malformed image
    // and for render targets, whose pixels live in their own texture.
    std::optional<Layer> upload(AssetId id, const Assets<Image>& images);
    // One opaque white texel, for quads without an image.
    Layer white() const { return {0, 0}; }
    // The GL texture of an array. An upload may replace it (a full array
    // grows into a new texture), so look it up after the uploads of a frame.
    GLuint texture(uint32_t array) const { return arrays_[array].texture; }

    // Frees the layers of images `images` no longer holds; deletes arrays
    // left empty.
    void collect(const Assets<Image>& images);

    size_t array_count() const;  // live arrays, the white one included
    size_t image_count() const { return entries_.size(); }

private:
    struct Shape {
        uint32_t width = 0, height = 0;
        size_t levels = 0;
        ImageSampler sampler{};
        bool operator==(const Shape&) const = default;
    };
    struct Array {
        Shape shape{};
        GLuint texture = 0;             // 0: a free slot in arrays_
        std::vector<AssetId> owners{};  // per layer; 0 = free
        uint32_t used = 0;
    };
    struct Entry {
        Layer at{};
        uint64_t version = 0;
    };

    Layer place(AssetId id, const Shape& shape, const Assets<Image>& images);
    void free_layer(const Layer& at);
    void make_texture(Array& a, uint32_t layers);
    void write_layer(const Array& a, uint32_t layer, const Image& img);

    const gl::Api& gl_;
    uint32_t max_layers_ = 256;
    std::vector<Array> arrays_;
    std::unordered_map<AssetId, Entry> entries_;
};

}  // namespace vask
