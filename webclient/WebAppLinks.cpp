/*
 * Keeps the launcher's fixed picture, name and title tables and builds the addresses its tiles
 * open. A picture and a name at the same index belong to the same tile. Build picks the page table
 * by userType and leaves one finished address per page in urls, in table order, so callers can
 * address a page by its index.
 */
#include "webclient/WebAppLinks.h"

#include "foundation/FormEncoding.h"

const wchar_t* const kTeacherTileImages[5] = {
    L"Skins\\Client\\讲课.png",   L"Skins\\Client\\备课.png",     L"Skins\\Client\\素材库.png",
    L"Skins\\Client\\习题库.png", L"Skins\\Client\\班级管理.png",
};

const wchar_t* const kStudentTileImages[3] = {
    L"Skins\\Client\\学生首页.png",
    L"Skins\\Client\\学生课程.png",
    L"Skins\\Client\\学生习题.png",
};

const wchar_t* const kTeacherTileNames[5] = {L"讲课：选择上课班级", L"备课", L"素材库", L"习题库", L"班级管理"};

const wchar_t* const kStudentTileNames[3] = {L"首页", L"课程", L"习题"};

const wchar_t* const kTeacherPageTitles[4] = {L"课程", L"素材", L"习题", L"班级管理"};

namespace {

// Page paths as the web site expects them in the redirect address: Base64 of
// "/index.php?s=/Course/Teacher/index" and so on (two of them end in a line feed).
const char* const kTeacherPages[] = {
    "L2luZGV4LnBocD9zPS9Db3Vyc2UvVGVhY2hlci9pbmRleA==",
    "L2luZGV4LnBocD9zPS9NYXRlcmlhbC9JbmRleC9pbmRleAo=",
    "L2luZGV4LnBocD9zPS9FeGVyY2lzZXMvSW5kZXgvaW5kZXg=",
    "L2luZGV4LnBocD9zPS9NYW5hZ2VyL0NsYXNzL2luZGV4Cg==",
};

const char* const kStudentPages[] = {
    "L2luZGV4LnBocD9zPS9Nb29jL1N0dWRlbnQvaW5kZXg=",
    "L2luZGV4LnBocD9zPS9Nb29jL1N0dWRlbnQvY291cnNl",
    "L2luZGV4LnBocD9zPS9FeGVyY2lzZXMvU3R1ZGVudC9pbmRleA==",
};

} // namespace

void WebAppLinks::Build(const std::string& linkBase, const std::string& redirectToken)
{
    urls.clear();
    const std::string tokenQuery = "?token=" + Utils::EscapeUrlValue(redirectToken);
    // The element count is passed in because the table arrives as a plain pointer and has lost its
    // size.
    auto append = [&](const char* const* pages, size_t count) {
        for (size_t i = 0; i < count; ++i)
            urls.push_back(linkBase + "/Client/User/redirect/url/" + pages[i] + tokenQuery);
    };
    // userType must be set before Build runs, and a changed type needs another Build. With any
    // other value neither branch runs and the list stays empty after the clear above.
    if (userType == kTeacher)
        append(kTeacherPages, sizeof(kTeacherPages) / sizeof(kTeacherPages[0]));
    else if (userType == kStudent)
        append(kStudentPages, sizeof(kStudentPages) / sizeof(kStudentPages[0]));
}
