#include "tests/support/load_recorder.h"

#include <map>

namespace {
std::wstring PathOfFile(HANDLE file)
{
    if (!file) return {};
    wchar_t path[1024];
    DWORD units = GetFinalPathNameByHandleW(file, path, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (units == 0 || units >= 1024) return {};
    std::wstring text(path, units);
    if (text.rfind(L"\\\\?\\", 0) == 0) text.erase(0, 4);
    return text;
}

// The image name the loader hands the debugger: a pointer in the debuggee to a pointer to the name.
std::wstring ImageName(HANDLE process, void* address, WORD unicode)
{
    void* name = nullptr;
    SIZE_T read = 0;
    if (!address || !ReadProcessMemory(process, address, &name, sizeof name, &read) || !name) return {};
    if (unicode) {
        wchar_t text[1024] = {};
        ReadProcessMemory(process, name, text, sizeof text - sizeof(wchar_t), &read);
        return text;
    }
    char text[1024] = {};
    ReadProcessMemory(process, name, text, sizeof text - 1, &read);
    wchar_t wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 1024);
    return wide;
}

// The entry point of the image mapped at base in process, from its PE headers.
BYTE* EntryPoint(HANDLE process, void* base)
{
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS nt{};
    SIZE_T read = 0;
    BYTE* image = static_cast<BYTE*>(base);
    if (!base || !ReadProcessMemory(process, image, &dos, sizeof dos, &read) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadProcessMemory(process, image + dos.e_lfanew, &nt, sizeof nt, &read) || nt.Signature != IMAGE_NT_SIGNATURE ||
        !nt.OptionalHeader.AddressOfEntryPoint)
        return nullptr;
    return image + nt.OptionalHeader.AddressOfEntryPoint;
}

std::wstring BaseName(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
}  // namespace

RecordedRun RunRecordingLoads(const std::wstring& commandLine, const std::wstring& currentDir, DWORD timeoutMs,
                              const std::function<void()>& whileRunning,
                              const std::function<void(const std::wstring& program)>& atEntry)
{
    RecordedRun run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DEBUG_PROCESS, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &info))
        return run;
    run.started = true;
    CloseHandle(info.hThread);
    const DWORD firstPid = info.dwProcessId;

    struct Debuggee {
        HANDLE process;
        HANDLE thread;  // the first thread, which runs the entry point
        size_t index;   // into run.programs
        BYTE* entry;    // where a breakpoint stands in for the entry point's first byte
        BYTE original;
        bool entered;
    };
    std::map<DWORD, Debuggee> live;
    DWORD start = GetTickCount();
    for (;;) {
        if (GetTickCount() - start > timeoutMs) break;
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 100)) {
            if (whileRunning) whileRunning();
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            std::wstring path = PathOfFile(event.u.CreateProcessInfo.hFile);
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            Debuggee debuggee{event.u.CreateProcessInfo.hProcess, event.u.CreateProcessInfo.hThread,
                              run.programs.size(), EntryPoint(event.u.CreateProcessInfo.hProcess,
                                                              event.u.CreateProcessInfo.lpBaseOfImage),
                              0, false};
            static const BYTE breakpoint = 0xCC;
            SIZE_T done = 0;
            if (!debuggee.entry || !ReadProcessMemory(debuggee.process, debuggee.entry, &debuggee.original, 1, &done) ||
                !WriteProcessMemory(debuggee.process, debuggee.entry, &breakpoint, 1, &done)) {
                debuggee.entry = nullptr;
            } else {
                FlushInstructionCache(debuggee.process, debuggee.entry, 1);
            }
            live[event.dwProcessId] = debuggee;
            run.programs.push_back(path);
            run.exitCodes.push_back(STILL_ACTIVE);
            break;
        }
        case LOAD_DLL_DEBUG_EVENT: {
            // The name the loader gives (Wine's built-in DLLs have their system-folder path there,
            // their file lies in Wine's own folder), else the file's.
            auto found = live.find(event.dwProcessId);
            std::wstring path;
            if (found != live.end())
                path = ImageName(found->second.process, event.u.LoadDll.lpImageName, event.u.LoadDll.fUnicode);
            if (path.empty()) path = PathOfFile(event.u.LoadDll.hFile);
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            std::wstring program = found != live.end() ? BaseName(run.programs[found->second.index]) : L"";
            bool entered = found != live.end() && found->second.entered;
            run.modules.push_back({event.dwProcessId, program, path, entered});
            break;
        }
        case EXCEPTION_DEBUG_EVENT: {
            // The loader's first breakpoint and the one at the entry point are the debugger's;
            // every other exception is the program's.
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            }
            auto found = live.find(event.dwProcessId);
            if (found == live.end() || !found->second.entry || record.ExceptionAddress != found->second.entry) break;
            Debuggee& debuggee = found->second;
            SIZE_T done = 0;
            WriteProcessMemory(debuggee.process, debuggee.entry, &debuggee.original, 1, &done);
            FlushInstructionCache(debuggee.process, debuggee.entry, 1);
            CONTEXT context{};
            context.ContextFlags = CONTEXT_CONTROL;
            GetThreadContext(debuggee.thread, &context);
#ifdef _WIN64
            context.Rip = reinterpret_cast<DWORD64>(debuggee.entry);
#else
            context.Eip = reinterpret_cast<DWORD>(debuggee.entry);
#endif
            SetThreadContext(debuggee.thread, &context);
            debuggee.entered = true;
            if (atEntry) atEntry(run.programs[debuggee.index]);
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT: {
            auto found = live.find(event.dwProcessId);
            if (found != live.end()) {
                run.exitCodes[found->second.index] = event.u.ExitProcess.dwExitCode;
                live.erase(found);
            }
            if (event.dwProcessId == firstPid) run.exitCode = event.u.ExitProcess.dwExitCode;
            break;
        }
        case OUTPUT_DEBUG_STRING_EVENT: {
            // The debugger, not a log monitor, receives what the programs log.
            auto found = live.find(event.dwProcessId);
            const OUTPUT_DEBUG_STRING_INFO& text = event.u.DebugString;
            if (found != live.end() && !text.fUnicode && text.nDebugStringLength > 0) {
                std::string narrow(text.nDebugStringLength, '\0');
                SIZE_T read = 0;
                if (ReadProcessMemory(found->second.process, text.lpDebugStringData, &narrow[0], narrow.size(), &read)) {
                    narrow.resize(read);
                    while (!narrow.empty() && (narrow.back() == '\0' || narrow.back() == '\n')) narrow.pop_back();
                    run.log.push_back(narrow);
                }
            }
            break;
        }
        default: break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT && live.empty()) {
            run.finished = true;
            break;
        }
    }
    for (auto& [pid, debuggee] : live) {
        TerminateProcess(debuggee.process, 255);
        DebugActiveProcessStop(pid);
    }
    CloseHandle(info.hProcess);
    return run;
}
