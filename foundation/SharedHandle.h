#pragma once

#include <windows.h>

// A Win32 handle shared by counted copies; the last holder closes it. The count is interlocked, so
// copies may live on different threads; one SharedHandle object itself is not guarded (like a
// std::shared_ptr): a thread that waits on a handle another thread may release takes its own copy.
class SharedHandle {
public:
    SharedHandle();
    explicit SharedHandle(HANDLE handle);
    SharedHandle(const SharedHandle& other);
    SharedHandle& operator=(const SharedHandle& other);
    ~SharedHandle();

    // Releases the held handle (closed when no other copy holds it) and holds `handle` with a count
    // of one. Assigning the handle already held changes nothing; null leaves the holder empty.
    SharedHandle& Assign(HANDLE handle);

    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Number of holders of the current handle (test and diagnostics use).
    LONG UseCount() const { return *m_count; }

private:
    void Release();

    HANDLE m_handle;
    LONG* m_count;
};
