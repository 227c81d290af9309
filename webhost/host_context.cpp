#include "webhost/host_context.h"

#include <new>

#include "webhost/library_lifetime.h"
#include "webhost/log.h"

void HostContext::Release()
{
    if (m_released) return;
    m_released = true;  // before the call: the host may drop the last holder from inside it
    if (m_release && !ProcessIsEnding()) m_release(m_context);
}

std::shared_ptr<HostContext> HoldHostContext(void* context, PanorelReleaseCallback release) noexcept
{
    try {
        return std::make_shared<HostContext>(context, release);
    } catch (...) {
        LogLine(L"a host context could not be kept: out of memory; released at once");
        if (release) release(context);
        return nullptr;
    }
}
