// brickwald-account-service: a local stand-in for the account service and its web site, for the
// launcher's tests, demos and development. See README.md in this folder.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "server.h"

#ifndef BRICKWALD_DEFAULT_RELEASE_KEY
// Turns the command line into ServiceOptions, starts the server and keeps the process alive until
// the server ends or SIGINT or SIGTERM arrives. The stop signals are blocked before the server
// starts, and a separate thread waits for them and calls stop(). The exit code is 0 after a good
// run or --help, 1 when starting or running fails and 2 for a wrong command line.
#define BRICKWALD_DEFAULT_RELEASE_KEY "dev-release.key"
#endif

namespace {

using launcher::service::ServiceOptions;

const char* const kUsage =
    "usage: brickwald-account-service [options]\n"
    "  --port N               port on 127.0.0.1 (default 0: any free port)\n"
    "  --state DIR            keep accounts, logins and skins in DIR (default: in memory)\n"
    "  --releases DIR         serve the releases in DIR (see README.md for the layout)\n"
    "  --published DIR        serve the signed entries of DIR/manifest.json as they are,\n"
    "                         and DIR's files under /published/ (a made release)\n"
    "  --key FILE             release signing key (default: the build's development key)\n"
    "  --https                serve HTTPS with a self-signed certificate made at start\n"
    "  --cert-out FILE        where to write that certificate (default: DIR/service-cert.pem)\n"
    "  --auto-approve NAME    sign-in pages approve at once as NAME (made when missing)\n"
    "  --auto-deny            sign-in pages deny at once, as the Deny button does\n"
    "  --code-lifetime S      seconds an authorization code lasts (default 60)\n"
    "  --token-lifetime S     seconds an access token lasts (default 3600)\n"
    "  --refresh-lifetime S   seconds a refresh token lasts (default 2592000)\n"
    "  --max-cert-format N    newest player certificate format issued, 1 to 3 (default 3)\n"
    "  --misbehave JSON       a misbehaviour rule (repeatable; see README.md)\n";

bool parseInt(const std::string& text, int low, int high, int& out) {
    // Only digits pass, so signs and spaces are refused, and at most ten of them, so stoll cannot
    // overflow. For --port, "65536" gets through here and fails the range check below. `out`
    // changes only on success.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long long value = std::stoll(text);
    if (value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// False with a message on standard error when the command line is wrong.
bool parseOptions(int argc, char** argv, ServiceOptions& options, bool& help) {
    // Set before the loop so that --key can replace it.
    options.keyFile = BRICKWALD_DEFAULT_RELEASE_KEY;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the parsing at once: later arguments are not looked at, but an error before it
        // still wins.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        // Options without a value must be handled before the step below that takes the next
        // argument.
        if (arg == "--https") {
            options.https = true;
            continue;
        }
        if (arg == "--auto-deny") {
            options.autoDeny = true;
            continue;
        }
        // An unknown option at the very end also lands here, hence the wording of the message.
        if (i + 1 >= argc) {
            std::cerr << "brickwald-account-service: " << arg << " needs a value or is unknown\n";
            return false;
        }
        // Moves past the value, so the loop goes on with the next option. The value is taken as it
        // is, even when it begins with "--".
        const std::string value = argv[++i];
        // Stays true for the text options; only parseInt can turn it false.
        bool ok = true;
        if (arg == "--port")
            ok = parseInt(value, 0, 65535, options.port);
        else if (arg == "--state")
            options.stateDir = value;
        else if (arg == "--releases")
            options.releasesDir = value;
        else if (arg == "--published")
            options.publishedDir = value;
        else if (arg == "--key")
            options.keyFile = value;
        else if (arg == "--cert-out")
            options.certOut = value;
        else if (arg == "--auto-approve")
            options.autoApprove = value;
        else if (arg == "--code-lifetime")
            ok = parseInt(value, 1, 3600, options.codeLifetime);
        else if (arg == "--token-lifetime")
            ok = parseInt(value, 1, 604800, options.tokenLifetime);
        else if (arg == "--refresh-lifetime")
            ok = parseInt(value, 1, 365 * 86400, options.refreshLifetime);
        else if (arg == "--max-cert-format")
            ok = parseInt(value, 1, 3, options.maxCertificateFormat);
        else if (arg == "--misbehave")
            options.rules.push_back(value);
        else {
            std::cerr << "brickwald-account-service: unknown option " << arg << "\n";
            return false;
        }
        if (!ok) {
            std::cerr << "brickwald-account-service: bad value for " << arg << ": " << value
                      << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ServiceOptions options;
    bool help = false;
    if (!parseOptions(argc, argv, options, help)) {
        std::cerr << kUsage;
        return 2;
    }
    if (help) {
        std::cout << kUsage;
        return 0;
    }

    // SIGINT and SIGTERM are taken by one thread with sigwait; every other thread (the server's
    // included) inherits the blocked mask. Broken connections must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server starts, since a thread gets its mask when it is created. A
    // thread with these signals unblocked could receive one and end the process by the default
    // action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    launcher::service::AccountServer server;
    std::string error;
    if (!server.start(options, error)) {
        std::cerr << "brickwald-account-service: " << error << "\n";
        return 1;
    }
    // Started only after a successful start, so the early return above leaves no thread to join.
    // The server is captured by reference, which holds because main joins before it returns.
    std::thread signalWaiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // Runs on an ordinary thread rather than in a signal handler, so it may take locks. It is
        // also called after run() has returned by itself, so stop() has to cope with that.
        server.stop();
    });
    server.printBanner(std::cout);
    const bool ok = server.run();
    // Wakes the waiter when the server ended by itself.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    std::cerr << "brickwald-account-service: stopped" << std::endl;
    return ok ? 0 : 1;
}
