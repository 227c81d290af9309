#pragma once
// The uninstaller's process-wide record, shared by the entry point, the worker and the window.
#include <windows.h>
#include <cstdint>

enum UninstallPhase : int32_t {
    PhaseFeedback = 5,
    PhaseUninstalling = 6,
    PhaseFinished = 8,
};

struct AppState {
    wchar_t* installDir;        // heap string: the installation folder being removed
    bool installDirFromUserValue;  // installDir was named only by the desktop user's own entry
    wchar_t* cacheDir;          // heap string or null: local application data + "Lumora"
    bool silent;                // /s
    bool showUsage;             // /h, /help, /?
    bool wait;                  // /wait: the started process returns when the uninstall is over, with its result
    wchar_t* logFile;           // heap string or null: /log "<file>", the record of the run
    bool keepCache;             // "Keep cached files" was ticked when the uninstall started
    wchar_t* reasons;           // "1,3," style; empty when none ticked; null in silent mode
    volatile int32_t phase;     // UninstallPhase; written by the worker with a plain store
    HWND mainWindow;
    int32_t ringAngle;          // degrees 0..359
    HWND completedButtonWindow;
    HWND closeButtonWindow;
    wchar_t* parkedUninstaller;  // heap string or null: /parked "<file>", the installation's Uninstaller.exe moved
                                 // out while the program that started this temporary copy waits for it
};

// Zeroed before the entry point runs; never copied.
extern AppState g_app;

constexpr const wchar_t* ProductVersion = L"2.12.71";
