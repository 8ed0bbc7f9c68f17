// File services on Windows:
// - openFile: _wfopen with the UTF-16 path and the "N" flag, so started programs (the game) do
//   not inherit the launcher's open files.
// - keepFromChildren: SetHandleInformation without HANDLE_FLAG_INHERIT (sockets are handles).
// - commitFile: the C runtime's _commit (FlushFileBuffers underneath).
// - syncFolder: nothing; NTFS keeps a completed rename without a folder flush.
// - makePrivateFolder: creates the folder; the user's profile folders (APPDATA) are private to
//   the user already, so no access list is changed.
// - writeOwnerOnlyFile: CreateFileW with CREATE_NEW and a protected DACL that grants the current
//   user, and nobody else, access (no ACEs are inherited from the folder).
#include <windows.h>

#include <io.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    std::wstring wideMode = toWide(std::string(mode) + "N");
    return ::_wfopen(path.c_str(), wideMode.c_str());
}

bool keepFromChildren(std::intptr_t handle) {
    return ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0) != 0;
}

bool commitFile(std::FILE* file) {
    return ::_commit(::_fileno(file)) == 0;
}

void syncFolder(const std::filesystem::path&) {}

PrivateFolder makePrivateFolder(const std::filesystem::path& folder, bool) {
    std::error_code ec;
    const bool made = std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return PrivateFolder::failed;
    return made ? PrivateFolder::made : PrivateFolder::kept;
}

namespace {

// The SID of the user this process runs as, copied out of the token. Empty on failure.
std::vector<std::uint8_t> currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> info(size);
    std::vector<std::uint8_t> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        PSID userSid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        if (::IsValidSid(userSid)) {
            DWORD sidLength = ::GetLengthSid(userSid);
            sid.resize(sidLength);
            if (!::CopySid(sidLength, sid.data(), userSid)) sid.clear();
        }
    }
    ::CloseHandle(token);
    return sid;
}

}  // namespace

bool writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes) {
    std::vector<std::uint8_t> sid = currentUserSid();
    if (sid.empty()) return false;
    // One access-allowed ACE for the user: the ACL header, the ACE without its SidStart member,
    // and the SID.
    DWORD aclSize =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid.size());
    std::vector<std::uint8_t> aclBuffer(aclSize);
    auto* acl = reinterpret_cast<ACL*>(aclBuffer.data());
    SECURITY_DESCRIPTOR descriptor{};
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid.data()) ||
        !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;

    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        ok = ::WriteFile(file, data, chunk, &written, nullptr) && written > 0;
        data += written;
        left -= written;
    }
    if (ok && !::FlushFileBuffers(file)) ok = false;
    if (!::CloseHandle(file)) ok = false;
    if (!ok) ::DeleteFileW(path.c_str());
    return ok;
}

}  // namespace launcher::platform
