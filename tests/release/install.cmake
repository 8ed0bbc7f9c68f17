# Verified downloads and game installs against local servers (the stand-in account service runs
# as a child process).
brickwald_test(verified_download_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/verified_download_test.cpp
               LIBS PkgConfig::HTTPLIB LABELS net)
if(TARGET brickwald-account-service AND TARGET sample_game)
  brickwald_test(install_task_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_task_test.cpp
                 LIBS release_signing PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto LABELS net)
  if(TARGET install_task_test)
    target_compile_definitions(install_task_test PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT
      BRICKWALD_ACCOUNT_SERVICE="$<TARGET_FILE:brickwald-account-service>"
      SAMPLE_GAME_PATH="$<TARGET_FILE:sample_game>")
    add_dependencies(install_task_test brickwald-account-service sample_game)
  endif()
endif()
if(TARGET brickwald-account-service AND TARGET brickwald-release)
  brickwald_test(release_tool_install_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_tool_install_test.cpp
                 LIBS release_signing PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto LABELS net)
  if(TARGET release_tool_install_test)
    target_compile_definitions(release_tool_install_test PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT
      BRICKWALD_ACCOUNT_SERVICE="$<TARGET_FILE:brickwald-account-service>"
      BRICKWALD_RELEASE_TOOL="$<TARGET_FILE:brickwald-release>")
    add_dependencies(release_tool_install_test brickwald-account-service brickwald-release)
  endif()
endif()
# Resumed downloads against range_server.py (python3).
brickwald_test(resumed_download_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/resumed_download_test.cpp LABELS net
               LINUX_ONLY "it starts range_server.py (python3) as a child")
if(TARGET resumed_download_test)
  target_compile_definitions(resumed_download_test PRIVATE
    RANGE_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/range_server.py")
endif()
if(NOT TARGET brickwald-account-service)
  brickwald_left_out("Tests install_task_test and release_tool_install_test"
                     "they start the stand-in account service (a Linux program) as a child")
endif()
