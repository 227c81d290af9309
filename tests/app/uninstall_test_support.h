#pragma once
// Helpers of the uninstall tests: the worker's failure messages, the stand-in reader's record
// and the report it received, observable unpin verbs, environment settings for child programs,
// waiting for programs, the rights each step of a run logged.
#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "build_config.h"
#include "tests/support/debug_capture.h"
#include "tests/support/decode64.h"
#include "tests/support/test_env.h"

namespace uninstall_test {

inline std::string Utf8(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), out.data(), size, nullptr, nullptr);
    return out;
}

inline std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8)
{
    int size = MultiByteToWideChar(codePage, 0, text.c_str(), (int)text.size(), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), (int)text.size(), out.data(), size);
    return out;
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What the uninstall worker logs for what it could not remove.
inline const char* const kWorkerFailureMessages[] = {
    "Failed to delete uninstaller registry keys",
    "Couldn't remove the shortcut",
    "Couldn't remove installation directory",
    "Couldn't remove cache directory",
};

// Lines one under another, for the message of a failed expectation.
inline std::string Joined(const std::vector<std::wstring>& lines)
{
    std::string all;
    for (const auto& line : lines) all += Utf8(line) + "\n";
    return all;
}

// Sets an environment variable of this process (and so of the programs it starts) for a scope.
class EnvScope {
public:
    EnvScope(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvScope() { SetEnvironmentVariableW(m_name, nullptr); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const wchar_t* m_name;
};

// What the stand-in reader ("Lumora.exe" of the test programs) recorded: it appends
// "cmdline=...", "probe=present|missing" and "ended" lines to the file named here.
class StandInRecord {
public:
    explicit StandInRecord(const std::wstring& path) : m_path(path), m_env(L"LUMORA_STANDIN_RECORD", path)
    {
        DeleteFileW(path.c_str());
    }
    ~StandInRecord() { DeleteFileW(m_path.c_str()); }
    std::vector<std::string> Lines() const { return SplitLines(ReadTextFile(m_path)); }
    // The command lines the stand-in was started with.
    std::vector<std::string> CommandLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind("cmdline=", 0) == 0) out.push_back(line.substr(8));
        return out;
    }

private:
    std::wstring m_path;
    EnvScope m_env;
};

// Takes a reader command line apart: "<quoted reader>" -request-url <outer>. The outer text is
// the UTF-8 address "<base>/api/client_api2.php?lumora=<inner>", the inner one the ANSI request.
// Returns the request text, or an explanation starting with "!" when the line is malformed.
inline std::string DecodeReportCommandLine(const std::string& commandLine, const std::string& expectedReader)
{
    std::string head = "\"" + expectedReader + "\" -request-url ";
    if (commandLine.rfind(head, 0) != 0) return "!unexpected start: " + commandLine;
    std::string outer = commandLine.substr(head.size());
    std::string address;
    if (!Decode64(outer, &address)) return "!outer text does not decode: " + outer;
    std::string base = Utf8(LUMORA_REPORT_BASE_URL) + "/api/client_api2.php?lumora=";
    if (address.rfind(base, 0) != 0) return "!unexpected address: " + address;
    std::string request;
    if (!Decode64(address.substr(base.size()), &request)) return "!inner text does not decode: " + address;
    return request;
}

