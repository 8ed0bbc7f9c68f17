// brickwald-release: the publisher's tool for release keys, signed entries and manifests.
//
// Every command checks its input with the launcher's own rules, so what it signs the launcher
// accepts. Errors are one line on standard error and a non-zero exit code:
// 1 for refused input, 2 for a malformed command line.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/files.h"
#include "base/version.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "data/registry.h"
#include "net/http.h"
#include "net/url.h"
#include "platform/file_system.h"
#include "platform/names.h"
#include "release/archive.h"
#include "release/launcher_update.h"
#include "release/release_entry.h"
#include "release/verified_download.h"
#include "signing.h"

namespace launcher {
namespace {

namespace rs = release_signing;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
// The manifest element limits the launcher checks (bytes).
constexpr std::size_t kMaxEntryBytes = 65536;
constexpr std::size_t kMaxDownloadBytes = 2048;
// Input files larger than this are refused before reading (a manifest of many entries fits).
constexpr std::size_t kMaxInputBytes = 64u << 20;

// Printed on standard output when help is asked for, and on standard error when the command is
// missing or unknown.
constexpr const char* kUsageText =
    "usage: brickwald-release COMMAND ...\n"
    "\n"
    "  keygen OUT.key [--key-id N]      make a new signing key (owner-only file, never\n"
    "                                   overwritten); prints key_id and public lines\n"
    "  pubkey K.key                     print the key's id and public key\n"
    "  sign --key K.key [--key-id N] --entry ENTRY.json --download URL\n"
    "                                   print one signed manifest element\n"
    "  entry --kind KIND --channel CHANNEL --version V --released-at TIME [--commit C]\n"
    "        [--title T] [--notes N] PLATFORM=FILE...\n"
    "                                   print the entry text (compact, keys sorted, no final\n"
    "                                   line break) of the build files, ready to sign\n"
    "  manifest ELEMENT.json...         print a manifest document of the elements\n"
    "  verify --key-id N --public HEX [--kind game] [--channel release]\n"
    "         [--platform NAME] MANIFEST.json\n"
    "                                   print the accepted releases, then the problems\n"
    "  compare A B                      print -1, 0 or 1 (A older, equal, newer than B)\n"
    "  identity identity.key|-          print the identity public key of a seed read from a\n"
    "                                   file, or from standard input with -\n"
    "  unpack ARCHIVE DIR [--max-file N] [--max-total N] [--max-entries N]\n"
    "                                   unpack a .zip or .tar.gz as the launcher does (game\n"
    "                                   limits by default) into DIR, made if missing, empty\n"
    "  unpack ARCHIVE DIR --launcher PLATFORM\n"
    "                                   take the launcher program out of a launcher archive of\n"
    "                                   PLATFORM (linux-x64, windows-x64) as its self-update\n"
    "                                   does: its limits, its one program, its program check\n"
    "  fetch-check --manifest URL --key-id N --public HEX [--kind game] [--channel release]\n"
    "         [--platform NAME]         download and verify every accepted release of a\n"
    "                                   served manifest; prints VERSION ok or VERSION error\n"
    "  check-data DIR                   check the block and item files of a data folder (the\n"
    "                                   repository's data/) as the launcher does at start-up;\n"
    "                                   prints the first problem\n";

// Returns the code it was given, so a command can print its message and leave in one statement:
// `return error(...)`. Without a code the input counts as refused; command line mistakes pass
// kUsage.
int error(const std::string& text, int code = kRefused) {
    std::cerr << "brickwald-release: " << text << "\n";
    return code;
}

// A command's arguments: "--name value" options (only the names the command knows) and
// positional arguments.
struct Arguments {
    // Keys are stored without the leading dashes, as in "key-id".
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    std::string problem;  // empty when the command line was understood

