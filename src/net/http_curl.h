// The libcurl client (Linux) with a library file of the caller's choosing.
//
// makeHttp gives the client on the system's libcurl (kCurlLibraryFile), loaded at run time the
// first time a client needs it. makeCurlHttp gives a client on another file, loaded on its own
// and likewise only when needed; tests use it to see what the player gets when the library
// cannot be loaded or lacks a function.
#pragma once

#include <memory>
#include <string>

#include "net/http.h"

namespace launcher {

// The file name of libcurl's runtime library as the loader finds it (Debian's libcurl4).
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// A client on `libraryFile` (a name the loader searches for, or a path). When the file cannot be
// loaded or lacks a function the client is unavailable: `available` says so in a sentence naming
// the file and the loader's reason, and every exchange fails with that same sentence.
std::unique_ptr<Http> makeCurlHttp(const std::string& userAgent, const std::string& libraryFile);

}  // namespace launcher
