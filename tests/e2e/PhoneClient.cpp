/*
 * Plays the teacher's phone: writes flat-colour pictures into a folder and posts them as one form,
 * with Winsock kept up by a separate scope object that has to outlive the requests. The photo
 * names and file paths are gathered first, then turned into form parts, and the same parts are
 * sent again on each retry.
 */
#include "tests/e2e/PhoneClient.h"

#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/ScreenColours.h"
#include "tests/support/ServiceFixture.h"

#include <winsock2.h>

#include <cstdint>
#include <memory>

namespace E2E {

namespace {

const char kProjectUrl[] = "http://127.0.0.1:8888/";
const char kPhotosTaken[] = "{\"status\":\"1\"}";
const DWORD kRetryMs = 500;

} // namespace

WinsockScope::WinsockScope()
{
    WSADATA data;
    m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockScope::~WinsockScope()
{
    // WSACleanup may only balance a WSAStartup that succeeded, hence the flag.
    if (m_started)
        WSACleanup();
}

std::string ProjectPhotos(const TestSupport::TempFolder& phone, const std::vector<PhonePhoto>& photos, int width,
                          int height, DWORD timeoutMs)
{
    std::vector<std::string> paths;
    std::string names;
    for (const PhonePhoto& photo : photos) {
        const std::wstring name = Utils::Utf8ToWide(photo.name);
        if (!phone.Write(name, FlatBmp(width, height, photo.colour)))
            return std::string();
        paths.push_back(Utils::WideToAnsi(phone.File(name)));
        // Two photos p1.jpg and p2.jpg give "p1.jpg|p2.jpg"; their files go out as img1 and img2
        // in the same order.
        names += (names.empty() ? "" : "|") + std::string(photo.name);
    }
    const std::string texts[][2] = {
        {"cmd", "project"}, {"uid", ServiceTesting::kTeacherUid}, {"xsbjid", "7001"}, {"img_files", names}};
    std::vector<std::shared_ptr<Utils::PostData>> parts;
    for (const auto& text : texts) {
        auto part = std::make_shared<Utils::PostData>();
        part->name = text[0];
        part->data = text[1].data();
        part->length = static_cast<int>(text[1].size());
        parts.push_back(part);
    }
    // A separate loop because the parts take c_str() pointers: a later push_back into paths could
    // move the strings.
    for (size_t i = 0; i < paths.size(); ++i) {
        auto part = std::make_shared<Utils::PostData>();
        part->name = "img" + std::to_string(i + 1);
        part->kind = Utils::PostData::KindFile;
        part->data = paths[i].c_str();
        parts.push_back(part);
    }
    std::string reply;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The post comes before the deadline check, so even a timeoutMs of 0 sends one.
    do {
        reply.clear();
        Utils::HttpPostForm(std::string(), kProjectUrl, parts, reply);
        if (reply.find(kPhotosTaken) == std::string::npos)
            Sleep(kRetryMs);
    } while (reply.find(kPhotosTaken) == std::string::npos && GetTickCount64() < deadline);
    // The reply comes with its headers (and a "100 Continue" before them): the body is after the last.
    const size_t body = reply.rfind("\r\n\r\n");
    return body == std::string::npos ? reply : reply.substr(body + 4);
}

} // namespace E2E
