#pragma once
// The options object handed to the runtime with each environment request. It answers
// ICoreWebView2EnvironmentOptions and ICoreWebView2EnvironmentOptions2 to 6 (one object, one
// interface table each) and follows the runtime's accessor rules: string getters return a
// CoTaskMemAlloc copy (null when unset), string setters store a copy (null clears), a null
// out-pointer gives E_POINTER.
#include "webhost/com_object.h"
#include "webhost/webview2_abi.h"

// A new options object with the library's values (target version "122.0.2365.46", tracking
// prevention on, everything else off or unset); null when memory is exhausted.
ComPtr<ICoreWebView2EnvironmentOptions> CreateEnvironmentOptions();
