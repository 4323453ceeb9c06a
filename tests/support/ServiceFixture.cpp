// First: winsock2.h cannot follow the old winsock.h that windows.h includes.
#include <winsock2.h>

#include "tests/support/ServiceFixture.h"

#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"

#include <json/reader.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace ServiceTesting {

const char kTeacherAccount[] = "wangfang";
// '&', '=' and '+' have a meaning of their own in form-encoded text, so this password gets through
// such a body only when they are escaped.
const char kTeacherPassword[] = "春风化雨&育人=2024+";
const char kTeacherUid[] = "10086";
const char kStudentAccount[] = "zhangxiaoming";
const char kStudentPassword[] = "学生密码123";
const char kParentAccount[] = "liuyang";
const char kParentPassword[] = "家长密码456";
const char kClass60[] = "7001";
const char kFriday[] = "2024-03-15";
const char kSunday[] = "2024-03-17";
// The id is built from the class, the day and a last digit: 7001, 20240315, 0. The homework of the
// same day ends in 9 instead.
const char kFridayLesson[] = "7001202403150";
const char kFridayHomework[] = "7001202403159";

namespace {

// A parse error is recorded as a non-fatal failure, since the fatal ASSERT macros need a function
// that returns void. The caller still gets a value, so the code after it runs on.
Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        ADD_FAILURE() << "the stand-in's reply is not JSON: " << text;
    return value;
}

// An unset variable, a file that cannot be opened and an empty file all give "". Reading with >>
// stops at white space, so a line end after the port does not get into the address.
std::string ReadPortFile()
{
    const char* path = std::getenv("OLVIX_SERVICE_PORT_FILE");
    if (path == nullptr)
        return std::string();
    std::ifstream file(path);
    std::string port;
    file >> port;
    return port;
}

} // namespace

std::string ServiceBase()
{
    // The static is set up once, so the port file is read on the first call only. An empty answer
    // is kept as well: a service that starts later is not noticed by this process.
    static const std::string base = [] {
        const std::string port = ReadPortFile();
        return port.empty() ? std::string() : "http://127.0.0.1:" + port;
    }();
    return base;
}

// The fields travel in the query string of a GET. Failures are recorded without stopping the test,
// so the caller always gets a reply to look at, possibly a null one.
Json::Value Control(const std::string& command, const Fields& fields)
{
    std::string response;
    const std::string url = Utils::AppendQuery(ServiceBase() + "/_control/" + command, fields);
    const int code = Utils::HttpGet(std::string(), url, response);
    EXPECT_EQ(0, code) << "control command " << command << " did not reach the stand-in";
    // Const matters: JsonCpp's const operator[] leaves the reply as it is, where the other one
    // adds a null member for a missing name. In a null reply "ret" reads as 0, so that case shows
    // in the checks before, not in the one on "ret".
    const Json::Value reply = ParseJson(response);
    EXPECT_EQ(0, reply["ret"].asInt()) << command << ": " << reply["msg"].asString();
    return reply;
}

void Fault(const std::string& route, const std::string& mode, int times, const Fields& extra)
{
    // The count goes out as text, a negative one included ("-1"). The extra fields are appended
    // without a look for duplicates, so a name given again is sent twice.
    Fields fields = {{"route", route}, {"mode", mode}, {"times", std::to_string(times)}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    Control("fault", fields);
}

// Hex digits carry any byte through the query string, zero bytes and broken UTF-8 included. The
// byte 0x0A becomes "0a" and 0xE6 becomes "e6", so the text is twice as long as the body.
void FaultBody(const std::string& route, const std::string& bytes, int times)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Unsigned is needed: as a signed char, 0xE6 would be negative and its shifted value would
    // index before the digits.
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    Fault(route, "raw", times, {{"data", hex}});
}

Json::Value Requests(const std::string& route)
{
    return Control("requests", {{"route", route}})["data"];
}

std::string Ansi(const std::string& utf8)
{
    return Utils::Utf8ToAnsi(utf8);
}

// --- RecordingListener ----------------------------------------------------------------------------

void RecordingListener::Add(Report report)
{
    // The client's threads add reports while the test's thread waits, so the list changes only
    // under the lock that WaitFor holds when it checks the count.
    std::lock_guard<std::mutex> guard(m_lock);
    m_reports.push_back(std::move(report));
    m_changed.notify_all();
}