    // Nullopt means the option was not given, which stays distinct from an option given with an
    // empty value.
    std::optional<std::string> option(const std::string& name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
};

// Starts at index 2, after the program name and the command. For example `keygen a.key --key-id 7`
// gives the positional "a.key" and the option "key-id" with "7". It stops at the first problem, so
// callers must test `problem` before they use the rest.
Arguments parseArguments(int argc, char** argv, std::initializer_list<std::string_view> known) {
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A single "-" does not start with two dashes and so counts as positional; identity relies
        // on this for standard input.
        if (!arg.starts_with("--")) {
            args.positional.emplace_back(arg);
            continue;
        }
        std::string name(arg.substr(2));
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            args.problem = "unknown option " + std::string(arg);
            return args;
        }
        if (i + 1 >= argc) {
            args.problem = "the option " + std::string(arg) + " needs a value";
            return args;
        }
        if (args.options.count(name)) {
            args.problem = "the option " + std::string(arg) + " is given twice";
            return args;
        }
        // The next argument is taken as the value whatever it looks like, even if it begins with
        // dashes, and the increment keeps it from being read again as an argument of its own.
        args.options[name] = argv[++i];
    }
    return args;
}

// Reads a whole file as raw bytes, without line break translation, because entries are signed byte
// for byte. On failure `problem` is set and `out` may hold part of the file.
bool readInput(const std::string& path, std::string& out, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "could not open " + path;
        return false;
    }
    out.clear();
    char block[65536];
    // Ends at the end of the file or once the limit is passed, so an oversized file costs at most
    // one block more than the limit. The last read is usually short and sets the fail state, yet
    // gcount still gives the bytes that arrived.
    while (in && out.size() <= kMaxInputBytes) {
        in.read(block, sizeof block);
        out.append(block, static_cast<std::size_t>(in.gcount()));
    }
    wipe(block, sizeof block);  // the input may be a secret (an identity seed)
    // Tests bad() and not fail(), since the normal short read at the end of a file sets fail too.
    if (in.bad()) {
        problem = "could not read " + path;
        return false;
    }
    // A file of exactly the limit is accepted; one byte more is refused.
    if (out.size() > kMaxInputBytes) {
        problem = path + " is too large";
        return false;
    }
    return true;
}

// Shared by keygen and pubkey, so both print the same two lines. The 32 bytes become 64 hex
// digits, the form that --public takes.
void printPublic(int keyId, const std::array<std::uint8_t, 32>& publicKey) {
    std::cout << "key_id " << keyId << "\npublic " << toHex(Bytes(publicKey)) << "\n";
}

int keygen(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {"key-id"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 1) return error("keygen needs one output file", kUsage);
    int keyId = 1;
    // Without --key-id the default of 1 stays. With it, a value that does not parse ends the
    // command before a key is made.
    if (auto id = args.option("key-id"); id && !rs::parseKeyId(*id, keyId)) {
        return error("the key id must be a number from 0 to 255", kUsage);
    }
    rs::SigningKey key;
    rs::generateSigningKey(keyId, key);
    std::string problem;
    // The file is written before anything is printed, so the public key on standard output belongs
    // to a key that was stored. A failed write prints only the error.
    if (!rs::writeKeyFile(args.positional[0], key, problem)) {
        return error(args.positional[0] + ": " + problem);
    }
    printPublic(key.keyId, rs::publicKeyOf(key));
    return 0;
}

int pubkey(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 1) return error("pubkey needs one key file", kUsage);
    rs::SigningKey key;
    std::string problem;
    if (!rs::readKeyFile(args.positional[0], key, problem)) {
        return error(args.positional[0] + ": " + problem);
    }
    printPublic(key.keyId, rs::publicKeyOf(key));
    return 0;
}

