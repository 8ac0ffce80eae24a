# The Windows edition, cross-built with cmake/mingw-w64-x86_64.cmake: no Qt,
# no CUPS; libxlsxwriter and libharu built for Windows by
# scripts/build-libxlsxwriter.sh windows and scripts/build-libharu.sh windows,
# GoogleTest built here from Debian's sources.

set(TOVIMO_XLSXWRITER_PREFIX "${PROJECT_SOURCE_DIR}/build/windows-deps"
    CACHE PATH "Where the Windows build of libxlsxwriter is installed")
if(NOT EXISTS "${TOVIMO_XLSXWRITER_PREFIX}/lib/libxlsxwriter.a")
    message(FATAL_ERROR "No libxlsxwriter for Windows in ${TOVIMO_XLSXWRITER_PREFIX}: "
                        "run scripts/build-libxlsxwriter.sh windows")
endif()
# The static zlib, not the import library of the DLL.
find_library(TOVIMO_MINGW_ZLIB NAMES libz.a REQUIRED)
add_library(xlsxwriter::xlsxwriter STATIC IMPORTED)
set_target_properties(xlsxwriter::xlsxwriter PROPERTIES
    IMPORTED_LOCATION "${TOVIMO_XLSXWRITER_PREFIX}/lib/libxlsxwriter.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TOVIMO_XLSXWRITER_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${TOVIMO_MINGW_ZLIB}")

# libharu, built for Windows by scripts/build-libharu.sh windows, on the same zlib.
set(TOVIMO_LIBHARU_PREFIX "${PROJECT_SOURCE_DIR}/build/windows-deps/libharu"
    CACHE PATH "Where the Windows build of libharu is installed")
if(NOT EXISTS "${TOVIMO_LIBHARU_PREFIX}/lib/libhpdfs.a")
    message(FATAL_ERROR "No libharu for Windows in ${TOVIMO_LIBHARU_PREFIX}: "
                        "run scripts/build-libharu.sh windows")
endif()
add_library(hpdf::hpdf STATIC IMPORTED)
set_target_properties(hpdf::hpdf PROPERTIES
    IMPORTED_LOCATION "${TOVIMO_LIBHARU_PREFIX}/lib/libhpdfs.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TOVIMO_LIBHARU_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${TOVIMO_MINGW_ZLIB}")
# nlohmann/json is header-only: Debian's headers serve the Windows build too,
# copied on their own so that no other header of the build machine is seen.
set(TOVIMO_JSON_HEADERS "${CMAKE_BINARY_DIR}/nlohmann-json/include")
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
    message(FATAL_ERROR "No nlohmann/json headers: install nlohmann-json3-dev")
endif()
file(COPY /usr/include/nlohmann DESTINATION "${TOVIMO_JSON_HEADERS}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${TOVIMO_JSON_HEADERS}")

# Windows 7 SP1 is the oldest supported: a newer function called directly
# fails to compile; the window looks such functions up at run time.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

# Google Benchmark has no Windows build here.
set(TOVIMO_BENCH OFF)

enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
# SYSTEM: its headers give no warnings in our tests, as installed headers would.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
