# GLM (header-only) for the Windows cross build.
include(${CMAKE_CURRENT_LIST_DIR}/fmt-config.cmake)
if(NOT TARGET glm::glm)
    add_library(glm::glm INTERFACE IMPORTED)
    set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VASK_MINGW_INCLUDE}")
endif()
set(glm_FOUND TRUE)
