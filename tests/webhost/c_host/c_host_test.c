/* A host written in C, built by another compiler than Panorel.dll and linked without any C++
 * runtime, driving every function of panorel_c.h against the stand-in runtime: a view becomes
 * Ready and navigates, each event arrives with its payload, answers cancel and mark handled,
 * scripts report from the page and from a child frame, views go while Pending and while Ready,
 * every context is released exactly once and the runtime check answers. It prints each failed
 * check and exits with the number of failures. */
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tests/webhost/c_host/standin_control_c.h"
#include "webhost/panorel_c.h"

static int g_failures;
static int g_checks;

#define CHECK(condition) Check((condition) ? 1 : 0, #condition, __LINE__)

static void Check(int ok, const char* what, int line)
{
    ++g_checks;
    if (ok) return;
    ++g_failures;
    printf("FAILED (line %d): %s\n", line, what);
    fflush(stdout);
}

/* ---- Contexts: each counts its calls and its releases ---- */

typedef struct Context {
    int calls;
    int releases;
} Context;

static void PANOREL_CALLBACK ReleaseContext(void* context) { ((Context*)context)->releases++; }

/* Left registered when the process ends: the library must not call it then (the test's output
 * is searched for its line). */
static void PANOREL_CALLBACK ReleaseAtExit(void* context)
{
    static const char line[] = "released while the process ends\n";
    DWORD written;
    (void)context;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, NULL);
}

/* What the last event of one code carried. */
typedef struct Recorder {
    Context context;
    HWND window;
    int32_t code;
    wchar_t text[128];
    wchar_t frameId[64];
    int32_t value;
    unsigned char bytes[256];
    size_t byteCount;
    int bytesPresent;
} Recorder;

static Recorder g_recorders[PANOREL_EVENT_COUNT];

static void CopyText(wchar_t* to, size_t room, const wchar_t* from)
{
    to[0] = L'\0';
    if (from) wcsncat(to, from, room - 1);
}

static int PANOREL_CALLBACK RecordEvent(void* context, const PanorelEvent* event)
{
    Recorder* recorder = (Recorder*)context;
    recorder->context.calls++;
    CHECK(event->size >= sizeof(PanorelEvent));
    recorder->window = event->window;
    recorder->code = event->code;
    CopyText(recorder->text, 128, event->text);
    CopyText(recorder->frameId, 64, event->frameId);
    recorder->value = event->value;
    recorder->bytesPresent = event->bytes != NULL;
    recorder->byteCount = event->byteCount;
    if (event->bytes && event->byteCount <= sizeof recorder->bytes) memcpy(recorder->bytes, event->bytes, event->byteCount);
    /* Web pages only: anything else is cancelled. */
    return event->code != PANOREL_EVENT_NAVIGATION_STARTING || (event->text && wcsncmp(event->text, L"https://", 8) == 0);
}

typedef struct ScriptResult {
    Context context;
    HRESULT result;
    wchar_t json[64];
    int releasesSeenInCall;
} ScriptResult;

static void PANOREL_CALLBACK ScriptDone(void* context, HRESULT result, const wchar_t* json)
{
    ScriptResult* script = (ScriptResult*)context;
    script->context.calls++;
    script->result = result;
    CopyText(script->json, 64, json);
    script->releasesSeenInCall = script->context.releases;
}

/* ---- Windows and the message loop ---- */

static HWND MakeWindow(void)
{
    static int registered;
    if (!registered) {
        WNDCLASSW wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"PanorelCHost";
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, L"PanorelCHost", L"Panorel C host", WS_OVERLAPPEDWINDOW, 10, 10, 640, 480, NULL, NULL,
                           GetModuleHandleW(NULL), NULL);
}

/* Until the stand-in has nothing left to deliver (or what is left is held). */
static void Pump(void)
{
    int idle = 0, round;
    for (round = 0; round < 2000 && idle < 20; ++round) {
        MSG message;
        int any = 0;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            any = 1;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (any) {
            idle = 0;
            continue;
        }
        if (StandIn_PendingTasks() == 0) return;
        ++idle;
        Sleep(1);
    }
}

