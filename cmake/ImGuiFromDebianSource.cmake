# Dear ImGui for the Windows build. Debian ships the library for Linux only (libimgui-dev), so
# the Windows build compiles the same release from Debian's source package, the way Debian builds
# it: stb's font baking and rectangle packing from Debian's stb headers (libstb-dev), their
# implementation in fw_imgui_stb. scripts/install-deps.sh fetches the source with
# `apt-get source imgui` into build/deps.
#
# Defines fw_imgui_library (static), IMGUI_INCLUDE_DIR and IMGUI_OPENGL3_BACKEND_SOURCE, and
# STB_HEADERS_DIR: a folder holding stb/ with the two stb headers Dear ImGui needs.
file(GLOB imgui_candidates LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/build/deps/imgui-*)
find_path(QUORVIN_IMGUI_SOURCE_DIR imgui.cpp PATHS ${imgui_candidates}
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Dear ImGui's source tree (Debian's imgui source package)")
if(NOT QUORVIN_IMGUI_SOURCE_DIR)
  message(FATAL_ERROR "Dear ImGui's source is missing. `scripts/install-deps.sh test` fetches "
    "Debian's imgui source package into build/deps; or set QUORVIN_IMGUI_SOURCE_DIR, or "
    "configure with -DQUORVIN_EDITOR=OFF for a build without the editor.")
endif()

# The Linux editor and the Windows editor must draw with the same release.
file(STRINGS ${QUORVIN_IMGUI_SOURCE_DIR}/imgui.h imgui_version_line REGEX "^#define IMGUI_VERSION ")
if(EXISTS /usr/include/imgui/imgui.h)
  file(STRINGS /usr/include/imgui/imgui.h linux_version_line REGEX "^#define IMGUI_VERSION ")
  if(NOT imgui_version_line STREQUAL linux_version_line)
    message(FATAL_ERROR "Dear ImGui's source in ${QUORVIN_IMGUI_SOURCE_DIR} "
      "(${imgui_version_line}) is not the release of libimgui-dev (${linux_version_line})")
  endif()
endif()

# The stb headers of the Linux build, copied so that the cross compiler sees them without the
# rest of the Linux system headers.
find_path(QUORVIN_STB_SYSTEM_DIR stb/stb_truetype.h PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(STB_HEADERS_DIR ${CMAKE_BINARY_DIR}/stb-headers)
file(COPY ${QUORVIN_STB_SYSTEM_DIR}/stb/stb_truetype.h ${QUORVIN_STB_SYSTEM_DIR}/stb/stb_rect_pack.h
  DESTINATION ${STB_HEADERS_DIR}/stb)

set(IMGUI_INCLUDE_DIR ${QUORVIN_IMGUI_SOURCE_DIR})
set(IMGUI_OPENGL3_BACKEND_SOURCE ${QUORVIN_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
add_library(fw_imgui_library STATIC
  ${QUORVIN_IMGUI_SOURCE_DIR}/imgui.cpp
  ${QUORVIN_IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${QUORVIN_IMGUI_SOURCE_DIR}/imgui_tables.cpp
  ${QUORVIN_IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(fw_imgui_library SYSTEM PUBLIC ${QUORVIN_IMGUI_SOURCE_DIR}
  PRIVATE ${STB_HEADERS_DIR})
target_compile_definitions(fw_imgui_library PRIVATE
  IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION
  "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
  IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION
  "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
target_compile_options(fw_imgui_library PRIVATE -w)
set_target_properties(fw_imgui_library PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
