#pragma once
// Shared state of the stand-in runtime: its settings, the record of calls, the bookkeeping of
// its objects and of the library's objects it holds, and the tasks it posts to the message loop.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "webhost/com_ptr.h"
#include "webhost/webview2_abi.h"

namespace standin {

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
    // Drops what the object holds (references to other objects and to the library's handlers).
    virtual void OnFinalRelease() {}
    // Forces the final release (reset).
    void Finalize();

private:
    const wchar_t* m_kind;
    std::wstring m_name;
    LONG m_refs = 1;
    bool m_released = false;
};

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

// Formatting for the record.
std::wstring Text(const wchar_t* text);  // "null" for null
std::wstring Hex(HRESULT hr);
std::wstring Handle(HWND window);
std::wstring Widen(const char* text);
std::wstring InterfaceName(REFIID riid);
// A CoTaskMemAlloc copy, as the runtime hands out strings.
wchar_t* CoTaskCopy(const std::wstring& text);

}  // namespace standin
