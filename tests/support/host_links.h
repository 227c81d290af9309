#pragma once
// Links made on the host side of Wine. Wine cannot make Windows links (CreateSymbolicLinkW
// does nothing, junctions fail), but a Unix symbolic link inside the prefix shows as a
// folder reparse point. These helpers run the host's own tools, so they work only under Wine.
// Free of gtest: helper programs use them too.
#include <string>

// The host's name of a Windows path in the prefix; empty when there is none.
std::wstring UnixName(const std::wstring& path);
// Single quotes around text, for a host shell script.
std::wstring ShellQuoted(const std::wstring& text);
// Runs script with the host's /bin/sh and returns its exit status, or -1.
int RunHostShell(const std::wstring& script);
// Gives path and everything in it to the host's user nobody: under Wine a folder owned by
// another user than the one Wine runs as reads as changeable by administrators only.
bool MakeAdministratorsOnly(const std::wstring& path);

// False when not running under Wine (then tests that need host links skip).
bool HostLinksAvailable();
// Makes link (a Windows path in the prefix) a symbolic link to target (a Windows path).
bool MakeHostSymlink(const std::wstring& target, const std::wstring& link);
// Removes the link itself (never its target).
bool RemoveHostLink(const std::wstring& link);
// True when path is a symbolic link on the host side (dangling links included).
bool IsHostLink(const std::wstring& path);

// A host link for one scope: made at construction, removed (the link only) at the end, also
// when the test fails half-way.
class ScopedHostLink {
public:
    ScopedHostLink(const std::wstring& target, const std::wstring& link)
        : m_link(link), m_ok(MakeHostSymlink(target, link)) {}
    ~ScopedHostLink()
    {
        if (m_ok) RemoveHostLink(m_link);
    }
    ScopedHostLink(const ScopedHostLink&) = delete;
    ScopedHostLink& operator=(const ScopedHostLink&) = delete;
    bool ok() const { return m_ok; }

private:
    std::wstring m_link;
    bool m_ok;
};
