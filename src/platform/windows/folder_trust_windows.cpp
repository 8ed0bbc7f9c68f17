// Folder trust on Windows: nothing to check here. The data folder lies in the user's own profile
// folders, whose access lists keep other users out, and the files the launcher writes in it get
// owner-only access lists of their own (file_system_windows.cpp).
#include "platform/folder_trust.h"

namespace launcher::platform {

bool folderIsPrivate(const std::filesystem::path& /*folder*/, std::string& reason) {
    reason.clear();
    return true;
}

}  // namespace launcher::platform
