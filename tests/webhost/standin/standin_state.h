#pragma once
// Shared state of the stand-in runtime: its settings, the record of calls, the bookkeeping of
// its objects and of the library's objects it holds, and the tasks it posts to the message loop.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/webhost/webview2_abi_table.h"
#include "webhost/com_ptr.h"
#include "webhost/webview2_abi.h"

namespace standin {

// One reference to an object of the library (handler, options). When the stand-in lets go of
// it, anything but 0 left means the library kept a reference it should not have.
class ForeignRef {
public:
    ForeignRef(IUnknown* object, std::wstring what);
    ~ForeignRef();
    ForeignRef(const ForeignRef&) = delete;
    ForeignRef& operator=(const ForeignRef&) = delete;
    IUnknown* Get() const { return m_object; }
    template <typename T> T* As() const { return static_cast<T*>(m_object); }

private:
    IUnknown* m_object;
    std::wstring m_what;
};
using ForeignPtr = std::shared_ptr<ForeignRef>;
// Takes a new reference to object (null stays null).
ForeignPtr HoldForeign(IUnknown* object, const std::wstring& what);

// A handler of the library's, registered with an add_ method, and the token the runtime wrote
// for it.
struct Registration {
    __int64 token;
    ForeignPtr handler;
};

// Bookkeeping every stand-in object shares: a name for the record, a reference count that
// notices over-release, and a body that outlives the last release (until the next reset) so
// that a late call is counted instead of crashing.
class ObjectBase {
public:
    explicit ObjectBase(const wchar_t* kind);
    virtual ~ObjectBase() = default;
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    const std::wstring& Name() const { return m_name; }
    const wchar_t* Kind() const { return m_kind; }
    bool Released() const { return m_released; }
    ULONG AddRefImpl();
    ULONG ReleaseImpl();
    // Counts a call made after the last release; false then.
    bool Alive();
    // Drops what the object holds beyond its registrations (references to other objects).
    virtual void OnFinalRelease() {}
    // Forces the final release (reset).
    void Finalize();

protected:
    // The library's handlers by event name ("NavigationStarting"), held until the final release.
    std::map<std::string, std::vector<Registration>> m_registrations;

private:
    const wchar_t* m_kind;
    std::wstring m_name;
    LONG m_refs = 1;
    bool m_released = false;
};


struct State {
    std::map<std::wstring, HRESULT> failNow;
    std::map<std::wstring, HRESULT> failLater;
    std::set<std::wstring> hidden;
    bool versionNull = false;
    std::wstring version = L"122.0.2365.92";
    std::wstring scriptResult = L"null";
    bool autoNavigate = false;
    bool overrideParent = false;
    HWND parentValue = nullptr;
    bool holdTasks = false;
    bool resetting = false;

    std::vector<std::wstring> calls;
    std::map<std::wstring, int> serials;
    std::map<std::wstring, long> liveByKind;
    std::set<ObjectBase*> objects;  // every object made since the last reset, released or not
    long overReleases = 0;
    long callsOnReleased = 0;
    long foreignLeaks = 0;
    long stackFaults = 0;
    ForeignPtr lastOptions;
};
State& S();
void ResetState();

void Record(const std::wstring& line);
HRESULT FailNow(const wchar_t* kind, const char* method);
HRESULT FailLater(const wchar_t* kind, const char* method);
bool Offered(const wchar_t* interfaceName);

// Runs task from the calling thread's message loop (the thread's hidden pump window).
void Post(std::function<void()> task);
size_t PendingTasks();
bool RunNextTask();
void ReleaseHeldTasks();

// A new registration token. Both 32-bit halves are non-zero and differ from token to token, so a
// token cut to 32 bits or with its halves swapped does not pass for the one written.
__int64 NextToken();
std::wstring TokenText(__int64 token);

// Calls a method of an object of the library's as the runtime does: __stdcall, the callee removes
// `this` and the arguments from the stack. On 32-bit x86 the call goes through a thunk that
// checks this: a callee that leaves the stack unbalanced or does not keep EBX, ESI and EDI is
// counted as a stack fault (StandInFaults) and recorded, where it would otherwise corrupt the
// caller silently.
template <typename T> uint32_t StackWord(T value)
{
    static_assert(sizeof(T) == 4, "one 32-bit stack slot per argument");
    if constexpr (std::is_pointer<T>::value) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else return static_cast<uint32_t>(value);
}
#if defined(__i386__)
// Calls function as __stdcall with count 32-bit words (words[0] on top of the stack), stores its
// result and answers how far the stack pointer ended from where such a callee must leave it
// (0: balanced), or 0x7FFFFFFF when the callee did not keep EBX, ESI and EDI.
extern "C" int32_t StandInCallStdcall(const void* function, const uint32_t* words, uint32_t count, HRESULT* result);
#endif
HRESULT CallStdcallChecked(const void* function, const uint32_t* words, uint32_t count, const std::wstring& what);

template <typename Object, typename Interface, typename... Params, typename... Args>
HRESULT CallLibrary(Object* object, HRESULT (STDMETHODCALLTYPE Interface::*method)(Params...), const std::wstring& what,
                    Args... args)
{
    Interface* target = object;
#if defined(__i386__)
    const uint32_t words[] = {StackWord(target), StackWord(static_cast<Params>(args))...};
    const void* function = (*reinterpret_cast<void* const* const*>(target))[VtableSlotOf(method)];
    return CallStdcallChecked(function, words, sizeof words / sizeof words[0], what);
#else
    (void)what;
    return (target->*method)(args...);
#endif
}

// Invokes a handler of the library's that the runtime holds, checked as above.
template <typename HandlerInterface, typename A, typename B>
HRESULT InvokeHandler(const ForeignPtr& handler, const std::wstring& what, A a, B b)
{
    return CallLibrary(handler->As<HandlerInterface>(), &HandlerInterface::Invoke, L"the library's " + what + L" handler", a, b);
}

// Formatting for the record.
std::wstring Text(const wchar_t* text);  // "null" for null
std::wstring Hex(HRESULT hr);
std::wstring Handle(HWND window);
std::wstring Widen(const char* text);
std::wstring InterfaceName(REFIID riid);
// A CoTaskMemAlloc copy, as the runtime hands out strings.
wchar_t* CoTaskCopy(const std::wstring& text);

}  // namespace standin