static PanorelViewOptions DefaultOptions(const wchar_t* url)
{
    PanorelViewOptions options;
    memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.url = url;
    options.contextMenuEnabled = 1;
    options.acceleratorKeysEnabled = 1;
    options.statusBarEnabled = 1;
    options.zoomEnabled = 1;
    return options;
}

/* ---- The checks ---- */

static void RuntimeCheckAnswers(void)
{
    StandIn_SetVersion(L"0,0,0,0");
    CHECK(Panorel_IsRuntimeInstalled() == 0);
    StandIn_SetVersion(L"122.0.2365.46");
    CHECK(Panorel_IsRuntimeInstalled() == 1);
}

static void EventsReachTheHost(HWND window, ICoreWebView2* view, ICoreWebView2Controller* controller)
{
    StandInOutcome outcome;
    size_t pngSize = 0;
    const char* png;

    outcome = StandIn_RaiseNavigationStarting(view, L"file:///C:/secret.txt");
    CHECK(outcome.cancel == 1);
    CHECK(wcscmp(g_recorders[0].text, L"file:///C:/secret.txt") == 0);
    outcome = StandIn_RaiseNavigationStarting(view, L"https://www.lumorareader.com/a");
    CHECK(outcome.cancel == -1);
    CHECK(g_recorders[0].window == window && g_recorders[0].code == PANOREL_EVENT_NAVIGATION_STARTING);
    CHECK(g_recorders[0].frameId[0] == L'\0');

    StandIn_RaiseNavigationCompleted(view, FALSE);
    CHECK(g_recorders[1].value == 0);
    StandIn_RaiseNavigationCompleted(view, TRUE);
    CHECK(g_recorders[1].value == 1 && g_recorders[1].text[0] == L'\0');

    outcome = StandIn_RaiseNewWindowRequested(view, L"https://popup/");
    CHECK(outcome.handled == 1);
    CHECK(wcscmp(g_recorders[2].text, L"https://popup/") == 0);

    StandIn_RaiseDocumentTitleChanged(view, L"Lumora \u6587\u6863");
    CHECK(wcscmp(g_recorders[3].text, L"Lumora \u6587\u6863") == 0);

    StandIn_RaiseFaviconChanged(view);
    CHECK(g_recorders[4].context.calls == 0); /* the image comes later, from the message loop */
    Pump();
    png = StandIn_FaviconBytes(&pngSize);
    CHECK(g_recorders[4].context.calls == 1);
    CHECK(g_recorders[4].bytesPresent && g_recorders[4].byteCount == pngSize);
    CHECK(pngSize <= sizeof g_recorders[4].bytes && memcmp(g_recorders[4].bytes, png, pngSize) == 0);
    CHECK(g_recorders[4].text[0] == L'\0');

    StandIn_RaiseWebMessage(view, L"{\"page\":3}", true);
    CHECK(wcscmp(g_recorders[5].text, L"{\"page\":3}") == 0 && g_recorders[5].frameId[0] == L'\0');
    StandIn_RaiseWebMessage(view, L"{\"page\":4}", false); /* posted as JSON: not passed on */
    CHECK(g_recorders[5].context.calls == 1);

    outcome = StandIn_RaiseAcceleratorKey(controller, STANDIN_KEY_DOWN, VK_F12);
    CHECK(outcome.handled == 1);
    CHECK(g_recorders[6].value == VK_F12);
    outcome = StandIn_RaiseAcceleratorKey(controller, STANDIN_KEY_DOWN, 'A');
    CHECK(outcome.handled == -1 && g_recorders[6].value == 'A');

    /* The context menu filter follows Panorel_SetContextMenuShow. */
    CHECK(StandIn_RaiseContextMenu(view, STANDIN_MENU_ON_PAGE, FALSE).handled == -1);
    CHECK(Panorel_SetContextMenuShow(window, 0) == 1);
    CHECK(StandIn_RaiseContextMenu(view, STANDIN_MENU_ON_PAGE, FALSE).handled == 1);
    CHECK(StandIn_RaiseContextMenu(view, STANDIN_MENU_ON_PAGE, TRUE).handled == 0);
    CHECK(Panorel_SetContextMenuShow(window, 1) == 1);
}

