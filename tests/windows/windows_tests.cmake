# Adds the Windows test programs to a build without the tests folder. That folder needs
# GoogleTest, which has no mingw build on Debian, so scripts/test-windows.sh configures the cross
# build with tests off and brings these programs in through CMAKE_PROJECT_INCLUDE, once every
# layer has been added. Its Linux reference build for the process-cost comparison does the same.
if(NOT QUORVIN_TESTS)
  # EVAL expands the path now; a deferred call would expand it in the top-level folder.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
      CALL include [[${CMAKE_CURRENT_LIST_DIR}/test_programs.cmake]])")
endif()
