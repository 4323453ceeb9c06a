#pragma once

// The phones' side of the end-to-end tests beside their requests (ClassroomRequests.h): Winsock for
// their lifetime and the photos the teacher's phone projects. Every request and every wait is bounded.

#include "tests/e2e/ClassroomRequests.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <string>
#include <vector>

namespace E2E {

// Winsock for the phones' requests, started for as long as the object lives.
class WinsockScope {
public:
    WinsockScope();
    ~WinsockScope();
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

// One photo of the teacher's phone: a flat colour that nothing else on the screen has.
struct PhonePhoto {
    const char* name;
    COLORREF colour;
};

// The teacher's phone posts the photos ("project", written as `width` x `height` files into `phone`),
// again while the server refuses (its UI thread busy) for up to `timeoutMs`: the last reply's body.
std::string ProjectPhotos(const TestSupport::TempFolder& phone, const std::vector<PhonePhoto>& photos, int width,
                          int height, DWORD timeoutMs);

} // namespace E2E
