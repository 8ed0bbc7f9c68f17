// The launcher's own program file, and starting a launcher program that lives on by itself (the
// restart into an updated launcher, the hand-over to the installed copy).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher::platform {

// The full path of the running program (/proc/self/exe; GetModuleFileNameW). Empty when the
// system cannot tell.
std::filesystem::path ownProgramPath();

// True when a rename may replace a running program's file in one step (Linux). Windows refuses
// that, so there the running file is first moved aside.
bool canReplaceRunningProgram();

// Starts `program` with `arguments` (after the program itself, as UTF-8) and does not wait for
// it: it runs in its own session (Linux) and inherits the standard streams, so it outlives this
// process. `environment`: the child's whole environment as "NAME=value" entries; empty inherits
// this process's. `workingDirectory`: empty keeps the current one. False with the system's
// message in `error` when it could not be started.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& workingDirectory, std::string& error);

}  // namespace launcher::platform
