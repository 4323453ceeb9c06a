// POST requests over real sockets: multipart bodies as phones send them (the program's multipart upload), and
// malformed or hostile bodies, each of which must get a reply.

#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/support/BodyMutation.h"

#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace ServerTest;

struct FormField {
    std::string name;
    std::string data;
    std::string fileName; // UTF-8; empty for a text field
};

struct FormReply {
    int code = 0; // the transfer's result, 0 when a reply came
    long status = 0;
    std::string body;
};

// The reply's own status and body: the response starts with its status lines and headers, after an
// interim "100 Continue" block when the client waited for one.
void ReadReply(const std::string& response, FormReply& reply)
{
    size_t at = 0;
    while (response.compare(at, 5, "HTTP/") == 0) {
        const size_t space = response.find(' ', at);
        const size_t end = response.find("\r\n\r\n", at);
        if (space == std::string::npos || end == std::string::npos)
            return;
        reply.status = std::strtol(response.c_str() + space + 1, nullptr, 10);
        at = end + 4;
        if (reply.status != 100)
            break;
    }
    reply.body = response.substr(at);
}

// Sends the fields as a phone does, through the program's own multipart upload; a file field's bytes
// go through a file of that name.
FormReply PostForm(uint16_t port, const std::vector<FormField>& fields)
{
    TestSupport::TempFolder folder;
    std::vector<std::string> paths;
    paths.reserve(fields.size());
    std::vector<std::shared_ptr<Utils::PostData>> parts;
    for (const FormField& field : fields) {
        auto part = std::make_shared<Utils::PostData>();
        part->name = field.name;
        if (field.fileName.empty()) {
            part->data = field.data.data();
            part->length = static_cast<int>(field.data.size());
        } else {
            const std::wstring name = Utils::Utf8ToWide(field.fileName);
            EXPECT_TRUE(folder.Write(name, field.data)) << field.fileName;
            paths.push_back(Utils::WideToAnsi(folder.File(name)));
            part->kind = Utils::PostData::KindFile;
            part->data = paths.back().c_str();
        }
        parts.push_back(part);
    }
    FormReply reply;
    std::string response;
    reply.code =
        Utils::HttpPostForm(std::string(), "http://127.0.0.1:" + std::to_string(port) + "/upload", parts, response);
    ReadReply(response, reply);
    return reply;
}

std::vector<SeenPart> LastParts(std::string* key = nullptr)
{
    Recorder& recorder = Recorded();
    Utils::ScopedLock hold(recorder.lock);
    if (key != nullptr)
        *key = recorder.postKey;
    return recorder.postParts;
}

std::string BinaryPhoto(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random() & 0xFF);
    // Line breaks and dashes as a boundary would start: the part must still end only at the real one.
    const std::string traps = "\r\n--\r\n--------------------------\r\n\r\n--";
    for (size_t at = 0; at + traps.size() < size; at += size / 7 + 1)
        data.replace(at, traps.size(), traps);
    return data;
}

class PostRequests : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CHttpServer::Instance().SetIdleTimeout(kIdleSeconds);
        ASSERT_TRUE(StartRecordingServer(param_));
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(StopHttpServerThread(&param_, kTearDownStopMs));
        CHttpServer::Instance().SetIdleTimeout(CHttpServer::kDefaultIdleTimeoutSeconds);
    }
    static uint16_t Port() { return static_cast<uint16_t>(param_.port); }
    static HttpServerThreadParam param_;
    static constexpr int kIdleSeconds = 3;
};

HttpServerThreadParam PostRequests::param_;

