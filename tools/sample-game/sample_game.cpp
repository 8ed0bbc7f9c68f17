// brickwald (sample): a stand-in for the game program, for tests and local trials.
//
// It prints what it was started with, then does what its arguments ask, in order:
//   arg <i>: <text>       every argument after the program name, one line each
//   env: <NAME>           every BRICKWALD_ variable it received, by name only (values can be
//                         credentials and are never printed), sorted
//   cwd: <path>           its working folder
//   certificate: <what>   with BRICKWALD_CERT only: whether the certificate names the public key
//                         of the working folder's "identity.key" ("names this folder's
//                         identity", "names another identity", "not readable", "no identity
//                         here"), then "certificate format: N"
// Actions (any other argument is ignored, so the launcher's own game arguments pass through):
//   --lines N             print N lines "line 1" .. "line N" on standard output
//   --long N              print one line of N "x" characters
//   --stderr TEXT         print TEXT as a line on standard error
//   --sleep MS            sleep MS milliseconds
//   --touch PATH          create the file PATH holding "done"
//   --wait-for PATH       wait (up to 60 s) until the file PATH exists
//   --check-fd N          print "fd N open" or "fd N closed" (Linux)
//   --signal N            end by the signal N
//   --exit CODE           end with the exit code CODE
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "account/certificate.h"
#include "base/files.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"

#if defined(__linux__)
#include <fcntl.h>
extern char** environ;
#elif defined(_WIN32)
#define environ _environ  // the C runtime's copy of the environment block
#endif

namespace {

void printLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::vector<std::string> brickwaldVariables() {
    std::vector<std::string> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (name.rfind("BRICKWALD_", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the certificate the launcher passed says about this folder's identity key.
void checkCertificate(const char* text) {
    launcher::PlayerCertificate certificate;
    if (!launcher::readCertificate(text, certificate)) {
        printLine("certificate: not readable");
        return;
    }
    std::string file;
    std::vector<std::uint8_t> seed;
    std::istringstream words;
    std::string unread;  // no key file: the word below stays empty and is reported as such
    if (launcher::readFileLimited("identity.key", 4096, file, unread)) words.str(file);
    std::string word;
    words >> word;
    if (!launcher::fromHex(word, 32, seed)) {
        printLine("certificate: no identity here");
        return;
    }
    std::array<std::uint8_t, 32> seedBytes{};
    std::copy(seed.begin(), seed.end(), seedBytes.begin());
    const launcher::KeyPair identity = launcher::makeKeyPair(seedBytes);
    printLine(identity.publicKey == certificate.identityKey
                  ? "certificate: names this folder's identity"
                  : "certificate: names another identity");
    printLine("certificate format: " + std::to_string(certificate.version));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        printLine("arg " + std::to_string(i) + ": " + argv[i]);
    for (const std::string& name : brickwaldVariables())
        printLine("env: " + name);
    std::error_code ec;
    printLine("cwd: " + std::filesystem::current_path(ec).string());
    if (const char* certificate = std::getenv("BRICKWALD_CERT")) checkCertificate(certificate);

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (!hasValue) break;
        const char* value = argv[i + 1];
        long number = std::strtol(value, nullptr, 10);
        if (arg == "--lines") {
            for (long n = 1; n <= number; ++n)
                printLine("line " + std::to_string(n));
        } else if (arg == "--long") {
            printLine(std::string(static_cast<std::size_t>(std::max(number, 0L)), 'x'));
        } else if (arg == "--stderr") {
            std::fputs((std::string(value) + "\n").c_str(), stderr);
            std::fflush(stderr);
        } else if (arg == "--sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(number));
        } else if (arg == "--touch") {
            std::ofstream(value) << "done";
        } else if (arg == "--wait-for") {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::error_code missing;
            while (!std::filesystem::exists(value, missing) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else if (arg == "--check-fd") {
#if defined(__linux__)
            bool open = ::fcntl(static_cast<int>(number), F_GETFD) != -1;
            printLine("fd " + std::to_string(number) + (open ? " open" : " closed"));
#endif
        } else if (arg == "--signal") {
            std::fflush(nullptr);
            std::signal(static_cast<int>(number), SIG_DFL);
            std::raise(static_cast<int>(number));
            return 120;  // not reached for a fatal signal
        } else if (arg == "--exit") {
            std::fflush(nullptr);
            return static_cast<int>(number);
        } else {
            continue;
        }
        ++i;
    }
    return 0;
}
