// A headless launcher for the tests that kill it or make it wait: the start-up, frame loop and
// shutdown of the real program, with the account server's address from the command line (the
// program itself only has the built-in one).
//
// Usage: launcher_child DATA_DIR API_BASE SECONDS [offline]
// Runs for SECONDS of frame time, then closes as if its window had been closed.
#include <cstdlib>
#include <cstring>

#include "app/launcher_app.h"

int main(int argc, char** argv) {
    using namespace launcher;
    if (argc < 4) return 2;
    LauncherOptions options;
    options.dataDir = argv[1];
    options.apiBase = argv[2];
    options.offline = argc > 4 && std::strcmp(argv[4], "offline") == 0;
    LauncherApp app(std::move(options), true);
    app.quitAfterSeconds = std::atof(argv[3]);
    app.openLauncherLog();
    if (!app.setUpServices()) return 2;
    app.prepareFirstState();
    app.runLoop();
    return app.shutDown();
}
