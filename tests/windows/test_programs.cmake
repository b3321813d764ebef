# Console programs run under wine against the Windows build; each prints one "ok - ..." or
# "not ok - ..." line per check and exits non-zero when a check failed.
set(windows_tests_dir ${CMAKE_CURRENT_LIST_DIR})
set(windows_tests_output ${CMAKE_BINARY_DIR}/tests/windows)

# Portable on purpose: built natively, it gives the Linux process cost to compare with.
if(TARGET quorvin_host_lib)
  add_executable(quorvin_windows_plugin_check
    ${windows_tests_dir}/plugin_check.cpp ${windows_tests_dir}/entry_points_check.cpp)
  target_link_libraries(quorvin_windows_plugin_check PRIVATE
    quorvin_host_lib fw_params quorvin_warnings ${CMAKE_DL_LIBS})
  # The published VST3 identifiers, shared with the unit tests.
  target_include_directories(quorvin_windows_plugin_check PRIVATE ${windows_tests_dir}/../support)
  set_target_properties(quorvin_windows_plugin_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${windows_tests_output})
endif()

if(WIN32 AND TARGET quorvin_presets AND TARGET quorvin_app_dirs)
  add_executable(quorvin_windows_preset_files ${windows_tests_dir}/preset_files_check.cpp)
  target_link_libraries(quorvin_windows_preset_files PRIVATE
    quorvin_presets quorvin_app_dirs quorvin_warnings shell32 ole32 uuid)
  set_target_properties(quorvin_windows_preset_files PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${windows_tests_output})
endif()

if(WIN32 AND TARGET pellmor_kit_samples)
  add_executable(pellmor_windows_samples_check ${windows_tests_dir}/samples_check.cpp)
  target_link_libraries(pellmor_windows_samples_check PRIVATE pellmor_kit_samples quorvin_warnings)
  set_target_properties(pellmor_windows_samples_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${windows_tests_output})
endif()

# The editor under wine: the plug-in's own window through both standards, and a probe plug-in
# whose editor answers to input in known ways (built from the framework tests' gain probe).
if(WIN32 AND TARGET quorvin_plugin AND TARGET fw_gui AND TARGET quorvin_host_lib)
  include(PluginLibrary)
  quorvin_add_plugin_library(quorvin_windows_editor_probe NAME EditorProbe
    SOURCES ${windows_tests_dir}/editor_probe_plugin.cpp
      ${windows_tests_dir}/../framework/clap/gain_test_plugin.cpp
    LIBRARIES fw_clap fw_vst3 fw_gui fw_plugin fw_params quorvin_warnings)
  target_include_directories(quorvin_windows_editor_probe PRIVATE
    ${windows_tests_dir}/../framework/clap)
  set_target_properties(quorvin_windows_editor_probe PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${windows_tests_output})

  add_executable(quorvin_windows_editor_check
    ${windows_tests_dir}/editor_check.cpp ${windows_tests_dir}/allocation_watch.cpp)
  # The input table the X11 translation is tested against, too.
  target_include_directories(quorvin_windows_editor_check PRIVATE
    ${windows_tests_dir}/../framework/gui)
  target_link_libraries(quorvin_windows_editor_check PRIVATE
    quorvin_host_lib fw_clap fw_vst3 fw_params quorvin_warnings user32 gdi32)
  set_target_properties(quorvin_windows_editor_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${windows_tests_output})
  add_dependencies(quorvin_windows_editor_check quorvin_windows_editor_probe)
endif()
