// LauncherLog: kept lines, the log file with its rotation, game output split into lines.
#include "base/log.h"

#include <cstdio>
#include <system_error>

#include "base/files.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace launcher {

namespace {

constexpr const char* kGamePrefix = "  | ";
constexpr std::size_t kLastGameLines = 12;

void writeLine(std::FILE* out, const char* prefix, const std::string& text) {
    std::fputs(prefix, out);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

}  // namespace

LauncherLog::~LauncherLog() {
    closeLog();
}

void LauncherLog::openLog(const std::filesystem::path& path, bool append) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // A link or a pipe in the log's place is never written through (nor waited on): it is moved
    // aside, and said so in the new file.
    std::string notAFile;
    const bool regular = setAsideUnlessRegular(path, notAFile);
    if (!append && std::filesystem::exists(path, ec)) {
        std::filesystem::path old = path;
        old.replace_extension(".old.txt");
        std::filesystem::rename(path, old, ec);  // replaces an older one
    }

    std::unique_lock lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = platform::openFile(path, append ? "ab" : "wb");
    if (file_ && !append) {
        // Lines added before the file was opened (start-up messages) go in first.
        for (const LogLine& line : lines_)
            writeLine(file_, "", line.text);
        std::fflush(file_);
    }
    lock.unlock();
    if (!regular) logError(notAFile);
}

void LauncherLog::closeLog() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void LauncherLog::logInfo(std::string_view text) {
    addLine(LogKind::info, text);
}

void LauncherLog::logError(std::string_view text) {
    addLine(LogKind::error, text);
}

void LauncherLog::addLine(LogKind kind, std::string_view text) {
    std::string clean = cleanText(text);

    std::lock_guard lock(mutex_);
    // Time stamps are taken under the lock so that they never go backwards in the file.
    if (kind != LogKind::game) {
        platform::TimeOfDay now = platform::localTimeOfDay();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", now.hour, now.minute, now.second);
        clean.insert(0, stamp);
    }
    const char* prefix = kind == LogKind::game ? kGamePrefix : "";
    if (file_) {
        // Write errors are ignored: the memory copy and the echo still have the line.
        writeLine(file_, prefix, clean);
        std::fflush(file_);
    }
    if (echo_) writeLine(stderr, prefix, clean);

    lines_.push_back(LogLine{kind, std::move(clean)});
    while (lines_.size() > kMaxLines)
        lines_.pop_front();
    ++generation_;
}

void LauncherLog::gameOutput(std::string_view bytes) {
    std::string chunk;
    {
        std::lock_guard lock(mutex_);
        partial_.append(bytes);
        std::size_t lastFeed = partial_.rfind('\n');
        if (lastFeed == std::string::npos) {
            if (partial_.size() < kMaxPartial) return;
            chunk.swap(partial_);
        } else {
            chunk = partial_.substr(0, lastFeed);
            partial_.erase(0, lastFeed + 1);
            // One large read can leave a long unfinished line behind the last feed; cut it now so
            // that the kept partial stays under kMaxPartial.
            if (partial_.size() >= kMaxPartial) {
                chunk.push_back('\n');
                chunk.append(partial_);
                partial_.clear();
            }
        }
    }

    std::size_t start = 0;
    while (true) {
        std::size_t feed = chunk.find('\n', start);
        std::size_t end = feed == std::string::npos ? chunk.size() : feed;
        std::string_view piece(chunk.data() + start, end - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        addLine(LogKind::game, piece);
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
}

void LauncherLog::flushGameOutput() {
    std::string rest;
    {
        std::lock_guard lock(mutex_);
        rest.swap(partial_);
    }
    if (!rest.empty()) addLine(LogKind::game, rest);
}

LogSnapshot LauncherLog::logSnapshot() const {
    std::lock_guard lock(mutex_);
    LogSnapshot snapshot;
    snapshot.lines.assign(lines_.begin(), lines_.end());
    snapshot.generation = generation_;
    return snapshot;
}

std::uint64_t LauncherLog::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::string LauncherLog::lastGameLines() const {
    std::lock_guard lock(mutex_);
    std::vector<const LogLine*> game;
    for (const LogLine& line : lines_) {
        if (line.kind == LogKind::game) game.push_back(&line);
    }
    std::size_t first = game.size() > kLastGameLines ? game.size() - kLastGameLines : 0;
    std::string out;
    for (std::size_t i = first; i < game.size(); ++i) {
        out += game[i]->text;
        out += '\n';
    }
    return out;
}

std::string LauncherLog::allText() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const LogLine& line : lines_) {
        if (line.kind == LogKind::game) out += kGamePrefix;
        out += line.text;
        out += '\n';
    }
    return out;
}

void LauncherLog::setEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

}  // namespace launcher
