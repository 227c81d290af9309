#pragma once
// The few native (ntdll) file calls the deletion walk needs and Win32 does not offer: an open
// relative to a folder's handle by an entry's name alone, the file id and kind of an open handle,
// and the deletion of an open handle. ntdll is part of every process: its functions are looked
// up once, and the declarations are our own (mingw's winternl.h lacks most of them).
#include <windows.h>

#include <atomic>

namespace nt {

using Status = LONG;  // NTSTATUS
constexpr Status kSuccess = 0;
constexpr Status kInvalidParameter = static_cast<Status>(0xC000000D);
constexpr Status kNotImplemented = static_cast<Status>(0xC0000002);
constexpr Status kInvalidInfoClass = static_cast<Status>(0xC0000003);
constexpr Status kNotSupported = static_cast<Status>(0xC00000BB);
constexpr Status kInvalidDeviceRequest = static_cast<Status>(0xC0000010);
constexpr Status kObjectNameNotFound = static_cast<Status>(0xC0000034);
constexpr Status kObjectPathNotFound = static_cast<Status>(0xC000003A);
constexpr Status kFileIsADirectory = static_cast<Status>(0xC00000BA);
constexpr Status kNotADirectory = static_cast<Status>(0xC0000103);
constexpr Status kDirectoryNotEmpty = static_cast<Status>(0xC0000101);
constexpr Status kReparsePointEncountered = static_cast<Status>(0xC000050B);

struct UnicodeString {
    USHORT Length;         // bytes, without a terminator
    USHORT MaximumLength;  // bytes
    const wchar_t* Buffer;
};

struct ObjectAttributes {
    ULONG Length;
    HANDLE RootDirectory;
    const UnicodeString* ObjectName;
    ULONG Attributes;
    void* SecurityDescriptor;
    void* SecurityQualityOfService;
};

struct IoStatusBlock {
    union {
        Status status;
        void* pointer;
    };
    ULONG_PTR Information;
};

constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kObjDontReparse = 0x1000;  // Windows 10 1709 and later; refused before

constexpr ULONG kFileDirectoryFile = 0x1;
constexpr ULONG kFileSynchronousIoNonAlert = 0x20;
constexpr ULONG kFileNonDirectoryFile = 0x40;
constexpr ULONG kFileOpenForBackupIntent = 0x4000;
constexpr ULONG kFileOpenReparsePoint = 0x200000;

// FILE_INFORMATION_CLASS values.
constexpr int kFileInternalInformation = 6;
constexpr int kFileDispositionInformation = 13;
constexpr int kFileAttributeTagInformation = 35;
constexpr int kFileDispositionInformationEx = 64;

constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionPosixSemantics = 0x2;

struct AttributeTagInformation {
    ULONG FileAttributes;
    ULONG ReparseTag;
};

using OpenFileFn = Status(NTAPI*)(HANDLE* handle, ACCESS_MASK access, const ObjectAttributes* attributes,
                                  IoStatusBlock* io, ULONG share, ULONG options);
using FileInformationFn = Status(NTAPI*)(HANDLE handle, IoStatusBlock* io, void* information, ULONG length,
                                         int informationClass);
using StatusToErrorFn = ULONG(NTAPI*)(Status status);

struct FileFunctions {
    FileFunctions();  // looks the functions up
    OpenFileFn OpenFile = nullptr;
    FileInformationFn QueryInformationFile = nullptr;
    FileInformationFn SetInformationFile = nullptr;
    StatusToErrorFn StatusToError = nullptr;
    // What the system showed it knows, learnt from its first refusal: OBJ_DONT_REPARSE (refused
    // before Windows 10 1709) and the POSIX deletion (no such class before Windows 10 1607).
    std::atomic<ULONG> dontReparse{kObjDontReparse};
    std::atomic<bool> posixDeletion{true};
};

// The table, filled on first use; every function is present on every supported Windows (and
// Wine). Tests may replace SetInformationFile to show how a file system that refuses a class is met.
FileFunctions& Files();

// The Win32 error of a status, as the system maps it.
DWORD ErrorOf(Status status);

}  // namespace nt
