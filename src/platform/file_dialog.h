// The system's open-file dialog for one PNG picture, running beside the frames: the launcher
// asks for the answer once per frame and never waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace launcher::platform {

struct FileDialogAnswer {
    bool done = false;  // the dialog has closed; the fields below are final
    std::string path;   // the chosen file (UTF-8); empty when the player cancelled
    std::string error;  // why the dialog failed, or empty
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Never blocks. Once `done` was returned, later calls return the same answer.
    virtual FileDialogAnswer poll() = 0;
};

// Opens the dialog with one filter, "PNG image" (*.png), no default folder and a single
// selection. `owner`: the native handle of the window the dialog belongs to (nativeWindowHandle),
// 0 for none. Null with `error` when no dialog could be started. Linux: zenity, else kdialog,
// found on PATH and started with an argument list (the owner is not passed on); Windows: the
// system's dialog on its own thread, owned by that window, so that it opens in front of it and
// the window waits behind it.
std::unique_ptr<FileDialog> openPngFileDialog(const std::string& title, std::uintptr_t owner,
                                              std::string& error);

}  // namespace launcher::platform
