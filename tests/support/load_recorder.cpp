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

struct Debuggee {
    HANDLE process;
    HANDLE thread;  // the first thread, which runs the entry point
    size_t index;   // into RecordedRun::programs
    BYTE* entry;    // the entry point
    BYTE original;  // its first byte, while a breakpoint stands there
    bool loaderBreakpoint;  // the loader's own breakpoint came
    bool planted;           // the breakpoint at the entry point is set
};

// The loader's own breakpoint, which a debugged program meets once its imports are loaded,
// before its entry point: the first instruction of ntdll's DbgBreakPoint, at the same address
// in every process of the debugger's kind.
const void* LoaderBreakpoint()
{
    static const void* address =
        reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "DbgBreakPoint"));
    return address;
}

// Sets the breakpoint at the entry point, where the system reported the loader's breakpoint
// faithfully (code and address). qemu-user reports it one byte further on, and would run the
// breakpoint again once it is taken back (it keeps its translation of the code it ran), so the
// program would start one byte into its first instruction: there, only the start marker is used.
void PlantEntryBreakpoint(Debuggee& debuggee, const EXCEPTION_RECORD& loaderBreakpoint)
{
    if (!debuggee.entry || loaderBreakpoint.ExceptionAddress != LoaderBreakpoint()) return;
    static const BYTE breakpoint = 0xCC;
    SIZE_T done = 0;
    if (ReadProcessMemory(debuggee.process, debuggee.entry, &debuggee.original, 1, &done) &&
        WriteProcessMemory(debuggee.process, debuggee.entry, &breakpoint, 1, &done)) {
        FlushInstructionCache(debuggee.process, debuggee.entry, 1);
        debuggee.planted = true;
    }
}

// Puts the entry point's first byte back and the thread on it, as if no breakpoint had been there.
void ResumeAtEntry(const Debuggee& debuggee)
{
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
}
}  // namespace

RecordedRun RunRecordingLoads(const std::wstring& commandLine, const std::wstring& currentDir,
                              const RecordOptions& options)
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

    std::map<DWORD, Debuggee> live;
    // Called at the first of the two signals that a program runs its own code.
    auto started = [&](const RecordedProgram& program) {
        if (options.atStart) options.atStart(program.path);
    };
    DWORD start = GetTickCount();
    for (;;) {
        if (GetTickCount() - start > options.timeoutMs) break;
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 100)) {
            if (options.whileRunning) options.whileRunning();
            continue;
        }
        DWORD status = DBG_CONTINUE;
        auto found = live.find(event.dwProcessId);
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            RecordedProgram program;
            program.path = PathOfFile(event.u.CreateProcessInfo.hFile);
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            live[event.dwProcessId] = Debuggee{
                event.u.CreateProcessInfo.hProcess, event.u.CreateProcessInfo.hThread, run.programs.size(),
                EntryPoint(event.u.CreateProcessInfo.hProcess, event.u.CreateProcessInfo.lpBaseOfImage), 0, false, false};
            run.programs.push_back(program);
            break;
        }
        case LOAD_DLL_DEBUG_EVENT: {
            // The name the loader gives (Wine's built-in DLLs have their system-folder path there,
            // their file lies in Wine's own folder), else the file's.
            std::wstring path;
            if (found != live.end())
                path = ImageName(found->second.process, event.u.LoadDll.lpImageName, event.u.LoadDll.fUnicode);
            if (path.empty()) path = PathOfFile(event.u.LoadDll.hFile);
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            if (found == live.end()) {
                run.modules.push_back({event.dwProcessId, L"", path, false});
                break;
            }
            RecordedProgram& program = run.programs[found->second.index];
            const bool wasStarted = program.Started();
            const bool marker = !program.startMarker && !options.startMarker.empty() &&
                                !lstrcmpiW(BaseName(path).c_str(), options.startMarker.c_str());
            const size_t index = run.modules.size();
            run.modules.push_back({event.dwProcessId, BaseName(program.path), path, wasStarted || marker});
            if (program.entryBreakpoint && program.firstAfterEntry == SIZE_MAX) program.firstAfterEntry = index;
            if (marker) {
                // The program waits while the debugger handles the event: what atStart places is
                // there before the program goes on.
                program.startMarker = true;
                program.markerModule = index;
                if (!wasStarted) started(program);
            }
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
            if (found == live.end()) break;
            Debuggee& debuggee = found->second;
            RecordedProgram& program = run.programs[debuggee.index];
            if (!debuggee.loaderBreakpoint) {
                debuggee.loaderBreakpoint = true;
                PlantEntryBreakpoint(debuggee, record);
                program.entryWatched = debuggee.planted;
            } else if (debuggee.planted && record.ExceptionAddress == debuggee.entry) {
                ResumeAtEntry(debuggee);
                debuggee.planted = false;
                const bool wasStarted = program.Started();
                program.entryBreakpoint = true;
                if (!wasStarted) started(program);
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT: {
            if (found != live.end()) {
                run.programs[found->second.index].exitCode = event.u.ExitProcess.dwExitCode;
                live.erase(found);
            }
            if (event.dwProcessId == firstPid) run.exitCode = event.u.ExitProcess.dwExitCode;
            break;
        }
        case OUTPUT_DEBUG_STRING_EVENT: {
            // The debugger, not a log monitor, receives what the programs log.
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
