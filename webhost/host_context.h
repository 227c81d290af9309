#pragma once
// A context the host handed over through the C interface, with its release function: called
// exactly once, when the last holder lets go or when Release is asked for first.
#include <memory>

#include "webhost/panorel_c.h"

class HostContext {
public:
    HostContext(void* context, PanorelReleaseCallback release) : m_context(context), m_release(release) {}
    ~HostContext() { Release(); }
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    void* Get() const { return m_context; }
    bool Released() const { return m_released; }
    // Calls the release function now, once; later calls do nothing. Skipped while the process
    // ends: no host code runs then.
    void Release();

private:
    void* m_context;
    PanorelReleaseCallback m_release;
    bool m_released = false;
};

// Takes the host's context over. Null only when memory runs out, and then the context has been
// released already: whatever happens, it is released exactly once.
std::shared_ptr<HostContext> HoldHostContext(void* context, PanorelReleaseCallback release) noexcept;
