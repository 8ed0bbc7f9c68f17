// The file server of tests/release/range_server.py as a child process on 127.0.0.1: serves the
// files of a folder with switchable Range misbehaviour and logs the Range headers it was sent.
// Linux only (python3).
#pragma once

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace launcher::testing {

class RangeServer {
public:
    // `script`: the path of range_server.py.
    explicit RangeServer(const std::string& script) {
        std::filesystem::create_directories(files());
        pid_ = startProgram(
            {"python3", script, files().string(), (dir_ / "port").string(), log().string()});
        if (pid_ > 0 && waitFor(dir_ / "port")) port_ = std::stoi(readFile(dir_ / "port"));
    }
    ~RangeServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitForExit(pid_);
        }
    }
    RangeServer(const RangeServer&) = delete;
    RangeServer& operator=(const RangeServer&) = delete;

    bool running() const { return port_ > 0; }
    std::filesystem::path files() const { return dir_ / "files"; }
    std::filesystem::path log() const { return dir_ / "requests.log"; }
    // The address of files()/name with the behaviour `query` ("cut=100&range=ignore").
    std::string url(const std::string& name, const std::string& query = {}) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/files/" + name +
               (query.empty() ? "" : "?" + query);
    }
    // One JSON text per request since the last call.
    std::vector<std::string> takeRequests() {
        std::vector<std::string> lines;
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(log());
        return lines;
    }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace launcher::testing