TEST_F(PostRequests, PhoneFormsArriveWithTextPartsFirstThenFilesByFieldName)
{
    const std::string photo = BinaryPhoto(300 * 1024, 1);
    const std::string small = BinaryPhoto(4096, 2);
    const std::vector<FormField> fields = {
        {"img2", small, "\xE7\xAC\xAC\xE4\xBA\x8C\xE9\xA1\xB5.png"}, // 第二页.png
        {"xsbjid", "\xE4\xB8\x89\xE7\x8F\xAD", ""}, // 三班
        {"img10", photo, "\xE7\xAD\x94\xE6\xA1\x88 \xE7\x85\xA7\xE7\x89\x87.jpg"}, // 答案 照片.jpg
        {"uid", "s-42", ""},
        {"note", "", ""},
    };
    const FormReply reply = PostForm(Port(), fields);
    ASSERT_EQ(0, reply.code);
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("posted:wdtda", reply.body); // no "cmd" part

    std::string key;
    const std::vector<SeenPart> parts = LastParts(&key);
    EXPECT_EQ("wdtda", key);
    ASSERT_EQ(5u, parts.size());
    EXPECT_EQ("xsbjid", parts[0].name);
    EXPECT_EQ("\xE4\xB8\x89\xE7\x8F\xAD", parts[0].data);
    EXPECT_TRUE(parts[0].isText);
    EXPECT_EQ("uid", parts[1].name);
    EXPECT_EQ("s-42", parts[1].data);
    EXPECT_EQ("note", parts[2].name);
    EXPECT_EQ("", parts[2].data);
    // "img10" sorts before "img2", bytewise.
    EXPECT_EQ("\xE7\xAD\x94\xE6\xA1\x88 \xE7\x85\xA7\xE7\x89\x87.jpg", parts[3].name);
    EXPECT_FALSE(parts[3].isText);
    EXPECT_TRUE(parts[3].data == photo) << "photo bytes differ, size " << parts[3].data.size();
    EXPECT_EQ("\xE7\xAC\xAC\xE4\xBA\x8C\xE9\xA1\xB5.png", parts[4].name);
    EXPECT_TRUE(parts[4].data == small);
}

TEST_F(PostRequests, TheCmdPartSelectsTheRoute)
{
    FormReply reply = PostForm(Port(), {{"uid", "1", ""}, {"cmd", "project", ""}});
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("posted:project", reply.body);

    reply = PostForm(Port(), {{"cmd", "", ""}, {"uid", "1", ""}});
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("posted:wdtda", reply.body);
}

