// File services on Windows:
// - openFile: reading through _wfopen with the UTF-16 path and the "N" flag, so started programs
//   (the game) do not inherit the launcher's open files. Writing and appending through CreateFileW
//   with a handle that is not inherited and an owner-only access list (below), turned into a
//   stdio stream with _open_osfhandle and _fdopen; a file that was there before gets the same list
//   (SetKernelObjectSecurity), as far as this user may change it.
// - keepFromChildren: SetHandleInformation without HANDLE_FLAG_INHERIT (sockets are handles).
// - commitFile: the C runtime's _commit (FlushFileBuffers underneath).
// - syncFolder: nothing; NTFS keeps a completed rename without a folder flush.
// - makePrivateFolder: the folder gets an owner-only access list that the files and folders made
//   in it inherit; an existing one of this user's is given it when it grants anyone else access
//   (what is inside keeps its lists; the launcher's own files get theirs when next written).
// - writeOwnerOnlyFile: CreateFileW with CREATE_NEW and the owner-only access list.
// The owner-only access list: protected (no ACEs are inherited from the folders above) and
// holding one ACE, full access for the user this process runs as. Administrators and the system
// account get no ACE; they reach such files only through their privileges (backup, ownership).
// Left out: following or refusing links differently from the C runtime (links are followed).
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

namespace {

// The SID of the user this process runs as, copied out of the token once. Empty when the token
// could not be read.
const std::vector<std::uint8_t>& currentUserSid() {
    static const std::vector<std::uint8_t> sid = [] {
        std::vector<std::uint8_t> copy;
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return copy;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<std::uint8_t> info(size);
        if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
            PSID userSid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
            if (::IsValidSid(userSid)) {
                DWORD sidLength = ::GetLengthSid(userSid);
                copy.resize(sidLength);
                if (!::CopySid(sidLength, copy.data(), userSid)) copy.clear();
            }
        }
        ::CloseHandle(token);
        return copy;
    }();
    return sid;
}

// The owner-only access list as a security descriptor, for creating a file or folder
// (attributes()) or for setting on one that exists (setOn()). With `passedOn`, the ACE is
// inherited by the files and folders made inside (a folder's list). Owns the memory the
// descriptor points into, so it is neither copied nor moved.
class OwnerOnlyAccess {
public:
    explicit OwnerOnlyAccess(bool passedOn) {
        const std::vector<std::uint8_t>& sid = currentUserSid();
        if (sid.empty()) return;
        // One access-allowed ACE for the user: the ACL header, the ACE without its SidStart
        // member, and the SID.
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) +
                              static_cast<DWORD>(sid.size());
        aclBuffer_.resize(aclSize);
        const DWORD inheritance = passedOn ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
        valid_ = ::InitializeAcl(acl(), aclSize, ACL_REVISION) &&
                 ::AddAccessAllowedAceEx(acl(), ACL_REVISION, inheritance, FILE_ALL_ACCESS,
                                         const_cast<std::uint8_t*>(sid.data())) &&
                 ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE) &&
                 ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = valid_ ? &descriptor_ : nullptr;
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
    OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;

    // False when the user's SID could not be read: the attributes then ask for the folder's
    // inherited list (and a handle that is not inherited).
    bool valid() const { return valid_; }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

    // Gives an open file or folder (opened with WRITE_DAC) the list, protected, in place of
    // what it had. True on success. The descriptor is set as it is (SetKernelObjectSecurity):
    // SetSecurityInfo would also pass a folder's list on to what is inside, but Wine merges the
    // parent's ACEs into the list there, protected or not.
    bool setOn(HANDLE object) {
        return valid_ &&
               ::SetKernelObjectSecurity(
                   object, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                   &descriptor_);
    }

private:
    ACL* acl() { return reinterpret_cast<ACL*>(aclBuffer_.data()); }

    std::vector<std::uint8_t> aclBuffer_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool valid_ = false;
};

