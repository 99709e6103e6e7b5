# Dependencies of the Windows cross build. Only the system's own libraries
# (Winsock, BCrypt, the shell and security APIs) and Debian's static zlib
# build are linked; header-only JSON
# and GoogleTest come from Debian's sources and headers.

# Debian's JSON headers sit in /usr/include, which must not be searched
# whole by the cross compiler: only the library's own folder is exposed.
set(KUVELA_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third-party/include)
file(MAKE_DIRECTORY ${KUVELA_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${KUVELA_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(kuvela_json INTERFACE)
target_include_directories(kuvela_json SYSTEM INTERFACE ${KUVELA_JSON_INCLUDE})

target_compile_definitions(kuvela_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# The C runtime declares gmtime_r only on request; the record clock uses it.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/wifi/mutations.cpp TARGET_DIRECTORY kuvela_core
  PROPERTIES COMPILE_DEFINITIONS _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# zlib compresses the Wi-Fi server's answers; Debian's mingw-w64 build of it is linked statically.
target_link_libraries(kuvela_core PUBLIC Threads::Threads kuvela_json z ws2_32 bcrypt advapi32 shell32 ole32 uuid)

# GoogleTest built from Debian's sources with this toolchain.
set(KUVELA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${KUVELA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest defines GTest::gtest and GTest::gtest_main itself.
foreach(target gtest gtest_main)
  # Third-party code: our warning flags are not its concern.
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "-w")
endforeach()

# The page is embedded by a build of the embedding tool for this machine,
# made at configure time with the machine's own compiler. The Windows build
# stores the files uncompressed: no Windows build of the compression library
# is at hand, and the page is small.
set(KUVELA_NATIVE_EMBED_TOOL ${CMAKE_BINARY_DIR}/native/kuvela-embed-assets)
set(embed_source ${CMAKE_SOURCE_DIR}/src/assets/embed_assets.cpp)
if(NOT EXISTS ${KUVELA_NATIVE_EMBED_TOOL} OR ${embed_source} IS_NEWER_THAN ${KUVELA_NATIVE_EMBED_TOOL})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/native)
  execute_process(
    COMMAND c++ -std=c++20 -O1 ${embed_source} -lzstd -o ${KUVELA_NATIVE_EMBED_TOOL}
    RESULT_VARIABLE embed_built)
  if(NOT embed_built EQUAL 0)
    message(FATAL_ERROR "Could not build the page embedding tool for this machine")
  endif()
endif()
