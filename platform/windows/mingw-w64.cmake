# Cross-building the Windows programs with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix): 64-bit, linked statically, so that the two
# .exe files need no DLL beyond those Windows itself has.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=platform/windows/mingw-w64.cmake -DKODARIS_TESTS=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KODARIS_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model of the compiler, for std::thread in the console.
set(CMAKE_C_COMPILER ${KODARIS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KODARIS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KODARIS_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KODARIS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