TEST_F(PostRequests, BodiesWithoutUsableMultipartFormGetAnAnswer)
{
    const std::string form = "multipart/form-data; boundary=B";
    const std::string valid = "--B\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n9\r\n--B--\r\n";
    struct Case {
        const char* what;
        std::string contentType;
        std::string body;
        int status;
        int parts; // parts the callback saw; -1 when it must not run
    };
    const Case cases[] = {
        {"valid", form, valid, 200, 1},
        {"empty body", form, "", 400, -1},
        {"no Content-Type", "", valid, 400, -1},
        {"no boundary", "multipart/form-data", valid, 400, -1},
        {"empty boundary", "multipart/form-data; boundary=", valid, 400, -1},
        {"urlencoded form", "application/x-www-form-urlencoded", "uid=9", 400, -1},
        {"no delimiter in the body", form, "uid=9", 200, 0},
        {"quoted boundary", "multipart/form-data; boundary=\"B\"", valid, 200, 0},
        {"boundary longer than the body", "multipart/form-data; boundary=" + std::string(300, 'b'), valid, 200, 0},
        {"cut inside the last part", form, valid.substr(0, 40), 200, 0},
        {"headers without their empty line", form, "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n--B--", 200,
         1},
        {"no line break after the delimiter", form, "--BX--B--", 200, 1},
        {"only delimiters", form, "--B--B--B--B--B--B", 200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = RecordedPosts();
        const RawReply reply = PostMultipart(Port(), c.contentType, c.body);
        ASSERT_TRUE(reply.replied);
        EXPECT_EQ(c.status, reply.status);
        if (c.parts < 0) {
            EXPECT_EQ(before, RecordedPosts());
        } else {
            EXPECT_EQ(before + 1, RecordedPosts());
            EXPECT_EQ(static_cast<size_t>(c.parts), LastParts().size());
        }
    }
}

// Two lengths that differ leave it open where the request ends; the same length twice does not.
TEST_F(PostRequests, ConflictingContentLengthsAreRefused)
{
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n9\r\n--B--\r\n";
    const std::string length = std::to_string(body.size());
    struct Case {
        const char* what;
        std::string lengths;
        int status;
    };
    const Case cases[] = {
        {"one length", "Content-Length: " + length + "\r\n", 200},
        {"the same length twice", "Content-Length: " + length + "\r\ncontent-length: " + length + "\r\n", 200},
        {"a second, longer length", "Content-Length: " + length + "\r\nContent-Length: 9999\r\n", 400},
        {"a second, shorter length", "Content-Length: " + length + "\r\ncontent-length: 5\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = RecordedPosts();
        const RawReply reply = SendRaw(Port(),
                                       "POST /upload HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
                                       "Content-Type: multipart/form-data; boundary=B\r\n" +
                                           c.lengths + "\r\n" + body);
        ASSERT_TRUE(reply.replied);
        EXPECT_EQ(c.status, reply.status);
        EXPECT_EQ(before + (c.status == 200 ? 1 : 0), RecordedPosts());
    }
}

TEST_F(PostRequests, BodiesOverTheLimitAreRefusedBeforeTheyAreRead)
{
    // Announced only: the reply must not wait for 17 MB that never come.
    const RawReply announced = SendRaw(Port(),
                                       "POST /upload HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
                                       "Content-Type: multipart/form-data; boundary=B\r\n"
                                       "Content-Length: " +
                                           std::to_string(CHttpServer::kMaxBodySize + 1) + "\r\n\r\n--B\r\n",
                                       60000);
    ASSERT_TRUE(announced.replied);
    EXPECT_EQ(413, announced.status);

    // Sent in chunks, so that no length is announced up front.
    std::string chunked = "POST /upload HTTP/1.1\r\nHost: a\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n"
                          "Content-Type: multipart/form-data; boundary=B\r\n\r\n";
    const std::string chunk(1 << 20, 'x');
    for (size_t sent = 0; sent <= CHttpServer::kMaxBodySize; sent += chunk.size())
        chunked += "100000\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    // Sending 17 MB takes a loaded machine a while: the bound is ten times the quiet case's whole length.
    const RawReply streamed = SendRaw(Port(), chunked, 150000);
    ASSERT_TRUE(streamed.replied);
    EXPECT_EQ(413, streamed.status);

    // A phone's client announces its size and waits for "100 Continue", which never comes.
    const FormReply photo = PostForm(Port(), {{"img1", std::string(CHttpServer::kMaxBodySize, 'p'), "big.jpg"}});
    EXPECT_EQ(0, photo.code);
    EXPECT_EQ(413, photo.status);

    // The server goes on serving.
    const FormReply after = PostForm(Port(), {{"uid", "1", ""}});
    EXPECT_EQ(200, after.status);
}

// A body that stops short of its announced length, from a client that neither sends more nor goes away:
// the server closes the connection once it has been idle for its time-out, without calling the router.
TEST_F(PostRequests, BodiesThatStopShortDoNotHoldTheirConnection)
{
    const int before = RecordedPosts();
    // The client waits far longer than the idle time-out: it is the server that ends the connection.
    const RawReply reply = SendRaw(Port(),
                                   "POST /upload HTTP/1.1\r\nHost: a\r\n"
                                   "Content-Type: multipart/form-data; boundary=B\r\n"
                                   "Content-Length: 1000\r\n\r\n--B\r\nshort",
                                   20 * kIdleSeconds * 1000);
    EXPECT_FALSE(reply.replied);
    EXPECT_TRUE(reply.closedByServer) << "the connection stayed open past the idle time-out";
    EXPECT_EQ(before, RecordedPosts());

    const FormReply after = PostForm(Port(), {{"uid", "1", ""}});
    EXPECT_EQ(200, after.status);
}

// Random cuts, flips and splices of a valid phone body, sent over the socket: every one gets a reply
// (200, or 400 when nothing of the body is left) and the server keeps serving.
TEST_F(PostRequests, MangledBodiesAlwaysGetAReply)
{
    const std::string head = "--B\r\nContent-Disposition: form-data; name=\"";
    const std::string valid = head + "uid\"\r\n\r\n7\r\n" + head + "cmd\"\r\n\r\nwdtda\r\n" + head +
        "img1\"; filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + BinaryPhoto(600, 3) + "\r\n--B--\r\n";
    const std::vector<std::string> splices = {"\r\n", "\r\n\r\n", "--B", "--", ":", "\"", "name=\""};
    std::mt19937 random(99u);
    for (int round = 0; round < 150; ++round) {
        const std::string body = TestSupport::MutateBody(valid, splices, 3, 32, random);
        const RawReply reply = PostMultipart(Port(), "multipart/form-data; boundary=B", body);
        ASSERT_TRUE(reply.replied) << "round " << round;
        ASSERT_TRUE(reply.status == 200 || (body.empty() && reply.status == 400))
            << "round " << round << " status " << reply.status;
    }
    EXPECT_EQ(200, PostForm(Port(), {{"uid", "1", ""}}).status);
}

} // namespace
