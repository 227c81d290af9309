#include "tests/webhost/standin/standin_state.h"

#include <cstdlib>
#include <cwchar>
#include <deque>

#include "tests/webhost/webview2_abi_table.h"

namespace standin {

namespace {

// The task queue and the pump window sit outside State, so the whole-State assignment in
// ResetState does not touch them; ResetState empties the queue itself, and messages that were
// already posted then find it empty.
std::deque<std::function<void()>> g_tasks;
HWND g_pump = nullptr;
// The message carries no data: each one only means "run the task at the front of the queue".
constexpr UINT kRunTask = WM_APP + 0x57;

State* NewState()
{
    auto* state = new State();
    const char* autoNavigate = std::getenv("LUMORA_STANDIN_AUTONAVIGATE");
    // Only a first character of '1' turns this on, so an unset variable, "0" or "true" leave it
    // off; ResetState applies the same rule, so the setting survives a reset.
    state->autoNavigate = autoNavigate && autoNavigate[0] == '1';
    return state;
}

State* g_state = NewState();

LRESULT CALLBACK PumpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kRunTask) return DefWindowProcW(window, message, wParam, lParam);
    // While tasks are held, the message is used up but its task stays queued; ReleaseHeldTasks
    // posts the messages again later.
    if (!S().holdTasks) RunNextTask();
    return 0;
}

HWND PumpWindow()
{
    // The window belongs to the thread that first created it, so that thread's message loop runs
    // every posted task until the window is destroyed and made again.
    if (g_pump && IsWindow(g_pump)) return g_pump;
    HINSTANCE module = nullptr;
    // This finds the module that contains PumpProc, so the class is registered under that module's
    // instance; the unchanged reference count means no FreeLibrary call is needed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PumpProc), &module);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PumpProc;
    wc.hInstance = module;
    wc.lpszClassName = L"StandInWebView2Pump";
    RegisterClassW(&wc);
    g_pump = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    return g_pump;
}

}  // namespace