// Makes the shell's "taskbarunpin" and "startunpin" verbs on .lnk files observable (Wine has no
// pin verbs): each invocation runs VerbRecorder.exe, which appends "verb<tab>path" to a file.
class VerbRecording {
public:
    explicit VerbRecording(const std::wstring& recordPath) : m_record(recordPath)
    {
        DeleteFileW(recordPath.c_str());
        for (const wchar_t* verb : kVerbs) {
            std::wstring command = L"\"" + TestBinPath(L"VerbRecorder.exe") + L"\" \"" + recordPath + L"\" " + verb +
                                   L" \"%1\"";
            SHSetValueW(HKEY_LOCAL_MACHINE, Key(verb).c_str(), nullptr, REG_SZ, command.c_str(),
                        (DWORD)((command.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~VerbRecording()
    {
        for (const wchar_t* verb : kVerbs) {
            std::wstring key = std::wstring(L"Software\\Classes\\lnkfile\\shell\\") + verb;
            SHDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
        }
        DeleteFileW(m_record.c_str());
    }
    VerbRecording(const VerbRecording&) = delete;
    VerbRecording& operator=(const VerbRecording&) = delete;

    // The recorded "verb<tab>path" lines once count of them are there (the shell starts the
    // recorders without waiting for them), or what there is after the timeout.
    std::vector<std::string> Lines(size_t count, DWORD timeoutMs = 10000) const
    {
        DWORD start = GetTickCount();
        std::vector<std::string> lines;
        for (;;) {
            lines = SplitLines(ReadTextFile(m_record));
            if (lines.size() >= count || GetTickCount() - start > timeoutMs) return lines;
            Sleep(50);
        }
    }

    // What an uninstall unpinned, sorted: it waits for the four lines of a system with pins, and
    // a little while for a stray line where there are none.
    std::vector<std::string> Unpinned(bool pins) const
    {
        std::vector<std::string> lines = Lines(pins ? 4 : 1, pins ? 10000 : 2000);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // What Unpinned must give: where the system has pins (Vista to 8.1) both verbs on the
    // all-users and on the user's start-menu shortcut, and nothing elsewhere.
    static std::vector<std::string> ExpectedUnpins(bool pins, const std::wstring& commonShortcut,
                                                   const std::wstring& userShortcut)
    {
        std::vector<std::string> expected;
        if (!pins) return expected;
        for (const char* verb : {"startunpin", "taskbarunpin"}) {
            for (const std::wstring* shortcut : {&commonShortcut, &userShortcut})
                expected.push_back(std::string(verb) + "\t" + Utf8(*shortcut));
        }
        std::sort(expected.begin(), expected.end());
        return expected;
    }

private:
    static constexpr const wchar_t* kVerbs[] = {L"taskbarunpin", L"startunpin"};
    static std::wstring Key(const wchar_t* verb)
    {
        return std::wstring(L"Software\\Classes\\lnkfile\\shell\\") + verb + L"\\command";
    }
    std::wstring m_record;
};

// Ids of the running processes whose executable has this base name.
inline std::vector<DWORD> ProcessesNamed(const std::wstring& exeName)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        do {
            if (!lstrcmpiW(entry.szExeFile, exeName.c_str())) ids.push_back(entry.th32ProcessID);
        } while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return ids;
}

// Waits for every process of that name to end; those still running after the timeout are
// ended. Returns the exit code of the last one that ended by itself (or -1 when none did).
inline long WaitForProcessesNamed(const std::wstring& exeName, DWORD timeoutMs)
{
    long exitCode = -1;
    DWORD start = GetTickCount();
    for (DWORD id : ProcessesNamed(exeName)) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id);
        if (!process) continue;
        DWORD elapsed = GetTickCount() - start;
        if (WaitForSingleObject(process, elapsed < timeoutMs ? timeoutMs - elapsed : 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            exitCode = (long)code;
        } else {
            TerminateProcess(process, 255);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
    return exitCode;
}

// A program started for a test and ended by it at the latest when the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& commandLine)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = commandLine;
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info)) {
            CloseHandle(m_info.hThread);
            // Its module list (what ending it by file identity reads) exists once it runs.
            for (int i = 0; i < 200 && !ModulesReady(); ++i) Sleep(25);
        } else {
            m_info = {};
        }
    }
    ~RunningProgram()
    {
        if (!m_info.hProcess) return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_info.hProcess, 255);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    bool ModulesReady() const
    {
        HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_info.dwProcessId);
        if (modules == INVALID_HANDLE_VALUE) return false;
        MODULEENTRY32W module{};
        module.dwSize = sizeof module;
        bool ready = Module32FirstW(modules, &module);
        CloseHandle(modules);
        return ready;
    }
    PROCESS_INFORMATION m_info{};
};

// The rights of each step, from the run's "Step "<name>" runs with <rights>" lines, and
// kNotRun for "Step "<name>" not run: no desktop user" (those from the first'th line on). The
// log is a ChildDebugCapture (a run of the program) or a DebugCapture (this process).
template <typename Log> std::map<std::string, std::string> StepRightsOf(const Log& log, size_t first = 0)
{
    std::map<std::string, std::string> steps;
    const std::string head = "Step \"";
    std::vector<std::string> lines = log.Lines();
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t at = line.find(head);
        if (at == std::string::npos) continue;
        std::string rights;
        size_t nameEnd = line.find("\" runs with ", at + head.size());
        if (nameEnd != std::string::npos) {
            rights = line.substr(nameEnd + 12);
        } else {
            nameEnd = line.find("\" not run: ", at + head.size());
            if (nameEnd == std::string::npos) continue;
            rights = line.substr(nameEnd + 2);
        }
        while (!rights.empty() && (rights.back() == '\n' || rights.back() == '\r')) rights.pop_back();
        steps[line.substr(at + head.size(), nameEnd - at - head.size())] = rights;
    }
    return steps;
}

