// The "file" route: cached pictures are served with their content type; the database, other folders,
// traversal, device names and other path tricks get 404.

#include "classroomserver/FileRoute.h"

#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/support/TempFolder.h"
#include "datastore/CacheUrls.h"
#include "datastore/DataRoot.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace ServerTest;

// Checks how a request for a cached picture becomes a file, a content type and a status, from the
// bare functions up to a running server. The CacheFolders fixture writes a small data root into a
// temporary folder and puts paths straight to ResolveServedFile. FileRoute adds a server on the
// same root, so a path is tried both as a yes or no and as a 200 or 404 reply. The root is state
// of the shared CHttpServer instance, so it is set before the server starts and cleared once it
// has stopped. The last test moves the root while the server runs.
TEST(MimeTypeOfPath, IgnoresCaseAndLooksAfterTheLastDot)
{
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"a.jpg", "image/jpeg"},
        {"a.JPEG", "image/jpeg"},
        {"x/y.Png", "image/png"},
        {"a.txt", "text/plain"},
        {"a.css", "text/css"},
        {"a.gif", "image/gif"},
        {"a.pdf", "application/pdf"},
        {"a.HTML", "text/html"},
        {"a.htm", "text/html"},
        {"a.shtml", "text/html"},
        {"a.xml", "text/xml"},
        {"a.ico", "image/x-icon"},
        {"a.js", "application/javascript"},
        {"a.json", "application/json"},
        {"a.tar.gz", "application/misc"},
        {"noext", "application/misc"},
        {"a.", "application/misc"},
        {"dir.png/file", "application/misc"},
        {"a.jpgx", "application/misc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, MimeTypeOfPath(c.path)) << c.path;
}

// A data root laid out as the cache builds it, with the database beside the cache folders.
class CacheFolders : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = folder_.Path() + L"\\OlvixDocs";
        // The 404 tests search reply bodies for "SQLite", so this text is what would give away a
        // leaked database.
        Put(L"Olvix.db", "SQLite format 3");
        Put(L"SC\\42\\\u8BFE\u4EF6.png", Png());
        Put(L"SC\\42\\empty.txt", "");
        Put(L"SC\\42\\notes", "plain");
        Put(L"SC\\loose.png", Png());
        Put(L"XT\\7\\images\\a.PNG", Png());
        Put(L"XT\\7\\\u5355\u9009\u9898.html", "<html>");
        Put(L"u1\\Student\\c1\\s1\\x1\\1k1j1\\ans.jpg", "JPEG");
        Put(L"u1\\Student\\c1\\s1.jpg", "face");
        Put(L"u1\\PicCache\\p\\photo.jpg", "PHOTO");
        Put(L"u1\\Login\\User.jpg", "user");
    }

    // The length is given because the bytes hold zeros: 8 of signature, 4 of chunk length and 4 of
    // "IHDR" make 16. Without it the string would end at the first zero, after 8 bytes.
    static std::string Png() { return std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16); }

    // Creates the folder part of the path, then the file. The relative path must use backslashes,
    // since the folder is whatever stands before the last one. A failed ASSERT here leaves only
    // this helper; the calling SetUp or test goes on.
    void Put(const std::wstring& relative, const std::string& contents)
    {
        const std::wstring path = root_ + L"\\" + relative;
        ASSERT_TRUE(EnsureFolder(path.substr(0, path.rfind(L'\\'))));
        // CREATE_ALWAYS replaces an earlier file of the same name. The zero share mode keeps
        // others from opening the file until the handle is closed, so it must be closed before
        // anything is served.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
        CloseHandle(file);
    }

    // Gives only the verdict; the resolved path is dropped.
    bool Served(const std::wstring& requested)
    {
        std::wstring full;
        return ResolveServedFile(root_, requested, full);
    }

    TestSupport::TempFolder folder_;
    std::wstring root_;
};

