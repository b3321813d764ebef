# Adds the Windows test programs to a cross build. The tests folder as a whole needs GoogleTest,
# which has no mingw build on Debian, so scripts/test-windows.sh configures with tests off and
# brings these programs in through CMAKE_PROJECT_INCLUDE, once every layer has been added.
if(WIN32 AND NOT QUORVIN_TESTS)
  # EVAL expands the path now; a deferred call would expand it in the top-level folder.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
      CALL include [[${CMAKE_CURRENT_LIST_DIR}/test_programs.cmake]])")
endif()