#if defined(__i386__)
// Pushes the words (the first one last, so that it ends on top), calls and measures. The frame is
// restored from EBP afterwards, so a faulty callee is reported, not obeyed.
asm(R"(
    .text
    .globl _StandInCallStdcall
_StandInCallStdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:  movl $0x5EB15EB1, %ebx
    movl %edi, %esi
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %edi, %eax
    cmpl $0x5EB15EB1, %ebx
    jne 3f
    cmpl %esi, %edi
    je 4f
3:  movl $0x7FFFFFFF, %eax
4:  leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

HRESULT CallStdcallChecked(const void* function, const uint32_t* words, uint32_t count, const std::wstring& what)
{
    HRESULT result = E_UNEXPECTED;
    int32_t imbalance = StandInCallStdcall(function, words, count, &result);
    // A caller-cleaned callee with two arguments leaves -8, which is recorded as "left the stack
    // -8 bytes off"; the callee's result is returned either way.
    if (imbalance != 0) {
        ++S().stackFaults;
        Record(L"stack fault: " + what + (imbalance == 0x7FFFFFFF ? std::wstring(L" did not keep EBX, ESI and EDI")
                                                                 : L" left the stack " + std::to_wstring(imbalance) + L" bytes off"));
    }
    return result;
}
#endif

__int64 NextToken()
{
    // The serial is static in the function and not part of State, so ResetState does not restart
    // it. Serial 1 gives 0x700000010A000101 and serial 2 gives 0x700000020A000202.
    static uint32_t serial = 0;
    ++serial;
    return (static_cast<__int64>(0x70000000u + serial) << 32) | (0x0A000000u + serial * 0x101u);
}

std::wstring TokenText(__int64 token)
{
    wchar_t buffer[24];
    swprintf(buffer, 24, L"0x%016llX", static_cast<unsigned long long>(token));
    return buffer;
}

State& S() { return *g_state; }

ObjectBase::ObjectBase(const wchar_t* kind) : m_kind(kind)
{
    State& s = S();
    // Names are numbered per kind from 1, so the first "WebView" is "WebView#1"; the serials live
    // in State, so a reset starts them again.
    m_name = std::wstring(kind) + L"#" + std::to_wstring(++s.serials[kind]);
    ++s.liveByKind[kind];
    s.objects.insert(this);
}

ULONG ObjectBase::AddRefImpl()
{
    if (!Alive()) return 0;
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

ULONG ObjectBase::ReleaseImpl()
{
    // Only one release can bring the count to 0; every later one leaves m_refs alone, returns 0
    // and is counted unless a reset is running.
    if (m_released) {
        if (!S().resetting) {
            ++S().overReleases;
            Record(m_name + L".Release() after the last release");
        }
        return 0;
    }
    LONG left = InterlockedDecrement(&m_refs);
    // Reaching 0 finalizes the object but does not free it; the memory is deleted only in
    // ResetState.
    if (left == 0) Finalize();
    return static_cast<ULONG>(left);
}

bool ObjectBase::Alive()
{
    if (!m_released) return true;
    if (!S().resetting) {
        ++S().callsOnReleased;
        Record(m_name + L" called after the last release");
    }
    return false;
}

void ObjectBase::Finalize()
{
    if (m_released) return;
    m_released = true;
    --S().liveByKind[m_kind];
    // Moved out first: releasing a handler may run code that looks at this object.
    std::map<std::string, std::vector<Registration>> registrations;
    registrations.swap(m_registrations);
    // Clearing the moved map destroys its ForeignRefs, which release the library's handlers and
    // may record leaks.
    registrations.clear();
    OnFinalRelease();
}

ForeignRef::ForeignRef(IUnknown* object, std::wstring what) : m_object(object), m_what(std::move(what))
{
    if (m_object) m_object->AddRef();
}

ForeignRef::~ForeignRef()
{
    if (!m_object) return;
    ULONG left = m_object->Release();
    if (left != 0 && !S().resetting) {
        ++S().foreignLeaks;
        Record(L"leak: " + m_what + L" still has " + std::to_wstring(left) + L" references");
    }
}

ForeignPtr HoldForeign(IUnknown* object, const std::wstring& what) { return std::make_shared<ForeignRef>(object, what); }

void ResetState()
{
    State& s = S();
    // While this flag is set, over-releases, late calls and foreign leaks during the teardown are
    // neither counted nor recorded.
    s.resetting = true;
    g_tasks.clear();
    s.lastOptions.reset();
    // Finalizing one object may release others; take them one at a time.
    for (;;) {
        ObjectBase* live = nullptr;
        for (ObjectBase* object : s.objects)
            if (!object->Released()) {
                live = object;
                break;
            }
        if (!live) break;
        live->Finalize();
    }
    std::set<ObjectBase*> objects;
    objects.swap(s.objects);
    // Deletion waits until every object is finalized, so one object's OnFinalRelease can still
    // touch another object's body.
    for (ObjectBase* object : objects) delete object;
    State fresh;
    const char* autoNavigate = std::getenv("LUMORA_STANDIN_AUTONAVIGATE");
    fresh.autoNavigate = autoNavigate && autoNavigate[0] == '1';
    s = std::move(fresh);
}

void Record(const std::wstring& line) { S().calls.push_back(line); }

HRESULT FailNow(const wchar_t* kind, const char* method)
{
    // The key joins kind and method with a dot, for example "WebView" and "ExecuteScript" give
    // "WebView.ExecuteScript"; no entry means S_OK.
    auto it = S().failNow.find(std::wstring(kind) + L"." + Widen(method));
    return it == S().failNow.end() ? S_OK : it->second;
}

HRESULT FailLater(const wchar_t* kind, const char* method)
{
    auto it = S().failLater.find(std::wstring(kind) + L"." + Widen(method));
    return it == S().failLater.end() ? S_OK : it->second;
}

bool Offered(const wchar_t* interfaceName) { return S().hidden.count(interfaceName) == 0; }

void Post(std::function<void()> task)
{
    g_tasks.push_back(std::move(task));
    PostMessageW(PumpWindow(), kRunTask, 0, 0);
}

size_t PendingTasks() { return g_tasks.size(); }

bool RunNextTask()
{
    if (g_tasks.empty()) return false;
    // The task is moved out and popped before it runs, so it can Post more tasks or call
    // RunNextTask again.
    std::function<void()> task = std::move(g_tasks.front());
    g_tasks.pop_front();
    try {
        task();
    } catch (...) {
        Record(L"stand-in task failed with an exception");
    }
    return true;
}

void ReleaseHeldTasks()
{
    for (size_t i = 0; i < g_tasks.size(); ++i) PostMessageW(PumpWindow(), kRunTask, 0, 0);
}

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(L"null"); }

std::wstring Hex(HRESULT hr)
{
    wchar_t buffer[16];
    // For example, S_OK is written as "0x00000000".
    swprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

std::wstring Handle(HWND window) { return std::to_wstring(reinterpret_cast<uintptr_t>(window)); }

// Each byte becomes one wide character, which fits ASCII names.
std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

std::wstring InterfaceName(REFIID riid)
{
    if (IsEqualIID(riid, IID_IUnknown)) return L"IUnknown";
    for (const AbiInterfaceFact& fact : kAbiInterfaces)
        if (IsEqualIID(riid, *fact.declared)) return Widen(fact.name);
    wchar_t text[40];
    // An IID that is not in the table is written as its braced GUID text, which is 38 characters
    // plus the terminator.
    StringFromGUID2(riid, text, 40);
    return text;
}

wchar_t* CoTaskCopy(const std::wstring& text)
{
    // The size includes the terminator; if the allocation fails, null is returned as it is.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace standin
