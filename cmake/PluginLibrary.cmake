# quorvin_add_plugin_library(<target> NAME <Name> SOURCES <src>... [LIBRARIES <lib>...]
#                            [CLAP_INSTALL_DIR <dir>] [VST3_INSTALL_DIR <dir>])
#
# Builds one plug-in dynamic library that exports only the host entry points (CLAP and VST3),
# with every other symbol hidden, then lays it out the way hosts look for it:
#   <binary dir>/<Name>.clap
#   <binary dir>/<Name>.vst3/Contents/<arch>/<Name>.so   (.vst3 on Windows)
# The target property QUORVIN_CLAP_FILE holds the path of the .clap. With the install
# directories given (e.g. $ENV{HOME}/.clap), `cmake --install` copies the .clap and the .vst3
# bundle there.
set(QUORVIN_PLUGIN_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/plugin_exports.map)

function(quorvin_add_plugin_library target)
  cmake_parse_arguments(ARG "" "NAME;CLAP_INSTALL_DIR;VST3_INSTALL_DIR" "SOURCES;LIBRARIES"
    ${ARGN})
  if(NOT ARG_NAME)
    message(FATAL_ERROR "quorvin_add_plugin_library: NAME is required")
  endif()

  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${out_dir}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    QUORVIN_CLAP_FILE ${out_dir}/${ARG_NAME}.clap)

  if(WIN32)
    set(vst3_arch x86_64-win)
    set(vst3_file ${ARG_NAME}.vst3)
  else()
    set(vst3_arch x86_64-linux)
    set(vst3_file ${ARG_NAME}.so)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${QUORVIN_PLUGIN_EXPORTS_MAP} -Wl,--exclude-libs,ALL)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUORVIN_PLUGIN_EXPORTS_MAP})
  endif()

  set(vst3_dir ${out_dir}/${ARG_NAME}.vst3/Contents/${vst3_arch})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${out_dir}/${ARG_NAME}.clap
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vst3_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${vst3_dir}/${vst3_file}
    VERBATIM)

  if(ARG_CLAP_INSTALL_DIR)
    install(FILES ${out_dir}/${ARG_NAME}.clap DESTINATION ${ARG_CLAP_INSTALL_DIR})
  endif()
  if(ARG_VST3_INSTALL_DIR)
    install(DIRECTORY ${out_dir}/${ARG_NAME}.vst3 DESTINATION ${ARG_VST3_INSTALL_DIR})
  endif()
endfunction()
