#include "platform/gl_api.hpp"

#include <SDL2/SDL.h>

namespace vask::gl {

const char* load(Api& api)
{
#define VASK_GL_LOAD(type, member, symbol)                               \
    api.member = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol)); \
    if (!api.member) return #symbol;
    VASK_GL_FUNCTIONS(VASK_GL_LOAD)
#undef VASK_GL_LOAD
    return nullptr;
}

}  // namespace vask::gl
