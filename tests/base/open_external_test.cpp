/*
 * Checks how a link or folder is handed to the system's opener, by pointing PATH at folders the
 * tests fill themselves. One test plants a script under the opener's name and compares what it
 * received with what was sent; the others cover an opener that cannot be found and targets that
 * are refused. Failures come back as false plus an error text, and openExternal puts that same
 * text into a log line.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "platform/open_external.h"
#include "support/scoped_path.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScopedPath;
using testing::TempDir;
using testing::waitFor;
using testing::writeFile;

TEST(OpenWithSystem, PassesTargetAsOneUnchangedArgument) {
    TempDir dir;
    // A stand-in opener that records how many arguments it got and the first one, byte for byte.
    fs::path script = dir / "bin" / "xdg-open";
    // The argument goes to arg.tmp and is renamed last, so once arg exists both it and count are
    // complete, and waiting for arg alone is enough.
    writeFile(script,
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/..\"\n"
              "printf '%s' \"$#\" > \"$out/count\"\n"
              "printf '%s' \"$1\" > \"$out/arg.tmp\"\n"
              "mv \"$out/arg.tmp\" \"$out/arg\"\n");
    ::chmod(script.c_str(), 0755);
    // The stand-in comes first; the system folders give the script its tools.
    ScopedPath path((dir / "bin").string() + ":/usr/bin:/bin");

    // If a shell parsed this text, $(touch ...) would create the file pwned and the blanks would
    // split it into several arguments.
    const std::string target = "https://example.test/a b?q=1&r=2;$(touch " +
                               (dir / "pwned").string() + "); rm -rf x `id` 'q\" \\ |cat";
    std::string error;
    ASSERT_TRUE(platform::openWithSystem(target, error)) << error;
    ASSERT_TRUE(waitFor(dir / "arg"));
    EXPECT_EQ(readFile(dir / "count"), "1");
    EXPECT_EQ(readFile(dir / "arg"), target);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(OpenWithSystem, MissingOpenerIsAnError) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    ScopedPath path((dir / "empty").string());
    std::string error;
    EXPECT_FALSE(platform::openWithSystem("https://example.test/", error));
    EXPECT_FALSE(error.empty());

    LauncherLog log;
    openExternal(log, "/some/folder");
    auto lines = log.logSnapshot().lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LogKind::error);
    EXPECT_NE(lines[0].text.find("] Could not open /some/folder: " + error), std::string::npos)
        << lines[0].text;
}

TEST(OpenWithSystem, RefusesTargetsReadAsOptions) {
    std::string error;
    // With its leading dash the opener could take this target for an option of its own.
    EXPECT_FALSE(platform::openWithSystem("--help", error));
    EXPECT_FALSE(platform::openWithSystem("", error));
}

}  // namespace
}  // namespace launcher
