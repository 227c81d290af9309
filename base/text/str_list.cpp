/*
 * Implements two growable containers that start in inline storage and move to the heap through a
 * shared Grow rule. WStrList is a null-terminated array of owned wide-string pointers, and
 * WStrBuilder is a wide-character buffer that stays terminated. Both allocate through an optional
 * Allocator, falling back to malloc, realloc and free when it is null. A failure to grow is not
 * reported to callers of Append or MakeRoom; TerminateOutOfMemory ends the process instead. Detach
 * hands the builder's text out and returns the builder to its empty inline state.
 */
#include "base/text/str_list.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/format.h"
#include "base/text/strings.h"

namespace {

// Both containers keep one element more than their capacity: the null terminator.
constexpr uint32_t kListSlotLimit = 1073741823u;   // 2^30 - 1 slots
// Grow refuses once capacity + 1 would reach these limits, so list indices always fit the int that
// Find returns.
constexpr uint32_t kBuilderUnitLimit = 2147483647u;  // 2^31 - 1 units

void* AllocWith(Allocator* allocator, size_t bytes)
{
    return allocator ? allocator->Alloc(bytes) : std::malloc(bytes);
}
void* ReallocWith(Allocator* allocator, void* block, size_t bytes)
{
    return allocator ? allocator->Realloc(block, bytes) : std::realloc(block, bytes);
}
void FreeWith(Allocator* allocator, void* block)
{
    if (allocator) allocator->Free(block);
    else std::free(block);
}

// The shared growth rule: twice the capacity, at least what is needed, at least the minimum.
// On success storage holds k + 1 elements, the elements from used through k zeroed.
template <typename T>
bool Grow(T*& storage, T* inlineStorage, uint32_t& capacity, uint32_t used, uint32_t minimum, uint32_t needed,
          uint32_t limit, Allocator* allocator)
{
    // When capacity already covers needed, nothing moves, so pointers into storage stay valid.
    if (capacity >= needed) return true;
    // Computed in 64 bits so that doubling near UINT32_MAX cannot wrap. For example, capacity 4,
    // needed 5 and minimum 16 give k = 16, and 17 elements are allocated.
    uint64_t k = static_cast<uint64_t>(capacity) * 2;
    if (k < needed) k = needed;
    if (k < minimum) k = minimum;
    if (k + 1 >= limit) return false;
    size_t bytes = static_cast<size_t>(k + 1) * sizeof(T);
    T* grown;
    // Inline storage cannot be reallocated. The first growth copies the used elements into a fresh
    // block and leaves the inline array behind.
    if (storage == inlineStorage) {
        grown = static_cast<T*>(AllocWith(allocator, bytes));
        if (!grown) return false;
        std::memcpy(grown, inlineStorage, sizeof(T) * used);
    } else {
        grown = static_cast<T*>(ReallocWith(allocator, storage, bytes));
        if (!grown) return false;
    }
    // Zeroing everything past used keeps a terminator in place, and it makes any later length
    // increase read zeros.
    std::memset(grown + used, 0, sizeof(T) * static_cast<size_t>(k + 1 - used));
    storage = grown;
    capacity = static_cast<uint32_t>(k);
    return true;
}

}  // namespace

void TerminateOutOfMemory()
{
    // Nothing sensible can follow a lost string: end at once, without running any more code.
    OutputDebugStringW(L"Out of memory: a string list or buffer cannot grow\n");
    TerminateProcess(GetCurrentProcess(), kOutOfMemoryExitCode);
    // std::abort ends the process should TerminateProcess return.
    std::abort();
}

// ---- WStrList ----

WStrList::WStrList(uint32_t minimumCapacity, Allocator* allocator)
    : m_minimumCapacity(minimumCapacity), m_items(m_inline), m_allocator(allocator)
{
}

WStrList::~WStrList()
{
    // Stored strings are released with std::free whatever the allocator; only the slot array goes
    // through m_allocator.
    for (uint32_t i = 0; i < m_count; ++i) std::free(m_items[i]);
    if (m_items != m_inline) FreeWith(m_allocator, m_items);
}

bool WStrList::Reserve(uint32_t count)
{
    return Grow(m_items, m_inline, m_capacity, m_count, m_minimumCapacity, count, kListSlotLimit, m_allocator);
}

wchar_t* WStrList::Append(wchar_t* text)
{
    // The UINT32_MAX check keeps m_count + 1 from wrapping to 0, a value Reserve would accept.
    if (m_count == UINT32_MAX || !Reserve(m_count + 1)) TerminateOutOfMemory();
    // The list takes ownership of text. The next slot is still zero from Grow, so the array stays
    // null-terminated.
    m_items[m_count++] = text;
    return text;
}

