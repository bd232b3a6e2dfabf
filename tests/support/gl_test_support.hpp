// GL in tests, shared by every test program that opens a window.
//
// The system's GL stack (Mesa, EGL, Wayland) keeps some allocations until the
// process ends; they are not ours to free, so the leak checker is told to skip
// them. The GL library is loaded once at start and stays loaded to the end of
// the process, so that those allocations keep the library names the
// suppressions match (a library unloaded between tests would hide them).
#pragma once

#include <SDL2/SDL.h>

#include "platform/sdl/sdl_backend.hpp"

extern "C" inline __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libEGL\nleak:libGLX\nleak:libgallium\nleak:_dri.so\nleak:libLLVM\nleak:libwayland\nleak:libglapi\n"
           "leak:libdrm\nleak:libgbm\nleak:libxcb\nleak:libX11\n";
}

namespace vask::test {

inline bool hold_gl_library()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    return true;
}

inline const bool gl_library_held = hold_gl_library();

// Whether an OpenGL 3.3 core context can be made here; GL tests skip without one:
//     if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
inline bool gl_ready()
{
    return gl_library_held && gl_context_available();
}

}  // namespace vask::test