void RecordingListener::OnLoginDone(int result, std::string error, std::unique_ptr<LoginThreadParam> block)
{
    // A shared_ptr<void> made from the typed unique_ptr remembers how to delete the original type.
    // One Report type can so own any of the four parameter blocks, and a test casts the pointer
    // back according to `kind`.
    Add({"login", result, error, std::shared_ptr<void>(std::move(block))});
}

void RecordingListener::OnStartLessonDone(int result, std::string error, std::unique_ptr<StartLessonParam> block)
{
    Add({"startLesson", result, error, std::shared_ptr<void>(std::move(block))});
}

void RecordingListener::OnCourseListDone(int result, std::string error, std::unique_ptr<CourseListQueryParam> block)
{
    Add({"courseList", result, error, std::shared_ptr<void>(std::move(block))});
}

void RecordingListener::OnClassResDone(int result, std::string error, std::unique_ptr<ClassResQueryParam> block)
{
    Add({"classRes", result, error, std::shared_ptr<void>(std::move(block))});
}

bool RecordingListener::WaitFor(size_t count, int milliseconds)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The count covers all reports since the listener was made, not those after the call: after
    // two reports, waiting for the next one means asking for 3. A count already reached returns at
    // once.
    return m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [&] { return m_reports.size() >= count; });
}

std::vector<RecordingListener::Report> RecordingListener::Reports()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The copy is made under the lock, so later reports do not disturb a test that walks it. The
    // blocks themselves are shared with the listener, not copied.
    return m_reports;
}

// --- ServiceTest ------------------------------------------------------------------------------------

ServiceTest::ServiceTest() : m_now(Utils::DateTime{2024, 3, 15, 10, 30, 0})
{
    m_runModePath = m_folder.File(L"runmode.ini");
}

// The members' order in the class matters here: they are destroyed in reverse, the client before
// the store and the user it points to, and the folder with the store's file last.
void ServiceTest::SetUp()
{
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs with a
    // missing client.
    ASSERT_FALSE(ServiceBase().empty())
        << "the stand-in web service is not running: run this program through ctest, which starts it";
    // The service outlives the single test; a fault set without a limit would otherwise last into
    // the next one.
    Control("reset");
    m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
    ASSERT_TRUE(m_store->IsOpened()) << Utils::WideToUtf8(m_store->GetLastErrorText());
    WriteRunMode("domain=" + ServiceBase() + "\n");
    m_listener = std::make_shared<RecordingListener>();
    m_client = std::make_unique<WebApiClient>(&m_user, m_store.get());
    m_client->SetRunModeFile(m_runModePath);
    m_client->SetListener(m_listener);
}

// The file is replaced as a whole, so a test that adds a setting must repeat the "domain" line if
// the client is still to find the service.
void ServiceTest::WriteRunMode(const std::string& lines)
{
    ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\n" + lines));
}

bool ServiceTest::SignIn(const std::string& account, const std::string& password, std::string* error)
{
    // The block lives on this stack frame, which is enough because the sign-in runs on the calling
    // thread and is over before the return.
    LoginThreadParam block;
    block.client = m_client.get();
    block.account = account;
    block.password = password;
    const bool signedIn = m_client->RunSignIn(block);
    // As the controller takes it with the result.
    m_client->TakeSignedInUser(block, signedIn);
    if (error)
        *error = block.error;
    return signedIn;
}

// A fatal failure leaves only this helper. A test that must not go on without the teacher has to
// check HasFatalFailure after the call.
void ServiceTest::SignInTeacher()
{
    std::string error;
    ASSERT_TRUE(SignIn(kTeacherAccount, kTeacherPassword, &error)) << error;
}

std::string ServiceTest::DeadAddress()
{
    WSADATA data;
    // Winsock counts its startups, so the matching WSACleanup below does not take it away from
    // other users in the process.
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, which asks bind for any free one; getsockname then tells which it was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);
    WSACleanup();
    // The port is kept in network byte order. Without ntohs, port 50000 (0xC350) would read as
    // 20675 (0x50C3) on a little-endian machine.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

} // namespace ServiceTesting
