// Opening addresses and folders on Linux: xdg-open started with an argument list (never a shell),
// standard input and output from /dev/null, no other descriptor of the launcher's. A small detached
// thread reaps it, so no zombie stays. A private address goes through an owner-only forwarding page
// in the runtime folder: /proc shows every process's arguments to every user, the browser's too.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/open_external.h"
#include "platform/system_random.h"

extern char** environ;

namespace launcher::platform {

namespace {

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may enter; else empty.
std::filesystem::path runtimeFolder() {
    const std::optional<std::string> value = environmentVariable("XDG_RUNTIME_DIR");
    if (!value || value->empty() || (*value)[0] != '/') return {};
    struct stat info;
    if (::lstat(value->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return {};
    }
    return std::filesystem::path(*value);
}

// The text for an HTML attribute value in double quotes.
std::string htmlAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&#39;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// A file: address for an absolute path, with every byte but letters, digits and "/._~-"
// percent-encoded.
std::string fileAddress(const std::filesystem::path& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char c : path.string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::strchr("/._~-", c) != nullptr;
        if (plain && byte != 0) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace

bool openWithSystem(const std::string& target, std::string& error) {
    if (target.empty() || target[0] == '-') {
        // xdg-open would read a leading "-" as one of its options.
        error = "not an address or folder";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Nothing else of the launcher's (the sign-in's listening port, connections, files) reaches
    // the opener or the browser it starts, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = rc == ENOENT ? "xdg-open is not installed" : std::strerror(rc);
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool openPrivately(const std::string& address, const std::filesystem::path& fallbackFolder,
                   std::filesystem::path& page, std::string& error) {
    page.clear();
    std::filesystem::path folder = runtimeFolder();
    if (folder.empty()) folder = fallbackFolder;
    std::uint64_t salt = 0;
    systemRandom(&salt, sizeof salt);
    char name[64];
    std::snprintf(name, sizeof name, "brickwald-sign-in-%016llx.html",
                  static_cast<unsigned long long>(salt));
    const std::string target = htmlAttribute(address);
    // The page leaves at once, by the refresh or by the script; the link is there for a browser
    // that does neither. No referrer: the sign-in site does not learn the page's name.
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n";
    html += "<meta name=\"referrer\" content=\"no-referrer\">\n";
    html += "<meta http-equiv=\"refresh\" content=\"0;url=" + target + "\">\n";
    html += "<title>Brickwald sign-in</title></head>\n";
    html += "<body><p><a id=\"go\" href=\"" + target + "\">Continue to the sign-in page</a></p>\n";
    html += "<script>location.replace(document.getElementById(\"go\").href);</script>\n";
    html += "</body></html>\n";
    const std::filesystem::path file = folder / name;
    if (folder.empty() || !writeOwnerOnlyFile(file, html)) {
        error = "could not write the sign-in page into " + folder.string();
        return false;
    }
    if (!openWithSystem(fileAddress(file), error)) {
        ::unlink(file.c_str());
        return false;
    }
    page = file;
    return true;
}

}  // namespace launcher::platform
