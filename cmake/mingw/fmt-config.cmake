# fmt, header-only, for the Windows cross build (see ../mingw-w64-x86_64.cmake).
if(NOT VASK_MINGW_INCLUDE OR NOT EXISTS "${VASK_MINGW_INCLUDE}/fmt/format.h")
    message(FATAL_ERROR "VASK_MINGW_INCLUDE must name the header folder made by scripts/build-windows")
endif()
if(NOT TARGET fmt::fmt)
    add_library(fmt::fmt INTERFACE IMPORTED)
    set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VASK_MINGW_INCLUDE}"
                                              INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY=1")
endif()
set(fmt_FOUND TRUE)