// Runs every check before the signing step: options, key file, entry size, entry content and
// download address. A refused input therefore leaves standard output empty.
int sign(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {"key", "key-id", "entry", "download"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    auto keyPath = args.option("key");
    auto entryPath = args.option("entry");
    auto download = args.option("download");
    if (!keyPath || !entryPath || !download || !args.positional.empty()) {
        return error("sign needs --key, --entry and --download", kUsage);
    }
    // Key ids run from 0 to 255, so -1 can stand for "no --key-id given".
    int keyId = -1;
    if (auto id = args.option("key-id"); id && !rs::parseKeyId(*id, keyId)) {
        return error("the key id must be a number from 0 to 255", kUsage);
    }

    rs::SigningKey key;
    std::string problem;
    if (!rs::readKeyFile(*keyPath, key, problem)) return error(*keyPath + ": " + problem);
    // The option does not change the key's id, it only confirms it: with a file that holds id 1,
    // `--key-id 2` is refused. This catches a mix-up of key files.
    if (keyId >= 0 && keyId != key.keyId) {
        return error("the key file holds key id " + std::to_string(key.keyId) + ", not " +
                     std::to_string(keyId));
    }
    std::string entry;
    if (!readInput(*entryPath, entry, problem)) return error(problem);
    if (entry.empty() || entry.size() > kMaxEntryBytes) {
        return error(*entryPath + ": an entry must hold 1 to 65536 bytes");
    }
    Release release;
    std::string entryError;
    // The parsed release is not used further on; the call is made for its verdict, so that an
    // entry the launcher could not read is never signed.
    if (!parseReleaseEntry(entry, release, &entryError)) {
        return error(*entryPath + ": " + entryError);
    }
    if (download->empty() || download->size() > kMaxDownloadBytes || !isAllowedUrl(*download)) {
        return error("insecure or malformed download address: " + *download);
    }
    // The entry is signed as it was read, with any final line break. Formatting or re-dumping it
    // before this point would change the bytes that the signature covers.
    std::string signature = rs::signReleaseEntry(entry, key);
    std::cout << rs::manifestElement(entry, signature, key.keyId, *download).dump(2) << "\n";
    return 0;
}

// Builds the entry from the options and one file record for each PLATFORM=FILE, then parses the
// result back before printing it.
int entry(int argc, char** argv) {
    Arguments args = parseArguments(
        argc, argv, {"kind", "channel", "version", "released-at", "commit", "title", "notes"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (!args.option("kind") || !args.option("channel") || !args.option("version") ||
        !args.option("released-at") || args.positional.empty()) {
        return error("entry needs --kind, --channel, --version, --released-at and PLATFORM=FILE",
                     kUsage);
    }
    nlohmann::json text = nlohmann::json::object();
    // An option that was not given leaves no key at all, not an empty one. The time is set
    // separately because its key is spelled with an underscore and the option with a dash.
    for (const char* name : {"kind", "channel", "version", "commit", "title", "notes"}) {
        if (auto value = args.option(name)) text[name] = *value;
    }
    text["released_at"] = *args.option("released-at");
    nlohmann::json files = nlohmann::json::object();
    for (const std::string& build : args.positional) {
        // Splits at the first equals sign, so a file path may contain more of them:
        // "linux-x64=out/a=b" names the file "out/a=b". A missing sign, an empty platform and an
        // empty path are all refused.
        const std::size_t equals = build.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == build.size()) {
            return error("a build file is given as PLATFORM=FILE, not " + build, kUsage);
        }
        const std::string platform = build.substr(0, equals);
        // Must come before `files[platform]` below, which creates the key; after that a repeated
        // platform could no longer be told from a new one.
        if (files.contains(platform)) return error("the platform " + platform + " is given twice");
        std::string problem;
        if (!rs::buildFileRecord(toPath(build.substr(equals + 1)), files[platform], problem)) {
            return error(problem);
        }
    }
    text["files"] = files;
    // Compact, keys in byte order: the same entry gives the same bytes, and so the same
    // signature, on every run.
    const std::string entryText = text.dump();
    Release release;
    std::string entryError;
    // Up to here the options were tested only for being present. This parse is what refuses a bad
    // value in them.
    if (!parseReleaseEntry(entryText, release, &entryError)) return error(entryError);
    // Written without a line break, so that redirecting the output to a file gives exactly the
    // bytes to sign.
    std::cout << entryText;
    return 0;
}

// Collects all elements before printing, so one unreadable or malformed file means no document at
// all. Signatures are not checked here; verify does that.
int manifest(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.empty()) return error("manifest needs at least one element file", kUsage);
    std::vector<nlohmann::json> elements;
    for (const std::string& path : args.positional) {
        std::string text, problem;
        if (!readInput(path, text, problem)) return error(problem);
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object. The one test below therefore covers broken JSON as well as arrays, numbers and
        // strings.
        nlohmann::json element = nlohmann::json::parse(text, nullptr, false);
        if (!element.is_object()) return error(path + ": not a JSON object");
        elements.push_back(std::move(element));
    }
    std::cout << rs::manifestDocument(elements);
    return 0;
}

// What verify and fetch-check check a manifest against: the one trusted key from --key-id and
// --public, and the manifest's kind, channel and platform.
struct ManifestCheck {
    std::vector<TrustedKey> keys;
    std::string kind;
    std::string channel;
    std::string platform;
};

// Fills `check` from the options (--key-id and --public must be present). Returns 0, or the exit
// code after the problem was printed.
int readManifestCheck(const Arguments& args, ManifestCheck& check) {
    int keyId = 0;
    if (!rs::parseKeyId(*args.option("key-id"), keyId)) {
        return error("the key id must be a number from 0 to 255", kUsage);
    }
    // The row holds only a pointer to these characters, so the string needs a name that outlives
    // the call; a temporary would be gone before the table is read.
    const std::string publicHex = *args.option("public");
    TrustedKeyRow row{keyId, publicHex.c_str()};
    // The key goes through the launcher's table loader as a table with one row. An empty result is
    // how a malformed key shows.
    check.keys = trustedKeysFromTable(std::span(&row, 1));
    if (check.keys.empty()) return error("the public key must be 64 hex digits", kUsage);
    check.kind = args.option("kind").value_or("game");
    check.channel = args.option("channel").value_or("release");
    // Without --platform the check is made for the system this tool runs on, so a manifest for
    // another system needs the option.
    check.platform = args.option("platform").value_or(platform::releasePlatformName());
    return 0;
}

// Exit code 0 means that the document was understood, not that every entry was accepted: refused
// entries are listed after the releases on standard output. A script that needs a failing code for
// them should use fetch-check.
int verify(int argc, char** argv) {
    Arguments args =
        parseArguments(argc, argv, {"key-id", "public", "kind", "channel", "platform"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (!args.option("key-id") || !args.option("public") || args.positional.size() != 1) {
        return error("verify needs --key-id, --public and one manifest file", kUsage);
    }
    ManifestCheck check;
    // readManifestCheck has already printed its message when the code is not 0, so nothing is
    // added here.
    if (const int code = readManifestCheck(args, check)) return code;

    std::string text, problem;
    if (!readInput(args.positional[0], text, problem)) return error(problem);
    Manifest result = parseManifest(text, check.kind, check.platform, check.channel, check.keys);
    if (!result.understood) {
        return error(args.positional[0] + ": not a JSON object with an \"entries\" array");
    }
    for (const Release& release : result.releases) {
        std::cout << release.version << " " << release.file.name << " " << release.file.size
                  << "\n";
    }
    for (const std::string& line : result.problems)
        std::cout << line << "\n";
    return 0;
}

int compare(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 2) return error("compare needs two versions", kUsage);
    // Both versions are validated first, so compareVersions never sees a malformed one. The result
    // is printed and is not the exit code, which is 0 for all three outcomes.
    for (const std::string& version : args.positional) {
        if (!isValidVersion(version)) return error("not a valid version: " + version);
    }
    std::cout << compareVersions(args.positional[0], args.positional[1]) << "\n";
    return 0;
}

// The identity key's seed is a secret: it is read from a file (identity.key) or standard input,
// never taken from the command line, where other users of the machine can see it.
int identity(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 1) {
        return error("identity needs a key file, or - to read the seed from standard input",
                     kUsage);
    }
    const std::string& source = args.positional[0];
    std::error_code ec;
    // An argument that names no file may be a seed typed by mistake. It is recognised here because
    // the "could not open" message further down would repeat it on the screen; this message does
    // not.
    if (source != "-" && !std::filesystem::exists(toPath(source), ec)) {
        std::vector<std::uint8_t> probe;
        const bool isSeed = fromHex(source, 32, probe);
        // Wipes by capacity, not size, so that bytes left in the reserved storage beyond the
        // current end are cleared as well.
        wipe(probe.data(), probe.capacity());
        if (isSeed) {
            return error(
                "a seed is never taken from the command line (other users can see it): "
                "give a file, or - and the seed on standard input",
                kUsage);
        }
    }
    std::FILE* in = source == "-" ? stdin : platform::openFile(toPath(source), "rb");
    if (in == nullptr) return error("could not open " + source);
    std::string text;
    // The result is kept and tested later, so that the file is closed and the text wiped whether
    // or not the read succeeded.
    const bool read = rs::readSecret(in, 4096, text);
    if (in != stdin) std::fclose(in);
    std::string_view hex = text;
    // Text files and piped input often end in a line break: 64 digits followed by "\r\n" are 66
    // characters and shrink back to 64 here. Only the end is trimmed.
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) {
        hex.remove_suffix(1);
    }
    std::vector<std::uint8_t> seed;
    const bool ok = read && fromHex(hex, 32, seed);
    // `hex` is a view into `text`, so the wipe must come after fromHex. It also comes before the
    // test, so the failing path clears the text too.
    wipe(text.data(), text.capacity());
    if (!ok) {
        wipe(seed.data(), seed.capacity());
        return error(source + ": not 64 hex digits");
    }
    std::array<std::uint8_t, 32> seedBytes{};
    std::copy(seed.begin(), seed.end(), seedBytes.begin());
    wipe(seed.data(), seed.capacity());
    KeyPair pair = makeKeyPair(seedBytes);
    wipe(seedBytes.data(), seedBytes.size());
    std::cout << toHex(Bytes(pair.publicKey)) << "\n";
    // The pair was derived from the seed, so it is wiped as a whole once the public half is
    // printed.
    wipe(&pair, sizeof pair);
    return 0;
}

