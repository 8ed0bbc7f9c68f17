// Runs a program (a tool of this build) as a real child process with an argument list and
// collects its exit code and what it wrote to standard output and error. POSIX only.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace launcher::testing {

struct ProgramRun {
    int exitCode = -1;  // -1 when the child did not exit normally (a signal, a sanitizer abort)
    std::string out;
    std::string err;
};

// Runs args[0] with args; its standard output and error go through files in `folder`
// ("program.out", "program.err"), which are left there.
inline ProgramRun runProgramIn(const std::filesystem::path& folder,
                               const std::vector<std::string>& args) {
    const std::string outPath = (folder / "program.out").string();
    const std::string errPath = (folder / "program.err").string();
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0) return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

}  // namespace launcher::testing
