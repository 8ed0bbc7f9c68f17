// The command line on Linux: the bytes of argv are the arguments as given, taken as UTF-8; the
// standard streams are always the ones the program was started with.
#include "platform/program_start.h"

namespace launcher::platform {

std::vector<std::string> programArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

void useParentConsole() {}

}  // namespace launcher::platform