// Accepts plain decimal digits only. Twenty characters is the length of 18446744073709551615, the
// largest 64-bit value; anything larger makes from_chars report an error. "10k" fails because
// parsing stops at the k, before the end. After a false result `out` may already have changed.
bool parseCount(std::string_view text, std::uint64_t maximum, std::uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out <= maximum;
}

// Empties `folder` (it was empty before) and removes it when this command made it.
void undoUnpack(const std::filesystem::path& folder, bool made) {
    std::error_code ignored;
    // A folder made by this command goes away entirely. One that the user supplied stays and only
    // loses its contents. Errors are ignored because the caller is about to report the real one.
    if (made) {
        std::filesystem::remove_all(folder, ignored);
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// The launcher program of each platform a launcher archive is made for: its file name and the
// first bytes of such a program (ELF, or MZ for Windows).
struct LauncherProgramKind {
    std::string_view platform;
    std::string_view name;
    std::string_view magic;
};
// The ELF marker is written as two literals because a hex escape takes in every hex digit that
// follows, and the E would be read as part of it.
constexpr LauncherProgramKind kLauncherPrograms[] = {
    {"linux-x64", "brickwald-launcher",
     "\x7f"
     "ELF"},
    {"windows-x64", "brickwald-launcher.exe", "MZ"},
};

// unpack --launcher: true when `program`, taken out of a launcher archive, begins as a program
// of the archive's system does.
bool isLauncherProgramOf(const LauncherProgramKind& kind, const std::filesystem::path& program,
                         std::string& problem) {
    // Four bytes are enough for the longest marker in the table.
    std::string start(4, '\0');
    std::ifstream in(program, std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cuts the buffer to what was really read. A file that is missing or too short then fails the
    // comparison below and is reported as the wrong kind of program.
    start.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (start.starts_with(kind.magic)) return true;
    problem = "The archive's launcher is not a " + std::string(kind.platform) + " program";
    return false;
}

// Works in two modes: a general archive with adjustable limits, or a launcher archive from which
// one program is taken and checked. The whole command line is checked before the folder is
// touched.
int unpack(int argc, char** argv) {
    Arguments args =
        parseArguments(argc, argv, {"max-file", "max-total", "max-entries", "launcher"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 2) return error("unpack needs an archive and a folder", kUsage);
    const LauncherProgramKind* launcherKind = nullptr;
    if (const auto platformName = args.option("launcher")) {
        // --launcher itself counts as one option, so a size above 1 means that a limit was given
        // with it.
        if (args.options.size() > 1) {
            return error("--launcher sets the limits itself: it takes no other option", kUsage);
        }
        for (const LauncherProgramKind& kind : kLauncherPrograms) {
            if (kind.platform == *platformName) launcherKind = &kind;
        }
        if (launcherKind == nullptr) {
            return error("--launcher needs linux-x64 or windows-x64, not " + *platformName, kUsage);
        }
    }
    // Starts from the game limits, and each option replaces just its own: `--max-file 1000` leaves
    // the total and the entry count alone. With --launcher these limits are not passed on.
    UnpackLimits limits = gameUnpackLimits();
    // Each row pairs an option name with a pointer into `limits`, so parseCount writes the number
    // straight into its field.
    for (auto [name, value, maximum] : {std::tuple<const char*, std::uint64_t*, std::uint64_t>{
                                            "max-file", &limits.maxFileBytes, UINT64_MAX},
                                        {"max-total", &limits.maxTotalBytes, UINT64_MAX}}) {
        if (auto text = args.option(name); text && !parseCount(*text, maximum, *value)) {
            return error(std::string("--") + name + " needs a number of bytes", kUsage);
        }
    }
    if (auto text = args.option("max-entries")) {
        std::uint64_t entries = 0;
        if (!parseCount(*text, UINT32_MAX, entries)) {
            return error("--max-entries needs a number", kUsage);
        }
        // The count was parsed as 64 bits and held to the 32-bit maximum, so the cast cannot cut
        // anything off.
        limits.maxEntries = static_cast<std::uint32_t>(entries);
    }
    const std::filesystem::path archive = toPath(args.positional[0]);
    const std::filesystem::path folder = toPath(args.positional[1]);
    std::error_code ec;
    // True only when the folder was missing and has now been created. It decides whether a failed
    // unpack removes the folder or just empties it.
    const bool made =
        !std::filesystem::exists(folder, ec) && std::filesystem::create_directories(folder, ec);
    std::string problem;
    std::filesystem::path program;
    // The program check depends on the path that unpackLauncherProgram fills in, so it runs only
    // after that call succeeds. All three calls report through the same `problem`.
    const bool ok =
        launcherKind != nullptr
            ? unpackLauncherProgram(archive, folder, launcherKind->name, program, problem) &&
                  isLauncherProgramOf(*launcherKind, program, problem)
            : unpackArchive(archive, folder, problem, limits);
    // The refused folder is recognised by the exact text of its message. If that wording changes
    // where it is produced, it must change here too, or the undo would empty a folder that was
    // already in use.
    if (!ok) {
        // Never empty a folder that held something: the launcher's own check refused it.
        if (made || problem != "The unpack folder must exist and be empty")
            undoUnpack(folder, made);
        return error(problem);
    }
    // Prints where the program lies inside the folder, so that a script can find it without
    // searching.
    if (launcherKind != nullptr) std::cout << toUtf8(program.lexically_relative(folder)) << "\n";
    return 0;
}

// Does over the network what verify does with a file, and then downloads each accepted release.
// Manifest problems go to standard error and the results, one line for each release, to standard
// output.
int fetchCheck(int argc, char** argv) {
    Arguments args =
        parseArguments(argc, argv, {"manifest", "key-id", "public", "kind", "channel", "platform"});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    auto url = args.option("manifest");
    if (!url || !args.option("key-id") || !args.option("public") || !args.positional.empty()) {
        return error("fetch-check needs --manifest, --key-id and --public", kUsage);
    }
    ManifestCheck check;
    if (const int code = readManifestCheck(args, check)) return code;

    std::unique_ptr<Http> http = makeHttp("brickwald-release");
    if (std::string reason; !http->available(reason)) return error(reason);
    HttpRequest request;
    request.url = *url;
    HttpResponse reply = http->fetch(request);
    // Status 0 means that no HTTP answer arrived, so the transport's own error text is shown in
    // place of a status number.
    if (reply.status != 200) {
        return error("could not fetch the manifest: " +
                     (reply.status == 0 ? reply.error : "HTTP " + std::to_string(reply.status)));
    }
    Manifest manifest =
        parseManifest(reply.body, check.kind, check.platform, check.channel, check.keys);
    if (!manifest.understood) {
        return error(*url + ": not a JSON object with an \"entries\" array");
    }
    for (const std::string& line : manifest.problems)
        std::cerr << "problem: " << line << "\n";
    // Without this, a manifest with an empty list would pass although nothing had been downloaded.
    if (manifest.releases.empty()) return error("the manifest has no release to check");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brickwald-fetch-check-" + randomHex());
    std::error_code ec;
    // create_directory also returns false when the folder already exists, so the command never
    // works in, and later deletes, a folder it did not make.
    if (!std::filesystem::create_directory(folder, ec)) {
        return error("could not create " + toUtf8(folder));
    }
    // A refused entry already makes the exit code 1, but the accepted releases are still
    // downloaded, so one run shows every result.
    bool allOk = manifest.problems.empty();
    for (const Release& release : manifest.releases) {
        InstallProgress progress;
        std::string problem;
        // A fresh random part for each file keeps releases with the same file name apart.
        const std::filesystem::path target =
            folder / toPath(".download-" + randomHex() + "-" + release.file.name);
        const bool ok =
            downloadVerified(*http, release, target, progress, problem, [](const std::string&) {});
        // Each file is deleted before the next download begins, so the temporary folder does not
        // grow with the number of releases.
        std::filesystem::remove(target, ec);
        // The flush makes each line appear at once, which shows progress while the next download
        // runs.
        std::cout << release.version << " " << (ok ? std::string("ok") : problem) << std::endl;
        allOk = allOk && ok;
    }
    std::filesystem::remove_all(folder, ec);
    return allOk ? 0 : kRefused;
}

// Loads a data folder the way the build embeds it (every .json file below it, named by its path
// inside the folder) through the launcher's own registry loader and its compiled-in id list.
int checkData(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, {});
    if (!args.problem.empty()) return error(args.problem, kUsage);
    if (args.positional.size() != 1) return error("check-data needs a data folder", kUsage);
    const std::filesystem::path root = toPath(args.positional[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        return error(args.positional[0] + " is not a folder");
    }
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    // Steps with increment(ec) because ++ would throw on an unreadable folder. An error ends the
    // loop and is reported after it, so a half-read folder is not checked as if it were complete.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::string text, problem;
        if (!readInput(toUtf8(it->path()), text, problem)) return error(problem);
        // With the root "data", the file "data/blocks/stone.json" gets the name
        // "blocks/stone.json". The next line turns Windows separators into slashes, so names are
        // the same on every system.
        std::string name = toUtf8(it->path().lexically_relative(root));
        std::replace(name.begin(), name.end(), '\\', '/');
        files.emplace_back(std::move(name), std::move(text));
    }
    if (ec) return error("could not read " + args.positional[0] + ": " + ec.message());
    // Filled only after `files` is complete: a growing vector moves its strings, which would break
    // entries that refer to them. `files` must also stay unchanged until loadRegistry has
    // returned.
    std::vector<DataFileEntry> table;
    for (const auto& [name, text] : files)
        table.push_back({name, text});

    Registry registry;
    std::string problem;
    if (!loadRegistry(table, compiledBlockIdNames(), registry, problem)) return error(problem);
    std::size_t blocks = 0, items = 0;
    for (const BlockInfo& record : registry.blocks) {
        // A record without an id stands for no block or item, so it is left out of the counts.
        if (record.id.empty()) continue;
        // The conditional picks the counter itself, not a copy of it, so the increment reaches
        // `items` or `blocks`.
        ++(record.render == RenderKind::item ? items : blocks);
    }
    std::cout << args.positional[0] << ": " << blocks << " blocks and " << items
              << " items are fine\n";
    return 0;
}

}  // namespace
}  // namespace launcher

int main(int argc, char** argv) {
    using namespace launcher;
    // Must come before argv[1] is read as the command.
    if (argc < 2) {
        std::cerr << kUsageText;
        return kUsage;
    }
    std::string_view command = argv[1];
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsageText;
        return 0;
    }
    if (command == "keygen") return keygen(argc, argv);
    if (command == "pubkey") return pubkey(argc, argv);
    if (command == "sign") return sign(argc, argv);
    if (command == "entry") return entry(argc, argv);
    if (command == "manifest") return manifest(argc, argv);
    if (command == "verify") return verify(argc, argv);
    if (command == "compare") return compare(argc, argv);
    if (command == "identity") return identity(argc, argv);
    if (command == "unpack") return unpack(argc, argv);
    if (command == "fetch-check") return fetchCheck(argc, argv);
    if (command == "check-data") return checkData(argc, argv);
    // Reached only when no name above matched, since each command returns its own exit code
    // directly.
    std::cerr << "brickwald-release: unknown command " << command << "\n" << kUsageText;
    return kUsage;
}