// The C runtime's errno for a failed CreateFileW, so that callers' messages say why.
int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// Opens a file for writing ("w": created or truncated; "a": created or appended to; "+": also
// for reading) with the owner-only access list. Null on failure, with errno set.
std::FILE* openForWriting(const std::filesystem::path& path, std::string_view mode) {
    const bool append = mode.find('a') != std::string_view::npos;
    const DWORD rights =
        GENERIC_WRITE | (mode.find('+') != std::string_view::npos ? GENERIC_READ : 0);
    // The C runtime's sharing for fopen: others may read and write the file meanwhile.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD disposition = append ? OPEN_ALWAYS : CREATE_ALWAYS;
    OwnerOnlyAccess access(false);
    // A new file is created with the list. An existing one keeps its own (CreateFileW ignores the
    // descriptor then) and is given the list through the handle, which needs WRITE_DAC: a file of
    // another user's that this user may write but not change is written as it is.
    bool mayProtect = access.valid();
    HANDLE file = ::CreateFileW(path.c_str(), rights | (mayProtect ? WRITE_DAC : 0), sharing,
                                access.attributes(), disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD outcome = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE && mayProtect && outcome == ERROR_ACCESS_DENIED) {
        mayProtect = false;
        file = ::CreateFileW(path.c_str(), rights, sharing, access.attributes(), disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        outcome = ::GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoFor(outcome);
        return nullptr;
    }
    if (outcome == ERROR_ALREADY_EXISTS && mayProtect) (void)access.setOn(file);

    int flags = mode.find('b') != std::string_view::npos ? _O_BINARY : _O_TEXT;
    if (append) flags |= _O_APPEND;
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), flags);
    if (fd < 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, std::string(mode).c_str());
    if (stream == nullptr) ::_close(fd);  // closes the handle too
    return stream;
}

// True when the list grants access to this user alone: no access-allowed ACE names anybody
// else. The system account does not count: like root on Linux it gets in anyway (it holds the
// backup privilege), and Wine lists it on every file. What the list denies does not matter here.
bool grantsOnlyUser(const ACL* dacl) {
    const std::vector<std::uint8_t>& user = currentUserSid();
    if (dacl == nullptr || user.empty()) return false;  // a null DACL lets everyone in
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(const_cast<ACL*>(dacl), i, &ace)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!::EqualSid(sid, const_cast<std::uint8_t*>(user.data())) &&
            !::IsWellKnownSid(sid, WinLocalSystemSid)) {
            return false;
        }
    }
    return true;
}

// What makePrivateFolder does with a folder that was there, open with READ_CONTROL (and
// WRITE_DAC when this user may change its list).
PrivateFolder protectExisting(HANDLE folder, OwnerOnlyAccess& access, bool tightenExisting) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return PrivateFolder::notOwned;
    }
    const std::vector<std::uint8_t>& user = currentUserSid();
    const bool owned = owner && ::EqualSid(owner, const_cast<std::uint8_t*>(user.data()));
    const bool onlyUser = grantsOnlyUser(dacl);
    ::LocalFree(descriptor);
    if (!owned || (!onlyUser && !tightenExisting)) return PrivateFolder::notOwned;
    if (onlyUser) return PrivateFolder::kept;
    return access.setOn(folder) ? PrivateFolder::tightened : PrivateFolder::kept;
}

}  // namespace

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    const std::string_view text = mode;
    if (text.find_first_of("wa") != std::string_view::npos) return openForWriting(path, text);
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

PrivateFolder makePrivateFolder(const std::filesystem::path& folder, bool tightenExisting) {
    std::error_code ec;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    OwnerOnlyAccess access(true);
    if (::CreateDirectoryW(folder.c_str(), access.attributes())) return PrivateFolder::made;
    if (::GetLastError() != ERROR_ALREADY_EXISTS || !std::filesystem::is_directory(folder, ec)) {
        return PrivateFolder::failed;
    }
    if (!access.valid()) return PrivateFolder::kept;  // nothing to compare with or to set

    // The folder itself, links followed; FILE_FLAG_BACKUP_SEMANTICS opens a folder.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC, sharing, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {  // a list this user may read but not change
        handle = ::CreateFileW(folder.c_str(), READ_CONTROL, sharing, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) return PrivateFolder::notOwned;
    const PrivateFolder result = protectExisting(handle, access, tightenExisting);
    ::CloseHandle(handle);
    return result;
}

bool writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes) {
    OwnerOnlyAccess access(false);
    if (!access.valid()) return false;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, access.attributes(), CREATE_NEW,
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
