#pragma once
// Memory the runtime hands out or takes with CoTaskMemAlloc, owned locally so that every path
// frees it with CoTaskMemFree.
#include <objbase.h>

#include <memory>

struct CoTaskMemDeleter {
    void operator()(void* p) const { CoTaskMemFree(p); }
};
using CoTaskString = std::unique_ptr<wchar_t, CoTaskMemDeleter>;

// Receives an LPWSTR out-parameter into a CoTaskString: Receive(text) in place of &raw.
class Receive {
public:
    explicit Receive(CoTaskString& owner) : m_owner(owner) {}
    ~Receive() { m_owner.reset(m_raw); }
    Receive(const Receive&) = delete;
    Receive& operator=(const Receive&) = delete;
    operator LPWSTR*() { return &m_raw; }

private:
    CoTaskString& m_owner;
    LPWSTR m_raw = nullptr;
};
