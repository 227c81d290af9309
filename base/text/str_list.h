#pragma once
// WStrList (an ordered list of owned heap strings) and WStrBuilder (a growable UTF-16 buffer).
// Both keep their first 15 entries inside the object and grow by one rule: double the
// capacity, at least what is needed, at least the minimum capacity. A growth that fails
// during an append ends the process at once (exit code kOutOfMemoryExitCode).
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Exit code of the process when a list or builder cannot grow (STATUS_NO_MEMORY).
constexpr unsigned kOutOfMemoryExitCode = 0xC0000017u;
// Logs and ends the process at once with kOutOfMemoryExitCode.
[[noreturn]] void TerminateOutOfMemory();

// Optional storage provider of the containers; null means malloc/realloc/free.
class Allocator {
public:
    virtual void* Alloc(size_t bytes) = 0;
    virtual void* Realloc(void* block, size_t bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~Allocator() = default;
};

class WStrList {
public:
    static constexpr uint32_t kInlineCapacity = 15;

    explicit WStrList(uint32_t minimumCapacity = 0, Allocator* allocator = nullptr);
    ~WStrList();  // frees every item with free()
    WStrList(const WStrList&) = delete;
    WStrList& operator=(const WStrList&) = delete;

    // Takes ownership of text (a malloc'd string) and stores it behind the last item.
    wchar_t* Append(wchar_t* text);
    // Index of the first item WStrEqual to text, -1 when none.
    int Find(const wchar_t* text) const;
    // Appends a new copy of each tab-separated field of text (the part after the last tab
    // included); returns the number appended (1 for a text without tabs or an empty text,
    // 0 for null).
    int AppendTabFields(const wchar_t* text);
    // Grows the capacity to at least count slots; false when the limit is reached or
    // memory is exhausted.
    bool Reserve(uint32_t count);

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    wchar_t* operator[](uint32_t index) const { return m_items[index]; }
    // The items as a null-terminated vector of Count() + 1 pointers; still owned by the list.
    wchar_t* const* Items() const { return m_items; }
    wchar_t* const* begin() const { return m_items; }
    wchar_t* const* end() const { return m_items + m_count; }

private:
    uint32_t m_count = 0;
    uint32_t m_capacity = kInlineCapacity;
    uint32_t m_minimumCapacity = 0;
    wchar_t** m_items;
    wchar_t* m_inline[kInlineCapacity + 1] = {};
    Allocator* m_allocator = nullptr;
};

class WStrBuilder {
public:
    static constexpr uint32_t kInlineCapacity = 15;

    explicit WStrBuilder(uint32_t minimumCapacity = 0, Allocator* allocator = nullptr);
    ~WStrBuilder();  // releases heap storage that was not detached
    WStrBuilder(const WStrBuilder&) = delete;
    WStrBuilder& operator=(const WStrBuilder&) = delete;

    // Empty text, capacity 15, heap storage released.
    void Reset();
    // Grows the capacity to at least units; false when the limit is reached or memory is
    // exhausted (only the appends treat that as fatal).
    bool Reserve(uint32_t units);
    // Opens a gap of count units at position (the text from there on moves back) and returns
    // it for the caller to fill; the new length is max(length, position) + count.
    // Fatal when the storage cannot grow.
    wchar_t* MakeRoom(uint32_t position, uint32_t count);

    void Append(const wchar_t* text);  // null or empty: nothing changes
    void AppendN(const wchar_t* text, uint32_t count);
    void AppendChar(wchar_t unit);
    // Formats with FormatWStr and appends; nothing happens when formatting yields null.
    void AppendFormat(const wchar_t* format, ...);
    void AppendFormatV(const wchar_t* format, va_list args);

    // Hands the text out as a heap string owned by the caller (an empty string for an empty
    // builder) and resets the builder. Null only when the copy cannot be allocated; the
    // builder then keeps its text.
    wchar_t* Detach();

    uint32_t Length() const { return m_length; }
    uint32_t Capacity() const { return m_capacity; }
    const wchar_t* Text() const { return m_buffer; }  // always NUL-terminated

private:
    uint32_t m_length = 0;
    uint32_t m_capacity = kInlineCapacity;
    uint32_t m_minimumCapacity = 0;
    wchar_t* m_buffer;
    wchar_t m_inline[kInlineCapacity + 1] = {};
    Allocator* m_allocator = nullptr;
};