static void ScriptsReport(HWND window, ICoreWebView2* view)
{
    ScriptResult page, frame, gone, quiet;
    ICoreWebView2Frame* child;
    wchar_t frameId[64];
    memset(&page, 0, sizeof page);
    memset(&frame, 0, sizeof frame);
    memset(&gone, 0, sizeof gone);
    memset(&quiet, 0, sizeof quiet);

    StandIn_SetScriptResult(L"[1,2,3]");
    CHECK(Panorel_ExecuteScript(window, NULL, L"document.title", ScriptDone, &page, ReleaseContext) == 1);
    CHECK(page.context.calls == 0 && page.context.releases == 0);
    Pump();
    CHECK(page.context.calls == 1 && page.result == S_OK && wcscmp(page.json, L"[1,2,3]") == 0);
    CHECK(page.releasesSeenInCall == 0 && page.context.releases == 1); /* released after the call */

    child = StandIn_RaiseFrameCreated(view, L"toc", NULL);
    CHECK(child != NULL);
    StandIn_RaiseFrameWebMessage(child, L"hello", true);
    CHECK(wcscmp(g_recorders[5].text, L"hello") == 0);
    CHECK(wcslen(g_recorders[5].frameId) == 38 && g_recorders[5].frameId[0] == L'{');
    CopyText(frameId, 64, g_recorders[5].frameId);

    StandIn_SetScriptResult(L"{\"words\":1200}");
    CHECK(Panorel_ExecuteScript(window, frameId, L"countWords()", ScriptDone, &frame, ReleaseContext) == 1);
    Pump();
    CHECK(frame.context.calls == 1 && wcscmp(frame.json, L"{\"words\":1200}") == 0);
    CHECK(frame.context.releases == 1);

    /* A frame that is gone runs nothing and reports nothing; its context is released anyway. */
    StandIn_RaiseFrameDestroyed(child);
    CHECK(Panorel_ExecuteScript(window, frameId, L"countWords()", ScriptDone, &gone, ReleaseContext) == 1);
    Pump();
    CHECK(gone.context.calls == 0 && gone.context.releases == 1);

    /* Without a callback the script runs and the context goes at once. */
    CHECK(Panorel_ExecuteScript(window, NULL, L"1", NULL, &quiet, ReleaseContext) == 1);
    CHECK(quiet.context.releases == 1);
    Pump();
    CHECK(quiet.context.calls == 0 && quiet.context.releases == 1);
}

static void RegistrationsReleaseWhatTheyReplace(void)
{
    Context bad = {0, 0}, first = {0, 0}, second = {0, 0};
    /* No such event: refused, and the context is not kept. */
    CHECK(Panorel_SetEventCallback(PANOREL_EVENT_COUNT, RecordEvent, &bad, ReleaseContext) == 0);
    CHECK(Panorel_SetEventCallback(-1, RecordEvent, &bad, ReleaseContext) == 0);
    CHECK(bad.releases == 2);
    /* Replaced: the earlier context goes; removed: the later one goes. A null callback keeps nothing. */
    CHECK(Panorel_SetEventCallback(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, RecordEvent, &first,
                                   ReleaseContext) == 1);
    CHECK(first.releases == 0);
    CHECK(Panorel_SetEventCallback(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, RecordEvent, &second, ReleaseContext) == 1);
    CHECK(first.releases == 1 && second.releases == 0);
    CHECK(Panorel_SetEventCallback(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, NULL, &bad, ReleaseContext) == 1);
    CHECK(second.releases == 1 && bad.releases == 3);
    CHECK(first.releases == 1);
}

static void RemovalWhilePending(void)
{
    HWND window = MakeWindow();
    PanorelViewOptions options = DefaultOptions(L"https://www.lumorareader.com/");
    ScriptResult refused;
    memset(&refused, 0, sizeof refused);
    StandIn_HoldTasks(true);
    CHECK(Panorel_InitInstance(window, NULL, &options) == 1);
    CHECK(Panorel_UpdateSize(window) == 0);
    CHECK(Panorel_Navigate(window, L"https://a/") == 0);
    CHECK(Panorel_SetVisible(window, 1) == 0);
    CHECK(Panorel_SetMuted(window, 1) == 0);
    CHECK(Panorel_SetContextMenuShow(window, 0) == 1); /* works before the view exists */
    CHECK(Panorel_ExecuteScript(window, NULL, L"1", ScriptDone, &refused, ReleaseContext) == 0);
    CHECK(refused.context.calls == 0 && refused.context.releases == 1);
    CHECK(Panorel_RemoveInstance(window) == 1);
    StandIn_HoldTasks(false);
    Pump();
    CHECK(Panorel_RemoveInstance(window) == 0);
    CHECK(Panorel_UpdateSize(window) == 0);
    DestroyWindow(window);
}

