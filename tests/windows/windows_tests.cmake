# Adds the Windows test programs to a cross build. The tests folder as a whole needs GoogleTest,
# which has no mingw build on Debian, so scripts/test-windows.sh configures with tests off and
# brings this folder in through CMAKE_PROJECT_INCLUDE, after every layer has been added.
if(WIN32 AND NOT QUORVIN_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
    CALL add_subdirectory ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/tests/windows)
endif()
