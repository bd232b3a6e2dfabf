/*
 * Packs images of equal size, level count and sampler into the layers of shared array textures, so
 * sprites using different images can draw from one texture. An upload looks up the image's entry
 * and reuses its layer, rewrites it, or has a new one placed, growing or creating an array when
 * none has room. The entries map an image to its layer and each array's owner list maps back, so
 * both must change together. Collecting releases the layers of images that have gone.
 */
#include "platform/sprite_arrays.hpp"

#include <algorithm>

#include "platform/gl_api.hpp"

namespace vask {

SpriteArrays::SpriteArrays(const gl::Api& gl) : gl_(gl)
{
    GLint layers = 0;
    gl_.GetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
    // Stays at least 1 even if the query leaves zero, so an array can always hold one image.
    max_layers_ = static_cast<uint32_t>(std::max(1, layers));
    Array& white = arrays_.emplace_back();
    white.shape = Shape{1, 1, 1, ImageSampler::nearest()};
    make_texture(white, 1);
    white.used = 1;  // never collected, never shared with images
    const uint8_t texel[4] = {255, 255, 255, 255};
    gl_.TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
}

SpriteArrays::~SpriteArrays()
{
    for (Array& a : arrays_)
        if (a.texture) gl_.DeleteTextures(1, &a.texture);
}

// Returns where the image's pixels now live, calling GL only when its version or shape has
// changed. An image that is missing, malformed or a render target gives up any layer it held and
// yields none.
std::optional<SpriteArrays::Layer> SpriteArrays::upload(AssetId id, const Assets<Image>& images)
{
    const Image* img = images.find(id);
    auto it = entries_.find(id);
    if (!img || img->render_target || !img->well_formed()) {
        if (it != entries_.end()) {
            free_layer(it->second.at);
            entries_.erase(it);
        }
        return std::nullopt;
    }
    const uint64_t version = images.version(id);
    const Shape shape{img->width, img->height, img->levels.size(), img->sampler};
    if (it != entries_.end()) {
        Entry& e = it->second;
        if (e.version == version) return e.at;
        // Same shape means the new pixels fit the old layer, so its position stays valid; a
        // changed shape needs a different array.
        if (arrays_[e.at.array].shape == shape) {
            write_layer(arrays_[e.at.array], e.at.layer, *img);
            e.version = version;
            return e.at;
        }
        free_layer(e.at);
        entries_.erase(it);
    }
    const Layer at = place(id, shape, images);
    write_layer(arrays_[at.array], at.layer, *img);
    entries_[id] = Entry{at, version};
    return at;
}

// Claims a layer by setting its owner, but writes no pixels and makes no entry; the caller does
// both. A free layer is preferred, then growth of a matching full array, then a new array.
SpriteArrays::Layer SpriteArrays::place(AssetId id, const Shape& shape, const Assets<Image>& images)
{
    // Index 0 is the white texel's own array.
    Array* grow = nullptr;
    uint32_t grow_index = 0;
    for (uint32_t i = 1; i < arrays_.size(); ++i) {
        Array& a = arrays_[i];
        if (!a.texture || a.shape != shape) continue;
        if (a.used < a.owners.size()) {
            // An owner of 0 marks a free layer, and the count being below the size guarantees that
            // the search finds one.
            const auto layer = static_cast<uint32_t>(std::find(a.owners.begin(), a.owners.end(), 0) - a.owners.begin());
            a.owners[layer] = id;
            ++a.used;
            return {i, layer};
        }
        if (a.owners.size() < max_layers_) grow = &a, grow_index = i;
    }
    if (grow) {
        // Twice the layers in a new texture, the images copied over from
        // their pixels; the old layers keep their numbers.
        Array& a = *grow;
        // Kept because make_texture overwrites the handle.
        const GLuint old = a.texture;
        // Capacities run 1, 2, 4 and so on; with a limit of 6, an array of 4 grows to 6. Only
        // arrays below the limit get here, so at least one layer is added.
        const auto capacity = static_cast<uint32_t>(std::min<size_t>(a.owners.size() * 2, max_layers_));
        make_texture(a, capacity);
        gl_.DeleteTextures(1, &old);
        for (uint32_t layer = 0; layer < a.owners.size(); ++layer) {
            if (!a.owners[layer]) continue;
            auto e = entries_.find(a.owners[layer]);
            const Image* img = images.find(a.owners[layer]);
            if (e == entries_.end()) continue;
            if (img && img->well_formed() && !img->render_target &&
                Shape{img->width, img->height, img->levels.size(), img->sampler} == shape) {
                write_layer(a, layer, *img);
                // The current pixels were just written, so the next upload need not repeat them.
                e->second.version = images.version(a.owners[layer]);
            } else {
                e->second.version = ~uint64_t{0};  // moved by its next upload
            }
        }
        const auto layer = static_cast<uint32_t>(std::find(a.owners.begin(), a.owners.end(), 0) - a.owners.begin());
        a.owners[layer] = id;
        ++a.used;
        return {grow_index, layer};
    }
    // Reuses the slot of a deleted array before appending one.
    uint32_t index = 1;
    while (index < arrays_.size() && arrays_[index].texture) ++index;
    if (index == arrays_.size()) arrays_.emplace_back();
    Array& a = arrays_[index];
    a.shape = shape;
    make_texture(a, 1);
    a.owners[0] = id;
    a.used = 1;
    return {index, 0};
}

void SpriteArrays::free_layer(const Layer& at)
{
    Array& a = arrays_[at.array];
    a.owners[at.layer] = 0;
    if (--a.used > 0 || at.array == 0) return;
    gl_.DeleteTextures(1, &a.texture);
    // The slot is emptied rather than erased, since layers held in entries refer to arrays by
    // index.
    a = Array{};
}

void SpriteArrays::collect(const Assets<Image>& images)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (images.contains(it->first)) {
            ++it;
            continue;
        }
        free_layer(it->second.at);
        it = entries_.erase(it);
    }
}

size_t SpriteArrays::array_count() const
{
    // Includes the white texel's array and skips emptied slots.
    return static_cast<size_t>(std::count_if(arrays_.begin(), arrays_.end(), [](const Array& a) { return a.texture; }));
}

// Allocates every level without contents and overwrites the handle without deleting the previous
// texture. Existing owners survive the resize, and added layers start free.
void SpriteArrays::make_texture(Array& a, uint32_t layers)
{
    const Shape& s = a.shape;
    gl_.GenTextures(1, &a.texture);
    gl_.BindTexture(GL_TEXTURE_2D_ARRAY, a.texture);
    uint32_t w = s.width, h = s.height;
    for (size_t level = 0; level < s.levels; ++level) {
        gl_.TexImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h), static_cast<GLsizei>(layers), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Each level halves, rounding down but never below 1: 5x3 becomes 2x1, then 1x1.
        // write_layer must follow the same steps for its sizes to match.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    gl::set_sampler(gl_, GL_TEXTURE_2D_ARRAY, s.sampler, s.levels);
    a.owners.resize(layers, 0);
}

void SpriteArrays::write_layer(const Array& a, uint32_t layer, const Image& img)
{
    gl_.BindTexture(GL_TEXTURE_2D_ARRAY, a.texture);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uint32_t w = img.width, h = img.height;
    for (size_t level = 0; level < img.levels.size(); ++level) {
        gl_.TexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), 0, 0, static_cast<GLint>(layer),
                          static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                          img.levels[level].data());
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

}  // namespace vask
