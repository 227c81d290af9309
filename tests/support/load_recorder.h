#pragma once
// Runs a program as its debugger, and so the debugger of every program it starts, and records
// each DLL that is mapped into any of them with the path it was loaded from: the in-prefix
// counterpart of WINEDEBUG=+loaddll, which only shows on the host's terminal.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct LoadedModule {
    DWORD pid;
    std::wstring program;  // file name of the process's executable
    std::wstring path;     // full path of the DLL, or empty when the system did not say
    bool afterEntry;       // loaded after the program reached its entry point
};

struct RecordedRun {
    bool started = false;
    bool finished = false;           // every debugged process ended before the timeout
    DWORD exitCode = 0;              // of the first program
    std::vector<std::wstring> programs;  // full path of each program started, in order
    std::vector<DWORD> exitCodes;        // of each program, in the same order
    std::vector<LoadedModule> modules;
    std::vector<std::string> log;  // what the programs wrote with OutputDebugString (narrow)
    std::string LogText() const
    {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }
};

// Starts commandLine in currentDir (empty: inherited) and follows it and its descendants until
// all have ended or timeoutMs passed (then all are ended). whileRunning is called about every
// 100 ms (for example to close a window). atEntry is called with a program's path when it
// reaches its entry point, its first own instruction: everything loaded before was loaded by
// the system for the program's imports.
RecordedRun RunRecordingLoads(const std::wstring& commandLine, const std::wstring& currentDir, DWORD timeoutMs,
                              const std::function<void()>& whileRunning = {},
                              const std::function<void(const std::wstring& program)>& atEntry = {});
