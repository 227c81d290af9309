#pragma once
// The file operations the system carries out at the next restart (Session Manager's
// PendingFileRenameOperations), read by tests. Free of gtest: helper programs use it too.
#include <string>
#include <vector>

// One operation as the system keeps it: paths in their "\??\" form; an empty destination is a
// deletion.
struct RestartOperation {
    std::wstring source;
    std::wstring destination;
};

// Every operation pending for the next restart, in order; empty when there is none.
std::vector<RestartOperation> PendingRestartOperations();
// True when an operation pending for the next restart names path itself (any case), as its
// source or its destination.
bool PendingAtRestart(const std::wstring& path);
// True when a path named by an operation pending for the next restart contains fragment (any case).
bool PendingAtRestartMentions(const std::wstring& fragment);
