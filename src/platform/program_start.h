// What a program does with its command line and console before anything else.
#pragma once

#include <string>
#include <vector>

namespace launcher::platform {

// The arguments after the program's name, as UTF-8. Linux: main's argv, whose bytes are the
// file names and texts as given. Windows: the wide command line (GetCommandLineW split by
// CommandLineToArgvW), since main's argv holds them in the ANSI code page, where a name outside
// it arrives as question marks; `argv` is used only when the wide one cannot be read.
std::vector<std::string> programArguments(int argc, const char* const* argv);

// Windows: a GUI program has no console, so when it was started from one (a command prompt) and
// its standard output and error lead nowhere, it attaches to that console and writes there, so
// that --help and the install texts show as with a console program. Nothing on Linux, where the
// standard streams are always the ones the program was given.
void useParentConsole();

}  // namespace launcher::platform
