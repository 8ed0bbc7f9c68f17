# Build archives: safe unpacking of zip (minizip) and tar.gz (zlib's raw inflate and the own tar
# reader), with the file creation of the platform layer.
target_sources(launcher_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_targz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_zip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tar_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unpack_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/${BRICKWALD_PLATFORM}/unpack_files_${BRICKWALD_PLATFORM}.cpp)
target_link_libraries(launcher_core PRIVATE PkgConfig::MINIZIP ZLIB::ZLIB)
