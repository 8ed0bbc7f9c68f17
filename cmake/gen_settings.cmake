# Writes the built-in settings source. Run with cmake -P; see src/settings/CMakeLists.txt.
# Inputs: TOOL KEY_FILE KEY_ID PUBLIC_KEY API_URL WEB_URL WEB_NAME OUT, and EMULATOR (how a cross
# build runs its own programs, empty otherwise)
if(PUBLIC_KEY STREQUAL "")
  if(NOT EXISTS "${KEY_FILE}")
    execute_process(COMMAND ${EMULATOR} "${TOOL}" keygen "${KEY_FILE}" --key-id "${KEY_ID}"
                    RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Could not make the development release key ${KEY_FILE}")
    endif()
  endif()
  execute_process(COMMAND ${EMULATOR} "${TOOL}" pubkey "${KEY_FILE}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not read the development release key ${KEY_FILE}")
  endif()
  string(REGEX MATCH "key_id ([0-9]+)" _ "${out}")
  set(KEY_ID "${CMAKE_MATCH_1}")
  string(REGEX MATCH "public ([0-9a-fA-F]+)" _ "${out}")
  set(PUBLIC_KEY "${CMAKE_MATCH_1}")
endif()

set(text "// Generated at build time from the CMake cache; do not edit.
#include \"settings/build_settings.h\"

namespace launcher {
namespace {
const TrustedKeyRow kTable[] = {{${KEY_ID}, \"${PUBLIC_KEY}\"}};
}  // namespace

const char* builtInApiBase() { return R\"bwurl(${API_URL})bwurl\"; }
const char* builtInWebUrl() { return R\"bwurl(${WEB_URL})bwurl\"; }
const char* builtInWebName() { return R\"bwurl(${WEB_NAME})bwurl\"; }
std::span<const TrustedKeyRow> builtInTrustedKeyTable() { return kTable; }

}  // namespace launcher
")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