TEST_F(CacheFolders, OnlyTheServedCacheFoldersResolve)
{
    const std::wstring r = root_;
    std::wstring forward = r + L"/SC/42/\u8BFE\u4EF6.png";
    for (wchar_t& c : forward) {
        if (c == L'\\')
            c = L'/';
    }
    struct Case {
        std::wstring path;
        bool served;
    };
    // The refused database, loose.png, exercise page, s1.jpg and User.jpg all exist on disk, so
    // their refusal comes from where they stand and not from a missing file. In
    // "SC\42\..\..\Olvix.db" the two climbs undo "42" and "SC" and land on the database in the
    // root; the variant with "\.\" adds a step that changes no level.
    const Case cases[] = {
        {r + L"\\SC\\42\\\u8BFE\u4EF6.png", true},
        {forward, true}, // the form phones receive
        {r + L"\\sc\\42\\\u8BFE\u4EF6.png", true}, // the file system ignores case
        {r + L"\\XT\\7\\images\\a.PNG", true},
        {r + L"\\u1\\Student\\c1\\s1\\x1\\1k1j1\\ans.jpg", true},
        {r + L"\\u1\\PicCache\\p\\photo.jpg", true},
        {r + L"\\\\SC\\42\\empty.txt", true}, // a root stored with a final backslash
        {r + L"\\Olvix.db", false},
        {r + L"\\SC\\42\\..\\..\\Olvix.db", false},
        {r + L"/SC/42/../../Olvix.db", false},
        {r + L"\\SC\\42\\.\\..\\..\\Olvix.db", false},
        {r + L"\\SC\\loose.png", false}, // not inside a material's folder
        {r + L"\\SC\\42", false}, // the folder itself
        {r + L"\\XT\\7\\\u5355\u9009\u9898.html", false}, // exercise pages are not handed out
        {r + L"\\u1\\Student\\c1\\s1.jpg", false}, // a student's picture
        {r + L"\\u1\\Login\\User.jpg", false},
        {r + L"\\SC\\42\\\u8BFE\u4EF6.png::$DATA", false},
        {r + L"\\SC\\42\\CON", false},
        {r + L"\\SC\\42\\nul.png", false},
        {r + L"\\SC\\42\\COM1.jpg", false},
        {r + L"\\SC\\42\\*.png", false},
        {L"\\\\?\\" + r + L"\\SC\\42\\..\\..\\Olvix.db", false},
        {L"\\\\.\\CON", false},
        {L"\\\\127.0.0.1\\c$\\windows\\win.ini", false},
        {L"//127.0.0.1/c$/windows/win.ini", false},
        {L"C:\\windows\\win.ini", false},
        {L"NUL", false},
        {L"Olvix.db", false},
        {L"", false},
        {r + L"Evil\\SC\\42\\x.png", false}, // a sibling folder sharing the root's prefix
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.served, Served(c.path)) << Utils::WideToUtf8(c.path);
}

TEST_F(CacheFolders, RelativePathsResolveAgainstTheCurrentFolder)
{
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW((root_ + L"\\SC").c_str()));
    // From the SC folder this means SC\42\empty.txt, which is allowed, while the next path climbs
    // to the database in the root. The results are kept and checked later, because the current
    // folder belongs to the whole process and must be restored before a check can end the test.
    const bool inside = Served(L"42\\empty.txt");
    const bool database = Served(L"..\\Olvix.db");
    SetCurrentDirectoryW(saved);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(database);
}

TEST_F(CacheFolders, NoRootServesNothing)
{
    std::wstring full;
    // The file asked for exists, so only the empty root can be the reason for refusing it.
    EXPECT_FALSE(ResolveServedFile(L"", root_ + L"\\SC\\42\\empty.txt", full));
    EXPECT_TRUE(full.empty());
}

// Percent-encodes every byte except ASCII letters, digits, '.', '-' and '_'. A backslash (0x5C)
// becomes "%5C", and '+' becomes "%2B" so that it is not read back as a blank.
std::string EncodeQueryValue(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: 0xE8 then gives indexes 14 and 8, so "%E8", where a signed char
    // would shift to a negative index into kHex.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

class FileRoute : public CacheFolders {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because it fills root_, which the next line hands to
        // the server.
        CacheFolders::SetUp();
        CHttpServer::Instance().SetFileRoot(root_);
        ASSERT_TRUE(StartRecordingServer(param_));
    }
    void TearDown() override
    {
        EXPECT_TRUE(StopHttpServerThread(&param_, kTearDownStopMs));
        // The instance outlives the test, so a root left here would carry over into tests that run
        // later in the same process.
        CHttpServer::Instance().SetFileRoot(std::wstring());
    }

    // Sends the path as UTF-8, percent-encoded, so the server gets back exactly these characters
    // after decoding the query once.
    RawReply Fetch(const std::wstring& path)
    {
        return Get(static_cast<uint16_t>(param_.port), "/file?path=" + EncodeQueryValue(Utils::WideToUtf8(path)));
    }

    HttpServerThreadParam param_;
};

