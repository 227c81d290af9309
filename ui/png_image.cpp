#include "ui/png_image.h"

#include <cstring>
#include <map>
#include <memory>

#include <wrl/client.h>

#include "base/log/debug_log.h"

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

bool DecodePngResource(PngImage& image, int resourceId);

namespace {
// Images decoded ahead, by resource id; guarded by the lock, as the decoding thread fills it
// while the window's thread copies from it.
struct Prefetched {
    CRITICAL_SECTION lock;
    std::map<int, std::unique_ptr<PngImage>> images;
    Prefetched() { InitializeCriticalSection(&lock); }
};
Prefetched& PrefetchStore()
{
    static Prefetched* store = new Prefetched();  // never destroyed: no lock may go at exit
    return *store;
}

class StoreLock {
public:
    StoreLock() { EnterCriticalSection(&PrefetchStore().lock); }
    ~StoreLock() { LeaveCriticalSection(&PrefetchStore().lock); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
};

// A copy of an image decoded ahead; null when there is none (yet).
Gdiplus::Bitmap* CopyPrefetched(int resourceId)
{
    StoreLock lock;
    auto found = PrefetchStore().images.find(resourceId);
    if (found == PrefetchStore().images.end()) return nullptr;
    Gdiplus::Bitmap* source = found->second->bitmap();
    Gdiplus::Bitmap* copy = source->Clone(0, 0, static_cast<INT>(source->GetWidth()),
                                          static_cast<INT>(source->GetHeight()), source->GetPixelFormat());
    if (copy && copy->GetLastStatus() == Gdiplus::Ok) return copy;
    delete copy;
    return nullptr;
}
}  // namespace

bool LoadPngResource(PngImage& image, int resourceId)
{
    image.Release();
    if (Gdiplus::Bitmap* copy = CopyPrefetched(resourceId)) {
        image.m_bitmap = copy;  // owns its pixels: no resource block behind it
        return true;
    }
    return DecodePngResource(image, resourceId);
}

void PrefetchPngResources(const int* resourceIds, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        {
            StoreLock lock;
            if (PrefetchStore().images.count(resourceIds[i])) continue;
        }
        auto image = std::make_unique<PngImage>();
        if (!DecodePngResource(*image, resourceIds[i])) continue;  // logged; loaded where it is used
        StoreLock lock;
        PrefetchStore().images.emplace(resourceIds[i], std::move(image));
    }
}

void ReleasePrefetchedPngs()
{
    std::map<int, std::unique_ptr<PngImage>> images;
    {
        StoreLock lock;
        images.swap(PrefetchStore().images);
    }
}

bool DecodePngResource(PngImage& image, int resourceId)
{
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
