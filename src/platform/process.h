// Child processes started with an argument list (never through a shell), for the game.
//
// The child's standard input is empty; its standard output and error go into one pipe that the
// launcher reads without blocking, or are discarded. The child gets none of the launcher's other
// open files and runs in its own session, so it is never stopped because the launcher ends or
// is interrupted from its terminal. Use on one thread at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher::platform {

struct ProcessSpec {
    std::vector<std::string> args;  // args[0] is the program's path (UTF-8); not searched in PATH
    std::filesystem::path workingDirectory;  // empty: the launcher's own
    std::vector<std::string> environment;    // "NAME=value" entries, the child's whole environment
    bool captureOutput = true;  // standard output and error into the pipe; else discarded
};

// What reading the output found.
enum class ReadResult {
    data,     // bytes were read
    noData,   // nothing available now
    finished  // the pipe is closed (every writer has ended) or there is no pipe
};

class ChildProcess {
public:
    // Starts the process. Null with an error text (for example "No such file or directory")
    // when it could not be started.
    static std::unique_ptr<ChildProcess> start(const ProcessSpec& spec, std::string& error);

    // Closes the pipe; never stops the process. A process that has not been waited for is left
    // to run (and is reaped by the system once the launcher has ended).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads what is available now, at most `maximum` bytes, appending to `out`. Never blocks.
    ReadResult readOutput(std::string& out, std::size_t maximum);

    // True once the process has ended; `exitCode` is then its exit status, or 128 + the signal
    // number when a signal ended it. Never blocks. Later calls give the same answer.
    bool hasEnded(int& exitCode);

    // The operating system's id of the process.
    long id() const;

    struct Native;  // the platform's handles, defined by the implementation

private:
    explicit ChildProcess(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// A copy of the launcher's own environment as "NAME=value" entries, in the system's order.
std::vector<std::string> currentEnvironment();

// Removes a variable from the launcher's own environment (so that started programs do not
// inherit it). Start-up only: not safe while other threads read the environment.
void removeEnvironmentVariable(const char* name);

}  // namespace launcher::platform
