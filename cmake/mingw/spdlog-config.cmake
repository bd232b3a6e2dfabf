# spdlog for the Windows cross build: compiled once (spdlog_impl.cpp) over the
# header-only fmt, so <windows.h> stays out of the files that log.
include(${CMAKE_CURRENT_LIST_DIR}/fmt-config.cmake)
if(NOT TARGET spdlog::spdlog)
    add_library(vask_mingw_spdlog STATIC ${CMAKE_CURRENT_LIST_DIR}/spdlog_impl.cpp)
    target_include_directories(vask_mingw_spdlog SYSTEM PUBLIC "${VASK_MINGW_INCLUDE}")
    target_compile_definitions(vask_mingw_spdlog PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL)
    target_link_libraries(vask_mingw_spdlog PUBLIC fmt::fmt)
    add_library(spdlog::spdlog ALIAS vask_mingw_spdlog)
endif()
set(spdlog_FOUND TRUE)
