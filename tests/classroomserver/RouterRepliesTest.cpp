// The answer list the teacher's remote reads: one object per answer of a class student, in the run's
// order, a written answer's pictures as addresses of this server.

#include "classroomserver/RouterReplies.h"

#include "datastore/CacheUrls.h"
#include "foundation/JsonWriter.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<StudentInfo> Student(const std::string& uid, const std::string& username, const std::string& realname)
{
    auto student = std::make_shared<StudentInfo>();
    student->uid = uid;
    student->username = username;
    student->realname = realname;
    return student;
}

// The flag defaults to empty because the expected replies still carry an empty "flag" field for an
// answer that has none.
std::shared_ptr<AnswerInfo> Answer(const std::string& uid, const std::string& letters, const std::string& isTrue,
                                   const std::string& flag = "")
{
    auto answer = std::make_shared<AnswerInfo>();
    answer->uid = uid;
    answer->sxda = letters;
    answer->is_true = isTrue;
    answer->flag = flag;
    return answer;
}

// Options keep the order given, and an empty list serves for a written question, which has no
// letters to choose from.
XTInfo Exercise(const char* type, const std::vector<std::pair<std::string, std::string>>& options)
{
    XTInfo exercise;
    exercise.tx = type;
    for (const auto& letterAndText : options) {
        auto option = std::make_shared<XTOption>();
        option->xx = letterAndText.first;
        option->description = letterAndText.second;
        exercise.options.push_back(option);
    }
    return exercise;
}

// The items inside a root object's array "list".
std::string Items(const AnswerList& answers, const StudentMap& students, const XTInfo& exercise)
{
    std::string reply;
    {
        // The inner scope destroys the writer before the reply is returned. No call here closes
        // the root object, yet the expected texts end in its brace, so the text must not be read
        // while the writer is alive.
        Utils::JsonWriter writer(reply);
        writer.BeginNamedArray("list");
        WriteAnswerItem(answers, students, writer, exercise);
        writer.EndArray();
    }
    return reply;
}

// Keyed by uid, which is how an answer finds its student. Entries must not be null, and of two
// students with the same uid the later one stays.
StudentMap ClassOf(const std::vector<std::shared_ptr<StudentInfo>>& students)
{
    StudentMap map;
    for (const auto& student : students)
        map[student->uid] = student;
    return map;
}

} // namespace

TEST(AnswerItems, OnlyClassStudentsAnswersAreListedInTheirOrderWithTheirNames)
{
    const StudentMap students = ClassOf({Student("s1", "xs01", "沈天佑"), Student("s2", "xs02", "李\"小\"雨")});
    const XTInfo choice = Exercise("duoxt", {{"A", "一"}, {"B", "二"}, {"C", "三"}, {"D", "四"}});
    // The class lists s1 before s2 but the answers come the other way round, so the reply shows
    // whose order counts. The uid "gone" has no student and the null entry has no answer, and both
    // must drop out without leaving a stray comma.
    const AnswerList answers = {Answer("s2", "ABD", "1", "2"), Answer("gone", "C", "0"), nullptr,
                                Answer("s1", "C", "0")};
    // For a choice question the description repeats the letters, not the option texts. The quotes
    // in the second name check the escaping.
    EXPECT_EQ("{\"list\":["
              "{\"uid\":\"s2\",\"sxda\":\"ABD\",\"description\":\"ABD\",\"is_true\":\"1\",\"username\":\"xs02\","
              "\"realname\":\"李\\\"小\\\"雨\",\"flag\":\"2\"},"
              "{\"uid\":\"s1\",\"sxda\":\"C\",\"description\":\"C\",\"is_true\":\"0\",\"username\":\"xs01\","
              "\"realname\":\"沈天佑\",\"flag\":\"\"}]}",
              Items(answers, students, choice));
    EXPECT_EQ("{\"list\":[]}", Items(answers, StudentMap(), choice)) << "no student map, no items";
}

TEST(AnswerItems, TrueFalseAnswersAreDescribedAndWrittenAnswersPointAtThisServer)
{
    const StudentMap students = ClassOf({Student("s1", "xs01", "沈天佑")});
    const XTInfo trueFalse = Exercise("pdt", {{"A", "正确"}, {"B", "错误"}});
    // The letter B stays in sxda, while the description takes the text of option B.
    EXPECT_EQ("{\"list\":[{\"uid\":\"s1\",\"sxda\":\"B\",\"description\":\"错误\",\"is_true\":\"1\","
              "\"username\":\"xs01\",\"realname\":\"沈天佑\",\"flag\":\"\"}]}",
              Items({Answer("s1", "B", "1")}, students, trueFalse));

    // Two pictures saved here and one the service still holds.
    const std::string pictures = "C:\\data\\Student\\s1\\a 1.png;C:\\data\\Student\\s1\\图.png;http://h/x.png";
    // The expected value comes from the conversion function itself, so the checks below pin its
    // shape separately: it starts with this server's prefix, and the picture already on http
    // passes through unchanged.
    const std::string expected = MakeFileServerUrls(pictures);
    const std::string prefix = Utils::WideToUtf8(GetFileServerUrlPrefix());
    ASSERT_EQ(0u, expected.rfind(prefix, 0));
    EXPECT_NE(std::string::npos, expected.find(";http://h/x.png"));
    const XTInfo written = Exercise("wendt", {});
    std::string escaped;
    Utils::JsonWriter::AppendEscaped(expected.c_str(), escaped);
    std::string escapedPictures;
    Utils::JsonWriter::AppendEscaped(pictures.c_str(), escapedPictures);
    // The addresses go into sxda and the description keeps the stored paths. Both are escaped
    // first, since the backslashes of a Windows path are doubled in JSON.
    EXPECT_EQ("{\"list\":[{\"uid\":\"s1\",\"sxda\":\"" + escaped + "\",\"description\":\"" + escapedPictures +
                  "\",\"is_true\":\"0\",\"username\":\"xs01\",\"realname\":\"沈天佑\",\"flag\":\"1\"}]}",
              Items({Answer("s1", pictures, "0", "1")}, students, written));
}
