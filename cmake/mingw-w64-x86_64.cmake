# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The posix
# thread model is the one whose C++ runtime has std::thread and std::mutex.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KUVELA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KUVELA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KUVELA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KUVELA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KUVELA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their C and C++ runtimes, so they run from any folder
# (and under Wine) without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test discovery runs the test programs through Wine.
find_program(KUVELA_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KUVELA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KUVELA_WINE})
endif()
