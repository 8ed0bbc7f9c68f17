// The open-file dialog on Windows: GetOpenFileNameW on a thread of its own (it blocks until the
// player closes it), owned by the launcher's window (the window of the thread that asked: the
// dialog's own thread has none, so GetActiveWindow there would give no owner and the dialog could
// open behind the launcher); the answer is handed over under a mutex.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commdlg.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_dialog.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

namespace {

struct HandOver {
    std::mutex mutex;
    FileDialogAnswer answer;
};

class SystemDialog : public FileDialog {
public:
    explicit SystemDialog(std::shared_ptr<HandOver> handOver) : handOver_(std::move(handOver)) {}

    FileDialogAnswer poll() override {
        std::lock_guard<std::mutex> lock(handOver_->mutex);
        return handOver_->answer;
    }

private:
    std::shared_ptr<HandOver> handOver_;
};

}  // namespace

std::unique_ptr<FileDialog> openPngFileDialog(const std::string& title, std::uintptr_t owner,
                                              std::string& error) {
    auto handOver = std::make_shared<HandOver>();
    const HWND ownerWindow = reinterpret_cast<HWND>(owner);
    try {
        std::thread([handOver, title, ownerWindow] {
            wchar_t file[32768] = L"";
            const std::wstring wideTitle = toWide(title);
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = ownerWindow;
            dialog.lpstrFilter = L"PNG image\0*.png\0";
            dialog.lpstrFile = file;
            dialog.nMaxFile = sizeof file / sizeof file[0];
            dialog.lpstrTitle = wideTitle.c_str();
            dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
            FileDialogAnswer answer;
            answer.done = true;
            if (GetOpenFileNameW(&dialog)) {
                answer.path = fromWide(file);
            } else if (const DWORD code = CommDlgExtendedError(); code != 0) {
                answer.error = "the dialog failed (code " + std::to_string(code) + ")";
            }
            std::lock_guard<std::mutex> lock(handOver->mutex);
            handOver->answer = answer;
        }).detach();
    } catch (const std::system_error& e) {
        error = e.what();
        return nullptr;
    }
    return std::make_unique<SystemDialog>(handOver);
}

}  // namespace launcher::platform