int main(void)
{
    HWND window;
    PanorelViewOptions options;
    ICoreWebView2* view;
    ICoreWebView2Controller* controller;
    StandInFaults faults;
    int code;

    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return 100;
    StandIn_Reset();
    RuntimeCheckAnswers();

    for (code = 0; code < PANOREL_EVENT_COUNT; ++code)
        CHECK(Panorel_SetEventCallback(code, RecordEvent, &g_recorders[code], ReleaseContext) == 1);

    /* Refused: the options' size is that of no PanorelViewOptions; no view, no record. */
    window = MakeWindow();
    CHECK(window != NULL);
    options = DefaultOptions(L"https://www.lumorareader.com/");
    options.size = sizeof(uint32_t);
    CHECK(Panorel_InitInstance(window, NULL, &options) == 0);
    CHECK(Panorel_RemoveInstance(window) == 0);
    CHECK(Panorel_InitInstance(NULL, NULL, NULL) == 0);

    /* Ready, then the first page: allowed by the callback, titled, completed. */
    StandIn_SetAutoNavigate(true);
    options = DefaultOptions(L"https://www.lumorareader.com/");
    CHECK(Panorel_InitInstance(window, NULL, &options) == 1);
    Pump();
    StandIn_SetAutoNavigate(false);
    CHECK(wcscmp(g_recorders[0].text, L"https://www.lumorareader.com/") == 0);
    CHECK(wcscmp(g_recorders[3].text, L"https://www.lumorareader.com/") == 0);
    CHECK(g_recorders[1].context.calls == 1 && g_recorders[1].value == 1);
    CHECK(Panorel_UpdateSize(window) == 1);
    CHECK(Panorel_SetVisible(window, 0) == 1 && Panorel_SetVisible(window, 1) == 1);
    CHECK(Panorel_SetMuted(window, 1) == 1);
    CHECK(Panorel_Navigate(window, L"https://www.lumorareader.com/b") == 1);
    CHECK(Panorel_Navigate(window, L"") == 0);

    view = StandIn_WebViewFor(window);
    controller = StandIn_ControllerFor(window);
    CHECK(view != NULL && controller != NULL);
    if (view && controller) {
        EventsReachTheHost(window, view, controller);
        ScriptsReport(window, view);
    }
    RegistrationsReleaseWhatTheyReplace();
    RemovalWhilePending();

    /* Removal while Ready. */
    CHECK(Panorel_RemoveInstance(window) == 1);
    CHECK(Panorel_RemoveInstance(window) == 0);
    CHECK(Panorel_Navigate(window, L"https://a/") == 0);
    StandIn_GiveBack(view);
    StandIn_GiveBack(controller);
    Pump();

    /* Every registration removed: each context released once, none before. */
    for (code = 0; code < PANOREL_EVENT_COUNT; ++code) {
        int before = g_recorders[code].context.releases;
        CHECK(Panorel_SetEventCallback(code, NULL, NULL, NULL) == 1);
        if (code == PANOREL_EVENT_DOCUMENT_TITLE_CHANGED) {
            CHECK(before == 1); /* replaced earlier */
        } else {
            CHECK(before == 0);
        }
        CHECK(g_recorders[code].context.releases == 1);
        CHECK(g_recorders[code].context.calls > 0);
    }

    faults = StandIn_Faults();
    CHECK(faults.liveObjects == 0);
    CHECK(faults.overReleases == 0);
    CHECK(faults.callsOnReleased == 0);
    CHECK(faults.foreignLeaks == 0);
    CHECK(faults.stackFaults == 0);

    DestroyWindow(window);
    StandIn_Reset();
    CHECK(Panorel_SetEventCallback(PANOREL_EVENT_NAVIGATION_STARTING, RecordEvent, &g_recorders[0], ReleaseAtExit) == 1);
    CoUninitialize();
    printf("%d checks, %d failed\n", g_checks, g_failures);
    return g_failures;
}
