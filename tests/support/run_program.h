// Runs a program as a real child process with an argument list (never through a shell, so any
// byte in an argument or path stays as it is): wait for its exit code, collect what it wrote, or
// start it and keep it running. POSIX only: the tests and benchmarks that run programs are built
// for Linux, and in a Windows build this header declares nothing.
#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace launcher::testing {

// Where a standard stream goes when it is not kept: nowhere.
inline constexpr const char* kDiscard = "/dev/null";

struct ProgramOptions {
    std::filesystem::path folder{};  // working folder; empty: this process's
    std::string outputPath{};        // standard output into this file; empty: this process's
    std::string errorPath{};         // standard error likewise
    std::string inputPath{};         // standard input from this file; empty: this process's
    int outputDescriptor = -1;       // when set, standard output goes there (a pipe's write end)
    std::vector<std::string> addedEnvironment{};  // "NAME=value", after this process's own
};

// Starts args[0] (a path, or a name looked up on PATH) with args; its id, or -1.
inline pid_t startProgram(const std::vector<std::string>& args,
                          const ProgramOptions& options = {}) {
    if (args.empty()) return -1;
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> added = options.addedEnvironment;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (std::string& entry : added)
        env.push_back(entry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    if (options.outputDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.outputDescriptor, 1);
    } else if (!options.outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (!options.inputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, options.inputPath.c_str(), O_RDONLY, 0);
    }
    if (!options.errorPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, options.errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a started child; its exit code, or -1 when it did not exit normally (a signal, a
// sanitizer abort) or could not be waited for.
inline int waitForExit(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program and waits for it: its exit code, or -1 (not started, or no normal exit).
inline int runProgram(const std::vector<std::string>& args, const ProgramOptions& options = {}) {
    return waitForExit(startProgram(args, options));
}

// Runs the program and returns what it wrote to standard output when it exits with 0.
inline std::optional<std::string> programOutput(const std::vector<std::string>& args,
                                                ProgramOptions options = {}) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    options.outputDescriptor = ends[1];
    const pid_t pid = startProgram(args, options);
    close(ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while (pid > 0 &&
           ((got = read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))) {
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (waitForExit(pid) != 0) return std::nullopt;
    return output;
}

struct ProgramRun {
    int exitCode = -1;  // -1 when the child did not exit normally (a signal, a sanitizer abort)
    std::string out;
    std::string err;
};

// Runs args[0] with args; its standard output and error go through files in `folder`
// ("program.out", "program.err"), which are left there; its standard input is `input`.
inline ProgramRun runProgramIn(const std::filesystem::path& folder,
                               const std::vector<std::string>& args,
                               const std::string& input = "") {
    ProgramOptions options;
    options.inputPath = (folder / "program.in").string();
    writeFile(options.inputPath, input);
    options.outputPath = (folder / "program.out").string();
    options.errorPath = (folder / "program.err").string();
    ProgramRun run;
    run.exitCode = runProgram(args, options);
    run.out = readFile(options.outputPath);
    run.err = readFile(options.errorPath);
    return run;
}

}  // namespace launcher::testing

#endif  // _WIN32
