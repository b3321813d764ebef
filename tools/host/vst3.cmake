# VST3 loading for the host harness (included by this folder's CMakeLists.txt).
target_sources(quorvin_host_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vst3_host_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vst3_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vst3_module.cpp
)
target_link_libraries(quorvin_host_lib PUBLIC fw_vst3)
target_compile_definitions(quorvin_host_lib PRIVATE QUORVIN_HOST_HAS_VST3=1)
