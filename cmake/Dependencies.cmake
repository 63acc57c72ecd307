# Every outside library is found here, once. The Debian packages that bring
# them are listed in scripts/packages.txt.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(CURL REQUIRED)
find_package(ALSA REQUIRED)

pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)

if(WENDAR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Test-only oracles.
  pkg_check_modules(PROJ IMPORTED_TARGET proj)
  pkg_check_modules(GEOS IMPORTED_TARGET geos)
endif()
if(WENDAR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# OpenStreetMap input of the map builder: the header-only reader and the
# compression and XML libraries beneath it.
find_package(BZip2 REQUIRED)
find_path(OSMIUM_INCLUDE_DIR osmium/osm.hpp REQUIRED)
find_path(PROTOZERO_INCLUDE_DIR protozero/pbf_reader.hpp REQUIRED)
add_library(wendar_osmium INTERFACE)
target_include_directories(wendar_osmium SYSTEM INTERFACE "${OSMIUM_INCLUDE_DIR}" "${PROTOZERO_INCLUDE_DIR}")
target_link_libraries(wendar_osmium INTERFACE ZLIB::ZLIB BZip2::BZip2 EXPAT::EXPAT Threads::Threads)
# g++ 12 warns falsely about a string read inlined from the reader's builders.
target_compile_options(wendar_osmium INTERFACE -Wno-stringop-overread)