TEST_F(FileRoute, ServesCachedFilesWithTheirContentType)
{
    struct Case {
        std::wstring relative;
        const char* type;
        std::string body;
    };
    // "notes" has no extension and gets the fallback type. The empty file must still answer 200,
    // with an empty body, and not pass for a missing one.
    const Case cases[] = {
        {L"SC\\42\\\u8BFE\u4EF6.png", "image/png", Png()},
        {L"XT\\7\\images\\a.PNG", "image/png", Png()},
        {L"u1\\Student\\c1\\s1\\x1\\1k1j1\\ans.jpg", "image/jpeg", "JPEG"},
        {L"u1\\PicCache\\p\\photo.jpg", "image/jpeg", "PHOTO"},
        {L"SC\\42\\notes", "application/misc", "plain"},
        {L"SC\\42\\empty.txt", "text/plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utils::WideToUtf8(c.relative));
        const RawReply reply = Fetch(root_ + L"\\" + c.relative);
        ASSERT_TRUE(reply.replied);
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ(c.type, reply.Header("Content-Type"));
        // Comparing whole strings counts the zero bytes in the PNG data too.
        EXPECT_TRUE(c.body == reply.body);
    }
}

TEST_F(FileRoute, EverythingElseIsNotFound)
{
    const std::wstring r = root_;
    // missing.png lies in a served folder and fails only because it does not exist; it gets the
    // same 404 as the forbidden paths.
    const std::wstring refused[] = {
        r + L"\\Olvix.db",
        r + L"\\SC\\42\\..\\..\\Olvix.db",
        r + L"/SC/42/../../Olvix.db",
        L"\\\\?\\" + r + L"\\SC\\42\\..\\..\\Olvix.db",
        r + L"\\u1\\Student\\c1\\s1.jpg",
        r + L"\\SC\\42\\missing.png",
        r + L"\\SC\\42\\CON",
        L"\\\\.\\NUL",
        L"C:\\windows\\win.ini",
        L"",
    };
    for (const std::wstring& path : refused) {
        SCOPED_TRACE(Utils::WideToUtf8(path));
        const RawReply reply = Fetch(path);
        ASSERT_TRUE(reply.replied);
        EXPECT_EQ(404, reply.status);
        EXPECT_EQ(std::string::npos, reply.body.find("SQLite"));
    }
    // An escaped escape is decoded once only: "%2e%2e" stays a name and never climbs out.
    const RawReply escaped = Get(static_cast<uint16_t>(param_.port),
                                 "/file?path=" + EncodeQueryValue(Utils::WideToUtf8(r + L"\\SC\\42\\")) +
                                     "%252e%252e%5c%252e%252e%5cOlvix.db");
    // One decoding leaves "SC\42\%2e%2e\%2e%2e\Olvix.db", which names no file. A second one would
    // give "SC\42\..\..\Olvix.db", the database itself.
    ASSERT_TRUE(escaped.replied);
    EXPECT_EQ(404, escaped.status);
    const RawReply noPath = Get(static_cast<uint16_t>(param_.port), "/file?other=1");
    ASSERT_TRUE(noPath.replied);
    EXPECT_EQ(404, noPath.status);
}

// The addresses the program hands to phones, fetched as a phone fetches them: through the server's
// own parsing of the query, for a data root and names that hold address syntax.
TEST_F(FileRoute, AddressesOfNamesWithAddressSyntaxServeTheirFiles)
{
    // The new root holds a blank, '&', '#', '%' and '+', each of which means something in an
    // address. The server is already running and has to take up the changed root.
    root_ = folder_.Path() + L"\\R&D C#Dev 50%+1";
    CHttpServer::Instance().SetFileRoot(root_);
    const std::wstring files[] = {
        L"XT\\7\\images\\a+b.png",
        L"XT\\7\\images\\x&y=1.png",
        L"XT\\7\\images\\%41%E4 #2.png",
        L"SC\\42\\\u8BFE\u4EF6 1+1.png",
        L"u1\\Student\\c1\\s1\\x1\\1k1j1\\p1.jpg",
    };
    const std::string prefix = Utils::WideToUtf8(GetFileServerUrlPrefix());
    // Cutting an address here removes scheme and host and leaves the request target, starting at
    // "/file?". The offset comes from the prefix, so it holds only while both kinds of address
    // begin with that prefix unchanged up to this point.
    const size_t host = prefix.find("/file?");
    for (const std::wstring& relative : files) {
        SCOPED_TRACE(Utils::WideToUtf8(relative));
        const std::wstring path = root_ + L"\\" + relative;
        // Each file contains its own relative name, so the body shows which file was served, not
        // merely that one was.
        Put(relative, Utils::WideToUtf8(relative));
        // The answer pictures' list, and an exercise picture's address with its letters encoded too.
        const std::string addresses[] = {
            MakeFileServerUrls(Utils::WideToUtf8(path)),
            Utils::UrlEncode(Utils::WideToUtf8(BuildFileUrl(path, GetFileServerUrlPrefix())), false),
        };
        for (const std::string& address : addresses) {
            SCOPED_TRACE(address);
            const RawReply reply = Get(static_cast<uint16_t>(param_.port), address.substr(host));
            ASSERT_TRUE(reply.replied);
            EXPECT_EQ(200, reply.status);
            EXPECT_EQ(Utils::WideToUtf8(relative), reply.body);
        }
    }
}

} // namespace
