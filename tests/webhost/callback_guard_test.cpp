// The callback types of panorel.h: std::function objects whose callables are guarded where the
// host builds them, so that no exception of the host's reaches the library.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "webhost/panorel.h"

namespace {

bool Allow(HWND, const wchar_t*, EventPayload) { return true; }

}  // namespace

TEST(CallbackGuard, EmptyStaysEmpty)
{
    // The library treats an empty callable as no callback: a wrapped empty one would be called.
    bool (*none)(HWND, const wchar_t*, EventPayload) = nullptr;
    EventCallback assigned = Allow;
    assigned = nullptr;
    const struct {
        const char* name;
        EventCallback callback;
    } cases[] = {
        {"default", EventCallback()},
        {"nullptr", EventCallback(nullptr)},
        {"null function pointer", EventCallback(none)},
        {"empty std::function", EventCallback(std::function<bool(HWND, const wchar_t*, EventPayload)>())},
        {"assigned nullptr", assigned},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.callback) << c.name;
    EXPECT_FALSE(ScriptCallback(std::function<void(HRESULT, const wchar_t*)>()));
}

TEST(CallbackGuard, CallablesAnswerAsThemselves)
{
    int calls = 0;
    EventCallbackMap map;
    map[0] = Allow;
    map[1] = [&calls](HWND, const wchar_t* frameId, EventPayload payload) mutable { return ++calls == 1 && !frameId && payload == 7; };
    map[2] = std::function<bool(HWND, const wchar_t*, EventPayload)>([](HWND, const wchar_t*, EventPayload) { return false; });
    map[3] = [](HWND, const wchar_t*, EventPayload payload) -> int { return static_cast<int>(payload); };
    EXPECT_TRUE(map[0](nullptr, nullptr, 0));
    EXPECT_TRUE(map[1](nullptr, nullptr, 7));
    EXPECT_FALSE(map[1](nullptr, nullptr, 7)) << "the same callable, its state kept";
    EXPECT_FALSE(map[2](nullptr, nullptr, 0));
    EXPECT_TRUE(map[3](nullptr, nullptr, 5));

    std::wstring seen;
    ScriptCallback script = [&seen](HRESULT result, const wchar_t* json) { seen = std::to_wstring(result) + L":" + json; };
    script(S_FALSE, L"[1]");
    EXPECT_EQ(seen, L"1:[1]");
    // A copy is the same guarded callable, not a guard around a guard.
    EventCallback copy = map[1];
    EXPECT_EQ(copy.target_type(), map[1].target_type());
}

TEST(CallbackGuard, ExceptionsEndInTheCallableAndAnswerFalse)
{
    EventCallback standard = [](HWND, const wchar_t*, EventPayload) -> bool { throw std::runtime_error("host bug"); };
    EventCallback other = [](HWND, const wchar_t*, EventPayload) -> bool { throw 42; };
    ScriptCallback script = [](HRESULT, const wchar_t*) { throw std::bad_alloc(); };
    // Caught inside the std::function's own call, in this module: nothing reaches the caller.
    bool answered = true;
    EXPECT_NO_THROW(answered = standard(nullptr, nullptr, 0));
    EXPECT_FALSE(answered);
    answered = true;
    EXPECT_NO_THROW(answered = other(nullptr, nullptr, 0));
    EXPECT_FALSE(answered);
    EXPECT_NO_THROW(script(S_OK, L"null"));
    // Also where the callable is a std::function the host made first.
    std::function<bool(HWND, const wchar_t*, EventPayload)> plain = [](HWND, const wchar_t*, EventPayload) -> bool {
        throw std::logic_error("plain");
    };
    EventCallback guarded = plain;
    EXPECT_NO_THROW(answered = guarded(nullptr, nullptr, 0));
    EXPECT_FALSE(answered);
}
