# Archive unpacking: archives made by real tools (zip, tar, bsdtar, Python's zipfile) at run time,
# and hand-built bytes for what no tool makes.
brickwald_test(archive_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_path_test.cpp LINUX_ONLY)
brickwald_test(archive_zip_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_zip_test.cpp
               LIBS ZLIB::ZLIB LINUX_ONLY)
brickwald_test(archive_targz_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_targz_test.cpp
               LIBS ZLIB::ZLIB LINUX_ONLY)
