#pragma once
// What the sample programs of scripts/run.sh share: the sample installation laid out with the
// stand-in reader and the uninstaller found beside the program, the stand-in's record of how it
// was started, and the closing account of what was removed, what was kept and what the reader
// was handed for the uninstall report.
//
// Header-only and free of the test framework, like sample_installation.h. Use it only inside a
// private Wine prefix.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sample_installation.h"

namespace sample {

// A program beside the running one.
inline std::wstring BesideThisProgram(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Whether a process of that program name runs (the relaunched temporary copy, a held reader).
inline bool ProgramRunning(const wchar_t* name)
{
    bool found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        do found = found || !lstrcmpiW(entry.szExeFile, name);
        while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return found;
}

// One line of UTF-8 on the standard output, flushed: the sample's output interleaves with the
// programs it starts.
inline void Print(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The checks of a sample program: each one that does not hold is printed and counted; the program
// ends with 1 when any did not.
inline int& Problems()
{
    static int count = 0;
    return count;
}
inline void Expect(bool condition, const std::wstring& what)
{
    if (condition) return;
    Print(L"NOT AS EXPECTED: " + what);
    ++Problems();
}

// Whether the system is Windows 8 (6.2), where the uninstall also clears the registered-
// application values. The true version: GetVersionEx stops at 6.2 for a program without a manifest.
inline bool RunningOnWindows8()
{
    OSVERSIONINFOEXW os{};
    os.dwOSVersionInfoSize = sizeof os;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    if (rtlGetVersion) rtlGetVersion(&os);
    return os.dwMajorVersion == 6 && os.dwMinorVersion == 2 && os.wServicePackMajor == 0;
}

// A sample installation for one uninstall, and the stand-in reader's record of that uninstall.
class SampleRun {
public:
    // Options without programs get the stand-in Lumora.exe and the Uninstaller.exe beside this one.
    explicit SampleRun(Options options) : m_installation(WithPrograms(std::move(options)))
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_record = std::wstring(temp) + L"lumora-sample-reader.txt";
    }

    SampleInstallation& Installation() { return m_installation; }

    // Lays the installation out and says so, and has the stand-in reader record afresh how it is
    // started (it inherits the variable). False, said too, when the layout failed.
    bool LayOut()
    {
        std::wstring error;
        if (!m_installation.LayOut(&error)) {
            Print(L"Could not lay out the sample installation: " + error);
            return false;
        }
        Print(L"Laid out a sample installation in " + m_installation.InstallDir() + L": " +
              std::to_wstring(m_installation.Items().size()) + L" files, folders, registry keys and values.");
        DeleteFileW(m_record.c_str());
        SetEnvironmentVariableW(L"LUMORA_STANDIN_RECORD", m_record.c_str());
        return true;
    }

    // What the uninstall removed (or restored) and kept, and the reader's record of the report.
    void PrintOutcome() const
    {
        Print(L"\nRemoved (or restored):");
        for (const std::wstring& line : m_installation.StateLines(true)) Print(L"  - " + line);
        Print(L"\nKept:");
        for (const std::wstring& line : m_installation.StateLines(false)) Print(L"  + " + line);
        Print(L"\nThe reader was started for the uninstall report with:");
        std::string handed = ReadAll(m_record);
        std::fwrite(handed.data(), 1, handed.size(), stdout);
        if (handed.empty()) Print(L"  (nothing)");
        std::fflush(stdout);
    }

    // The items not as intended under a heading; true when there are none (nothing is printed).
    bool PrintMismatches(const wchar_t* heading) const
    {
        std::vector<std::wstring> mismatches = m_installation.Mismatches();
        if (mismatches.empty()) return true;
        Print(heading);
        for (const std::wstring& line : mismatches) Print(L"  ! " + line);
        return false;
    }

private:
    static Options WithPrograms(Options options)
    {
        if (options.readerSource.empty()) options.readerSource = BesideThisProgram(L"Lumora.exe");
        if (options.uninstallerSource.empty()) options.uninstallerSource = BesideThisProgram(L"Uninstaller.exe");
        return options;
    }

    static std::string ReadAll(const std::wstring& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        std::string out;
        if (file == INVALID_HANDLE_VALUE) return out;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
        CloseHandle(file);
        return out;
    }

    SampleInstallation m_installation;
    std::wstring m_record;
};

}  // namespace sample
