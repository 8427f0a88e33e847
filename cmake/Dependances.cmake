# The libraries the project builds on, as targets: Qt 6, pugixml, and the
# header-only SimpleIni and RapidJSON (found where the system or a cross-build
# prefix puts them).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Test)
find_package(pugixml REQUIRED)

# SimpleIni without any converter: the configuration reader decodes the file itself,
# so the same header-only reader serves every platform (no ICU, no Win32 code pages).
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(quelt_simpleini INTERFACE)
target_include_directories(quelt_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
target_compile_definitions(quelt_simpleini INTERFACE SI_NO_CONVERSION)
add_library(quelt::simpleini ALIAS quelt_simpleini)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/reader.h REQUIRED)
add_library(quelt_rapidjson INTERFACE)
target_include_directories(quelt_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
# SSE2 is part of every x86-64: strings are scanned 16 bytes at a time. Those reads
# may run past the end of a buffer within its last 16 bytes, which AddressSanitizer
# reports, so sanitized builds go without.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT QUELT_SANITIZERS AND NOT QUELT_FUZZ)
  target_compile_definitions(quelt_rapidjson INTERFACE RAPIDJSON_SSE2)
endif()
add_library(quelt::rapidjson ALIAS quelt_rapidjson)

# Compressed answers are inflated by the HTTP client itself (service/Inflation), with
# the zlib libpng uses too: for Windows the static one of the cross-build cache
# (libzlibstatic.a), found first by that name.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
# The product picture is decoded a row at a time straight into its bitmap file.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