int WStrList::Find(const wchar_t* text) const
{
    for (uint32_t i = 0; i < m_count; ++i) {
        if (WStrEqual(m_items[i], text)) return static_cast<int>(i);
    }
    return -1;
}

// For example, "a\tb\t" appends "a", "b" and "" and returns 3. An empty string appends one empty
// field, and null appends nothing.
int WStrList::AppendTabFields(const wchar_t* text)
{
    if (!text) return 0;
    int appended = 0;
    for (;;) {
        const wchar_t* tab = std::wcschr(text, L'\t');
        size_t length = tab ? static_cast<size_t>(tab - text) : std::wcslen(text);
        wchar_t* field = WStrDupN(text, length);
        if (!field) TerminateOutOfMemory();
        Append(field);
        ++appended;
        if (!tab) return appended;
        text = tab + 1;
    }
}

// ---- WStrBuilder ----

WStrBuilder::WStrBuilder(uint32_t minimumCapacity, Allocator* allocator)
    : m_minimumCapacity(minimumCapacity), m_buffer(m_inline), m_allocator(allocator)
{
}

WStrBuilder::~WStrBuilder()
{
    if (m_buffer != m_inline) FreeWith(m_allocator, m_buffer);
}

void WStrBuilder::Reset()
{
    if (m_buffer != m_inline) FreeWith(m_allocator, m_buffer);
    m_buffer = m_inline;
    m_length = 0;
    m_capacity = kInlineCapacity;
    // Clearing the inline array restores the rule that every unit past m_length is zero, which is
    // what terminates the text.
    std::memset(m_inline, 0, sizeof(m_inline));
}

bool WStrBuilder::Reserve(uint32_t units)
{
    return Grow(m_buffer, m_inline, m_capacity, m_length, m_minimumCapacity, units, kBuilderUnitLimit,
                m_allocator);
}

// Opens count units at position and returns a pointer to them for the caller to fill. A position
// past the end extends the text, and the gap is left as zeros. For example, with length 5,
// MakeRoom(2, 3) grows the text to 8, moves units 2 to 4 up to 5 to 7, and returns m_buffer + 2.
wchar_t* WStrBuilder::MakeRoom(uint32_t position, uint32_t count)
{
    uint64_t newLength = static_cast<uint64_t>(position > m_length ? position : m_length) + count;
    if (newLength > UINT32_MAX || !Reserve(static_cast<uint32_t>(newLength))) TerminateOutOfMemory();
    if (position < m_length) {
        std::memmove(m_buffer + position + count, m_buffer + position, sizeof(wchar_t) * (m_length - position));
    }
    m_length = static_cast<uint32_t>(newLength);
    return m_buffer + position;
}

void WStrBuilder::AppendN(const wchar_t* text, uint32_t count)
{
    // Returning here on a null text or zero count keeps MakeRoom from being called with nothing to
    // insert.
    if (!text || count == 0) return;
    wchar_t* gap = MakeRoom(m_length, count);
    std::memcpy(gap, text, sizeof(wchar_t) * count);
}

void WStrBuilder::Append(const wchar_t* text)
{
    size_t length = WStrLength(text);
    if (length > UINT32_MAX) TerminateOutOfMemory();
    AppendN(text, static_cast<uint32_t>(length));
}

void WStrBuilder::AppendChar(wchar_t unit)
{
    *MakeRoom(m_length, 1) = unit;
}

void WStrBuilder::AppendFormatV(const wchar_t* format, va_list args)
{
    // Consumes args. The temporary formatted string is freed as soon as it has been copied in.
    wchar_t* text = FormatWStrV(format, args);
    Append(text);
    std::free(text);
}

void WStrBuilder::AppendFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// A heap buffer is handed over as is. Inline text is copied into a new block of m_length + 1
// units, terminator included. Either way the block comes from the builder's allocator, or from
// malloc when there is none. A failed copy returns null and leaves the builder unchanged.
wchar_t* WStrBuilder::Detach()
{
    wchar_t* text;
    if (m_buffer != m_inline) {
        text = m_buffer;
        m_buffer = m_inline;  // handed out: Reset must not release it
    } else {
        text = static_cast<wchar_t*>(AllocWith(m_allocator, sizeof(wchar_t) * (m_length + 1)));
        if (!text) return nullptr;
        std::memcpy(text, m_inline, sizeof(wchar_t) * (m_length + 1));
    }
    Reset();
    return text;
}
