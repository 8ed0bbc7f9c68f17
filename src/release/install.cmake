# Verified downloads and game version installs.
target_sources(launcher_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/verified_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_task.cpp)
