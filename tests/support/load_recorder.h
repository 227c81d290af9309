#pragma once
// Runs a program as its debugger, and so the debugger of every program it starts, and records
// each DLL that is mapped into any of them with the path it was loaded from: the in-prefix
// counterpart of WINEDEBUG=+loaddll, which only shows on the host's terminal.
//
// It also tells when each program starts running its own code, and stops it there for a moment
// (for a test to change the program's folder). Two signals say so; the first to come counts:
//  - a breakpoint at the program's entry point: exact, but set only where the system reports
//    breakpoints faithfully, which qemu-user does not (it reports them one byte further on and
//    would run a breakpoint again after it is taken back);
//  - the load of a start marker, a DLL that only the program's own code loads, first of all
//    that it loads: an ordinary debug event, which arrives everywhere. Where both arrive, the
//    recorder notes what was loaded between them, so that a test can prove the marker is first.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LoadedModule {
    DWORD pid;
    std::wstring program;  // file name of the process's executable
    std::wstring path;     // full path of the DLL, or empty when the system did not say
    bool afterStart;       // loaded once the program's own code ran (see RecordedProgram)
};

struct RecordedProgram {
    std::wstring path;  // of the executable
    DWORD exitCode = STILL_ACTIVE;
    bool entryWatched = false;     // a breakpoint was set at its entry point (see above)
    bool entryBreakpoint = false;  // it arrived
    bool startMarker = false;      // it loaded the start marker
    // Indexes into RecordedRun::modules: the first module loaded after the entry point, and the
    // start marker's load (SIZE_MAX: did not happen).
    size_t firstAfterEntry = SIZE_MAX;
    size_t markerModule = SIZE_MAX;
    bool Started() const { return entryBreakpoint || startMarker; }
};

struct RecordedRun {
    bool started = false;
    bool finished = false;  // every debugged process ended before the timeout
    DWORD exitCode = 0;     // of the first program
    std::vector<RecordedProgram> programs;  // each program started, in order
    std::vector<LoadedModule> modules;
    std::vector<std::string> log;  // what the programs wrote with OutputDebugString (narrow)
    std::string LogText() const
    {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }
};

struct RecordOptions {
    DWORD timeoutMs = 60000;
    // Called about every 100 ms (for example to close a window).
    std::function<void()> whileRunning;
    // Called with a program's path when it starts running its own code (the first of the two
    // signals), while the program waits: everything loaded before was loaded by the system for
    // the program's imports and its own start-up.
    std::function<void(const std::wstring& program)> atStart;
    // File name of the start marker ("dwmapi.dll"); empty: only the entry breakpoint counts.
    std::wstring startMarker;
};

// Starts commandLine in currentDir (empty: inherited) and follows it and its descendants until
// all have ended or options.timeoutMs passed (then all are ended).
RecordedRun RunRecordingLoads(const std::wstring& commandLine, const std::wstring& currentDir,
                              const RecordOptions& options = {});
