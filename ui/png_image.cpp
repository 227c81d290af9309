#include "ui/png_image.h"

#include <cstring>

#include <wrl/client.h>

#include "base/debug_log.h"

void PngImage::Release()
{
    delete m_bitmap;  // before the block it may still read from
    m_bitmap = nullptr;
    if (m_block) {
        GlobalUnlock(m_block);
        GlobalFree(m_block);
        m_block = nullptr;
    }
}

int PngImage::Width() const
{
    return m_bitmap ? static_cast<int>(m_bitmap->GetWidth()) : 0;
}

int PngImage::Height() const
{
    return m_bitmap ? static_cast<int>(m_bitmap->GetHeight()) : 0;
}

bool LoadPngResource(PngImage& image, int resourceId)
{
    image.Release();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"PNG");
    DWORD size = resource ? SizeofResource(module, resource) : 0;
    if (size == 0) {
        DebugLog(L"LoadPngResource: no PNG resource %d", resourceId);
        return false;
    }
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        DebugLog(L"LoadPngResource: PNG resource %d cannot be loaded", resourceId);
        return false;
    }

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = block ? GlobalLock(block) : nullptr;
    if (!copy) {
        if (block) GlobalFree(block);
        DebugLog(L"LoadPngResource: no memory for PNG resource %d", resourceId);
        return false;
    }
    memcpy(copy, bytes, size);

    Microsoft::WRL::ComPtr<IStream> stream;
    Gdiplus::Bitmap* bitmap = nullptr;
    // The stream must not free the block: the bitmap may read from it for as long as it lives.
    if (SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, stream.GetAddressOf()))) {
        bitmap = Gdiplus::Bitmap::FromStream(stream.Get());
        if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) {
            image.m_bitmap = bitmap;
            image.m_block = block;
            return true;
        }
    }
    delete bitmap;
    GlobalUnlock(block);
    stream.Reset();
    GlobalFree(block);
    DebugLog(L"LoadPngResource: PNG resource %d cannot be decoded", resourceId);
    return false;
}
