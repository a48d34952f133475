#include "render/OutputFailure.h"
#include "render/OutputFile.h"
#include "surface/TestPause.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <windows.h>

namespace ortalvin {

namespace {

// The reasons a user meets most are told in the Linux tool's words.
std::runtime_error systemFailure(const std::filesystem::path& output, DWORD reason) {
    switch (reason) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return cannotWrite(output, std::generic_category().message(ENOENT));
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return cannotWrite(output, std::generic_category().message(EACCES));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return cannotWrite(output, std::generic_category().message(ENOSPC));
    default:
        return cannotWrite(output, std::system_category().message(static_cast<int>(reason)));
    }
}

std::optional<FileIdentity> identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 |
                            information.nFileIndexLow};
}

bool isFigure(HANDLE handle, const std::optional<FileIdentity>& figure) {
    return figure && identityOf(handle) == figure;
}

// A handle to look at what a name stands for, whatever it is, without
// reading or writing it; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE lookAt(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// The temporary file's name while it has one, for Ctrl+C, Ctrl+Break and a
// closed console, which end the tool from a thread of their own.
CRITICAL_SECTION temporaryLock;
std::wstring namedTemporary;

BOOL WINAPI removeTemporaryAndEnd(DWORD) {
    EnterCriticalSection(&temporaryLock);
    if (!namedTemporary.empty()) {
        DeleteFileW(namedTemporary.c_str());
    }
    // Held on: the tool ends without leaving it, so nothing names another
    // temporary file meanwhile.
    return FALSE;
}

class TemporaryHeld {
  public:
    TemporaryHeld() { EnterCriticalSection(&temporaryLock); }
    ~TemporaryHeld() { LeaveCriticalSection(&temporaryLock); }
    TemporaryHeld(const TemporaryHeld&) = delete;
    TemporaryHeld& operator=(const TemporaryHeld&) = delete;
};

void catchConsoleEnds() {
    static const bool caught = [] {
        InitializeCriticalSection(&temporaryLock);
        SetConsoleCtrlHandler(removeTemporaryAndEnd, TRUE);
        return true;
    }();
    (void)caught;
}

std::wstring temporaryNameFor(const std::wstring& name) {
    static std::mt19937 numbers{std::random_device{}()};
    return L'.' + name.substr(0, 200) + L'.' + std::to_wstring(numbers() % 1000000000) + L".tmp";
}

void writeAll(HANDLE handle, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
        }
        if (written == 0) {
            throw std::system_error(ERROR_DISK_FULL, std::system_category());
        }
        bytes = bytes.subspan(written);
    }
}

} // namespace

// Windows keeps the standard handles apart from the files a program opens,
// so none of those can pass for one of them.
void keepStandardDescriptorsApart() {}

void refuseTheFigure(const std::filesystem::path& output,
                     const std::optional<FileIdentity>& figure) {
    if (output == "-") {
        if (isFigure(GetStdHandle(STD_OUTPUT_HANDLE), figure)) {
            throw theFigure(output);
        }
        return;
    }
    const Handle looked(lookAt(output));
    if (looked.valid() && isFigure(looked.get(), figure)) {
        throw theFigure(output);
    }
}

struct OutputFile::State {
    std::filesystem::path output;
    std::optional<FileIdentity> figure;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool ownsHandle = false;
    bool replacing = false;
    // Replacing: the temporary file's full name; empty once it has none.
    std::wstring temporary;

    ~State() {
        if (ownsHandle) {
            CloseHandle(handle);
        }
        if (!temporary.empty()) {
            const TemporaryHeld held;
            DeleteFileW(temporary.c_str());
            namedTemporary.clear();
        }
    }

    void useHandle(HANDLE standard) {
        if (isFigure(standard, figure)) {
            throw theFigure(output);
        }
        handle = standard;
    }

    // A device such as NUL or CON, or a pipe, takes the bytes as they come.
    void openInPlace() {
        handle = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            throw systemFailure(output, GetLastError());
        }
        ownsHandle = true;
    }

    void replace(bool exists) {
        const std::wstring name = output.filename().wstring();
        if (name.empty() || name == L"." || name == L"..") {
            throw systemFailure(output, ERROR_DIRECTORY);
        }
        catchConsoleEnds();
        const std::filesystem::path parent = output.parent_path();
        for (int attempt = 0;; ++attempt) {
            const TemporaryHeld held;
            const std::wstring candidate = (parent / temporaryNameFor(name)).wstring();
            // Shared for deletion, so Ctrl+C can remove it while it is open.
            handle = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                ownsHandle = true;
                replacing = true;
                temporary = candidate;
                namedTemporary = candidate;
                return;
            }
            const DWORD failure = GetLastError();
            if (failure == ERROR_ACCESS_DENIED && exists) {
                writeInPlaceInstead();
                return;
            }
            if ((failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) ||
                attempt == 100) {
                throw systemFailure(output, failure);
            }
        }
    }

    // An existing file in a folder the user may not write, as copy would.
    void writeInPlaceInstead() {
        handle = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            throw systemFailure(output, GetLastError());
        }
        ownsHandle = true;
        if (isFigure(handle, figure)) {
            throw theFigure(output);
        }
        if (!SetEndOfFile(handle)) {
            throw systemFailure(output, GetLastError());
        }
    }

    // The output is decided on as it is now, when it is replaced.
    void putInPlace() {
        {
            const Handle now(lookAt(output));
            if (now.valid() && isFigure(now.get(), figure)) {
                throw theFigure(output);
            }
        }
        CloseHandle(handle);
        ownsHandle = false;
        const TemporaryHeld held;
        if (!MoveFileExW(temporary.c_str(), output.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            throw systemFailure(output, GetLastError());
        }
        temporary.clear();
        namedTemporary.clear();
    }
};

OutputFile::OutputFile(const std::filesystem::path& output,
                       const std::optional<FileIdentity>& figure)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.output = output;
    state.figure = figure;
    if (output == "-") {
        state.useHandle(GetStdHandle(STD_OUTPUT_HANDLE));
        return;
    }
    const Handle looked(lookAt(output));
    if (!looked.valid()) {
        state.replace(false);
        return;
    }
    const DWORD type = GetFileType(looked.get());
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        state.openInPlace();
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(looked.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw wrongKind(output);
    }
    if (isFigure(looked.get(), figure)) {
        throw theFigure(output);
    }
    // A read-only file is not the user's to replace, as copy finds.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw systemFailure(output, ERROR_ACCESS_DENIED);
    }
    // The tool's own standard output or error, when the name is where it was
    // sent, is written in place.
    for (const DWORD standard : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const std::optional<FileIdentity> open = identityOf(GetStdHandle(standard));
        if (open && open == identityOf(looked.get())) {
            state.useHandle(GetStdHandle(standard));
            return;
        }
    }
    state.replace(true);
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    try {
        writeAll(state_->handle, bytes);
    } catch (const std::system_error& failed) {
        throw systemFailure(state_->output, static_cast<DWORD>(failed.code().value()));
    }
}

void OutputFile::commit() {
    State& state = *state_;
    if (state.ownsHandle && GetFileType(state.handle) == FILE_TYPE_DISK &&
        !FlushFileBuffers(state.handle)) {
        throw systemFailure(state.output, GetLastError());
    }
    if (!state.replacing) {
        return;
    }
    pauseForTest("output-written");
    state.putInPlace();
}

} // namespace ortalvin
