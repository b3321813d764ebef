# nlohmann/json for the Windows cross build: the header-only library of the Linux package,
# exposed through the folder the toolchain stages, never through /usr/include as a whole.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${QUORVIN_HOST_HEADERS}")
endif()
set(nlohmann_json_FOUND TRUE)
