#pragma once
// The system DPI of the programs started while the object lives (Wine reads it when a program
// starts); the earlier setting comes back at the end.
#include <windows.h>

class SystemDpiScope {
public:
    explicit SystemDpiScope(DWORD dpi)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof m_old;
        m_hadValue = RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, (BYTE*)&m_old, &size) == ERROR_SUCCESS;
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi);
    }
    ~SystemDpiScope()
    {
        if (!m_key) return;
        if (m_hadValue)
            RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, (const BYTE*)&m_old, sizeof m_old);
        else
            RegDeleteValueW(m_key, L"LogPixels");
        RegCloseKey(m_key);
    }
    SystemDpiScope(const SystemDpiScope&) = delete;
    SystemDpiScope& operator=(const SystemDpiScope&) = delete;

private:
    HKEY m_key = nullptr;
    DWORD m_old = 0;
    bool m_hadValue = false;
};
