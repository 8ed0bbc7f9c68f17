// The open-file dialog on Linux: zenity, else kdialog, found on PATH and started as a child
// process with an argument list (never a shell). Its standard output is the chosen path; exit
// code 1 means the player cancelled.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/file_dialog.h"
#include "platform/process.h"

namespace launcher::platform {

namespace {

// Enough for any path the dialog prints.
constexpr std::size_t kMaxAnswerBytes = 65536;

// The first executable file `name` in the folders of PATH; empty when there is none.
std::string findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') continue;  // only absolute folders
        const std::string candidate = std::string(folder) + "/" + std::string(name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

class ProgramDialog : public FileDialog {
public:
    explicit ProgramDialog(std::unique_ptr<ChildProcess> child) : child_(std::move(child)) {}

    FileDialogAnswer poll() override {
        if (answer_.done) return answer_;
        while (output_.size() <= kMaxAnswerBytes &&
               child_->readOutput(output_, 4096) == ReadResult::data) {
        }
        int code = 0;
        if (!child_->hasEnded(code)) return answer_;
        while (output_.size() <= kMaxAnswerBytes &&
               child_->readOutput(output_, 4096) == ReadResult::data) {
        }
        answer_.done = true;
        if (code == 0) {
            std::string path = output_.substr(0, output_.find('\n'));
            if (!path.empty() && path[0] == '/') answer_.path = path;
        } else if (code != 1) {
            answer_.error = "the dialog program ended with code " + std::to_string(code);
        }
        child_.reset();
        return answer_;
    }

private:
    std::unique_ptr<ChildProcess> child_;
    std::string output_;
    FileDialogAnswer answer_;
};

}  // namespace

std::unique_ptr<FileDialog> openPngFileDialog(const std::string& title, std::uintptr_t /*owner*/,
                                              std::string& error) {
    ProcessSpec spec;
    spec.environment = currentEnvironment();
    spec.captureOutput = true;
    if (const std::string zenity = findOnPath("zenity"); !zenity.empty()) {
        spec.args = {zenity, "--file-selection", "--title=" + title,
                     "--file-filter=PNG image | *.png"};
    } else if (const std::string kdialog = findOnPath("kdialog"); !kdialog.empty()) {
        spec.args = {kdialog, "--title", title, "--getopenfilename", ".", "*.png|PNG image"};
    } else {
        error = "neither zenity nor kdialog is installed";
        return nullptr;
    }
    std::unique_ptr<ChildProcess> child = ChildProcess::start(spec, error);
    if (!child) return nullptr;
    return std::make_unique<ProgramDialog>(std::move(child));
}

}  // namespace launcher::platform
