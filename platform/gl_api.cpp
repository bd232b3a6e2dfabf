/*
 * Fills the OpenGL function table from SDL and turns an ImageSampler into texture parameters. Both
 * halves work through the same Api: load has to succeed first, because set_sampler calls
 * TexParameteri through that table. The two small helpers translate the engine's enums into GL
 * constants, and set_sampler adds the mipmap variants itself, since those depend on two filters at
 * once.
 */
#include "platform/gl_api.hpp"

#include <SDL2/SDL.h>

namespace vask::gl {

const char* load(Api& api)
{
// Returns from load on the first null pointer, so members later in the list keep the value they
// had before the call. #symbol yields the real GL name, such as "glFlush", both for the lookup and
// for the error result, which is a string literal and needs no freeing.
#define VASK_GL_LOAD(type, member, symbol)                               \
    api.member = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol)); \
    if (!api.member) return #symbol;
    VASK_GL_FUNCTIONS(VASK_GL_LOAD)
#undef VASK_GL_LOAD
    return nullptr;
}

namespace {

// Gives the plain filters, valid for magnification and for a texture without mips.
GLint filter(Filter f)
{
    return f == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
}

GLint wrap(AddressMode m)
{
    return m == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

}  // namespace

// The parameters go to whatever texture is bound to target on the active unit, so the caller binds
// it first. A levels value of 0 or 1 means no mip chain, and s.mip is then ignored.
void set_sampler(const Api& api, GLenum target, const ImageSampler& s, size_t levels)
{
    const bool mips = levels > 1;
    GLint min = filter(s.min);
    // GL packs both choices into one constant: the first word is the filter within a level, the
    // last is how levels are combined. For example, min Linear with mip Nearest gives
    // GL_LINEAR_MIPMAP_NEAREST.
    if (mips && s.min == Filter::Nearest)
        min = s.mip == Filter::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
    else if (mips)
        min = s.mip == Filter::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    // The value is the index of the last level, so 4 levels give 3. GL's default is far higher,
    // and a mipmapping filter would then treat the texture as incomplete for lack of the smaller
    // levels. Testing mips first also keeps levels - 1 from wrapping when levels is 0.
    api.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, mips ? static_cast<GLint>(levels - 1) : 0);
    // Magnification has no mipmap variants in GL, so s.mip affects the min filter alone.
    api.TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter(s.mag));
    api.TexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    api.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap(s.address_u));
    api.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap(s.address_v));
}

}  // namespace vask::gl
