# Archive unpacking: archives made by real tools (zip, tar, bsdtar, Python's zipfile) at run time,
# and hand-built bytes for what no tool makes.
brickwald_test(archive_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_path_test.cpp)
# Zip members are inflated on several threads: the zip tests run under ThreadSanitizer too.
brickwald_test(archive_zip_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_zip_test.cpp
               LIBS ZLIB::ZLIB LABELS threads
               LINUX_ONLY "it runs zip and Python (archive_cases_test has the Windows cases)")
brickwald_test(archive_targz_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_targz_test.cpp
               LIBS ZLIB::ZLIB
               LINUX_ONLY "it runs tar and makes FIFOs (archive_cases_test has the Windows cases)")

# The archive cases shared by both builds (archive_cases.py, real tools). Linux makes them at test
# time; the Windows build makes them on the Linux build host, where the tools are, into the build
# tree, and its test under Wine reads them there.
brickwald_test(archive_cases_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_cases_test.cpp
               LIBS ZLIB::ZLIB nlohmann_json::nlohmann_json LABELS threads)
if(TARGET archive_cases_test)
  set(archive_cases_script "${CMAKE_CURRENT_LIST_DIR}/archive_cases.py")
  if(WIN32)
    set(archive_cases_dir "${CMAKE_CURRENT_BINARY_DIR}/archive-cases")
    add_custom_command(
      OUTPUT "${archive_cases_dir}/cases.json"
      COMMAND ${BRICKWALD_ASSET_PYTHON} "${archive_cases_script}" "${archive_cases_dir}"
      DEPENDS "${archive_cases_script}"
      COMMENT "Making the archive cases with zip, tar and bsdtar on the build host"
      VERBATIM)
    add_custom_target(archive_cases DEPENDS "${archive_cases_dir}/cases.json")
    add_dependencies(archive_cases_test archive_cases)
    target_compile_definitions(archive_cases_test PRIVATE
      BRICKWALD_ARCHIVE_CASES_DIR="${archive_cases_dir}")
  else()
    target_compile_definitions(archive_cases_test PRIVATE
      BRICKWALD_ARCHIVE_CASES_SCRIPT="${archive_cases_script}")
  endif()
endif()
