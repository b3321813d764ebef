# Cross-builds the 64-bit Windows plug-in on Debian with mingw-w64.
#
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# The posix thread-model compilers are used because the win32 model lacks std::thread,
# std::mutex and friends in libstdc++.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVIN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUORVIN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORVIN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Look for libraries, headers and CMake packages only in the mingw sysroot, so that none of
# the Linux build's packages (GoogleTest, Google Benchmark, X11, ...) is taken by mistake.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link libstdc++, libgcc and winpthread statically: hosts load the plug-in DLL from their own
# folder, where no runtime DLL of ours would be found, and a runtime of another version that a
# host already loaded must not be picked up either.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