inline const char* const kNotRun = "not run: no desktop user";
inline const char* const kDesktopUser = "the desktop user's rights";
inline const char* const kProcess = "the process's own rights";

// The rule on every road: the reader, the user's token, registry entries, shortcuts, classes
// and places with the desktop user's rights; machine-wide ones with the process's; the
// installation folder with the process's only where only administrators can change it.
// The per-user steps, which run only as the desktop user.
inline const char* const kUserSteps[] = {"report token",  "reader", "uninstall entries (user)", "user's shortcuts",
                                         "file associations (user)", "cache", "browser data"};

// The "Desktop user: <account> (<source>)" lines of the run (from the first'th line on).
template <typename Log> std::vector<std::string> DesktopUserLinesOf(const Log& log, size_t first = 0)
{
    std::vector<std::string> found;
    std::vector<std::string> lines = log.Lines();
    for (size_t i = first; i < lines.size(); ++i) {
        size_t at = lines[i].find("Desktop user: ");
        if (at == std::string::npos) continue;
        std::string line = lines[i].substr(at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        found.push_back(line);
    }
    return found;
}

// "DOMAIN\name" of this process's account, as the run names its desktop user under Wine.
inline std::wstring ExpectedAccount()
{
    HANDLE token = nullptr;
    BYTE buffer[256];
    DWORD bytes = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &bytes);
    CloseHandle(token);
    wchar_t name[256], domain[256];
    DWORD nameUnits = 256, domainUnits = 256;
    SID_NAME_USE use;
    if (!ok || !LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, name, &nameUnits, domain,
                                  &domainUnits, &use))
        return L"";
    return std::wstring(domain) + L"\\" + name;
}

inline std::map<std::string, std::string> ExpectedStepRights(bool installationWithProcessRights)
{
    return {
        {"report token", kDesktopUser},
        {"reader", kDesktopUser},
        {"uninstall entries (machine)", kProcess},
        {"uninstall entries (user)", kDesktopUser},
        {"user's shortcuts", kDesktopUser},
        {"all users' start menu", kProcess},
        {"file associations (machine)", kProcess},
        {"file associations (user)", kDesktopUser},
        {"installation", installationWithProcessRights ? kProcess : kDesktopUser},
        {"cache", kDesktopUser},
        {"browser data", kDesktopUser},
    };
}

inline std::string DescribeStepRights(const std::map<std::string, std::string>& steps)
{
    std::string text;
    for (const auto& [step, rights] : steps) text += "  " + step + ": " + rights + "\n";
    return text;
}

}  // namespace uninstall_test
