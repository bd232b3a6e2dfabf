# Cross build of the executable for 64-bit Windows with Debian's MinGW-w64.
# The posix-thread compilers give std::thread and std::mutex; the C++ runtime,
# libgcc and winpthread are linked statically so vask.exe needs nothing beside
# Windows' own DLLs. scripts/build-windows passes the rest:
#   VASK_MINGW_INCLUDE  a folder holding only the fmt, spdlog, GLM, stb and GL headers
#   SDL2_DIR            the CMake package folder of SDL2 built for MinGW
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VASK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VASK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VASK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VASK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only, never from the host's
# /usr/include or /usr/lib; programs (ninja, python) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VASK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# fmt, spdlog and GLM are used header-only; their package files live beside
# this one (an explicit <name>_DIR is taken as it is, outside the root path).
foreach(pkg fmt spdlog glm)
    if(NOT ${pkg}_DIR)
        set(${pkg}_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw CACHE PATH "header-only ${pkg} for the Windows build")
    endif()
endforeach()
