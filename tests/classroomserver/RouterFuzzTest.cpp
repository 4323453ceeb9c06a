// Thousands of mangled requests of every route, from a fixed seed: every one gets an answer of the
// router's shape, the server keeps answering, and nothing is written outside the routes' folders.

#include "tests/classroomserver/RouterFixture.h"

#include "datastore/CacheFolders.h"
#include "foundation/StringUtils.h"

#include <random>

namespace {

using namespace RouterTest;

// The seed fixes every draw, so a failure repeats with the same standard library. Adding, removing
// or reordering a draw changes all the requests after it.
const unsigned kSeed = 20240315;
const int kRequests = 3000;
// Large values are rare: each costs a copy, a 1 MB picture a write.
const int kHugeValueOdds = 60;

struct GetTemplate {
    const char* path;
    QueryMap query;
};

// The test picks an entry with a number from 0 to 8, so adding or removing a route here means
// changing `kind < 9` and the POST numbers there. The maps are built at start-up from kClass and
// kTeacher, which are plain char arrays and therefore ready by then.
const GetTemplate kGets[] = {
    {"myanswer", {{"classid", kClass}, {"xsid", "s1"}, {"xsda", "ABD"}, {"xtid", "x1"}, {"kcid", "k1"}}},
    {"qiangda", {{"classid", kClass}, {"xsid", "s2"}}},
    {"pulse", {{"classid", kClass}, {"uid", "s3"}}},
    {"startset", {{"classid", kClass}, {"time", "5"}}},
    {"getcourse", {{"uid", kTeacher}, {"date", "2024-03-18"}}},
    {"kcdetail", {{"classid", kClass}, {"kcid", "k1"}, {"date", "2024-03-15"}}},
    {"tchinfo", {{"classid", kClass}}},
    {"pagectrl", {{"classid", kClass}, {"type", "2"}}},
    {"interact", {{"classid", kClass}, {"cmdname", "showimage"}}},
};

class Mutator {
public:
    explicit Mutator(unsigned seed) : m_random(seed) { }

    // Gives 0 to n - 1. `n` must not be 0, as n - 1 would wrap to the largest size_t; callers
    // check for empty containers first.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    // About one value in three comes back unchanged: all of case 0 and 59 in 60 of case 4. That
    // keeps enough requests valid to get past the first checks.
    std::string Value(const std::string& valid)
    {
        static const char* const kOddValues[] = {
            "99999999999999999999999999",
            "-2147483649",
            "%00%2e%2e\\..\r\n\"'<>",
            "..\\..\\..\\Windows\\win.ini",
            "../../etc",
            "\xE7\x8E\x8B\xE8\x8A\xB3\xE4\xBD",
            "",
            "CON",
            "s1\\..\\s2",
            "1e9",
            " 1",
            "7001",
            "10086",
        };
        switch (Below(6)) {
        case 0:
            return valid;
        case 1: {
            // An empty value gets one NUL byte first, so that there is a position to overwrite.
            std::string flipped = valid.empty() ? std::string(1, '\0') : valid;
            flipped[Below(flipped.size())] = static_cast<char>(Below(256));
            return flipped;
        }
        case 2:
            // The prefix is shorter than the value: "7001" becomes "", "7", "70" or "700".
            return valid.substr(0, valid.empty() ? 0 : Below(valid.size()));
        case 3:
            return kOddValues[Below(sizeof(kOddValues) / sizeof(kOddValues[0]))];
        case 4:
            return Below(kHugeValueOdds) == 0 ? std::string(64 * 1024, 'A' + static_cast<char>(Below(26))) : valid;
        default:
            return valid + valid;
        }
    }

    // Takes 0 to 2 steps, so a third of the queries go out as the template has them. An erase may
    // empty the map, which ends the loop before Below(0) is called.
    void Mutate(QueryMap& query)
    {
        const size_t steps = Below(3);
        for (size_t i = 0; i < steps && !query.empty(); ++i) {
            auto entry = query.begin();
            std::advance(entry, Below(query.size()));
            switch (Below(4)) {
            case 0:
                query.erase(entry);
                break;
            case 1:
                // Adds an entry under a mangled "key" while the picked one stays, so the route
                // sees a parameter it does not expect.
                query[Value("key")] = Value(entry->second);
                break;
            default:
                entry->second = Value(entry->second);
            }
        }
    }

    std::string FileName()
    {
        static const char* const kNames[] = {"a.jpg",   "..\\up.jpg",       "a/b.jpg", "C:x.jpg", "NUL.jpg", "a;b.jpg",
                                             "a|b.jpg", "\xE5\x9B\xBE.png", "",        ".",       "x.jpg."};
        return kNames[Below(sizeof(kNames) / sizeof(kNames[0]))];
    }

    // Builds the form fields first and the files last, so only a field can be mangled or doubled
    // below; a file varies in name, size and number.
    std::vector<TestPart> Post(bool project)
    {
        std::vector<TestPart> parts = {{"xsbjid", kClass}};
        if (project) {
            parts.push_back({"cmd", "project"});
            parts.push_back({"uid", kTeacher});
            parts.push_back({"img_files", "b.jpg|a.jpg"});
        } else {
            // Numbers run from 1 to 62 but the class ends at s60, so s61 and s62 are well-formed
            // ids of students who are not in it.
            parts.push_back({"uid", "s" + std::to_string(1 + Below(62))});
            parts.push_back({"xtid", "x1"});
            parts.push_back({"kcid", "k1"});
            parts.push_back({"sksylx", "1"});
        }
        for (TestPart& part : parts) {
            if (Below(4) == 0)
                part.data = Value(part.data);
        }
        // One post in eight repeats a field, giving two parts of one name whose values may differ
        // if the name was already there. The copy goes in before some existing part, not at the
        // end.
        if (Below(8) == 0)
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(Below(parts.size())), parts[Below(parts.size())]);
        // One post in ten carries 33 to 40 files, the others 0 to 3.
        const size_t files = Below(10) == 0 ? 33 + Below(8) : Below(4);
        for (size_t i = 0; i < files; ++i) {
            const bool huge = Below(kHugeValueOdds) == 0;
            parts.push_back({Below(2) ? FileName() : "f" + std::to_string(i) + ".jpg",
                             std::string(huge ? 1 << 20 : 64, '\xFF'), false});
        }
        return parts;
    }

private:
    std::mt19937 m_random;
};

class RouterFuzz : public RouterFixture {
protected:
    // Every file below the data root, as paths relative to it.
    static void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& files)
    {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            const std::wstring name = found.cFileName;
            // Following "." or ".." would recurse without end or leave the root.
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ListFiles(folder + L"\\" + name, prefix + name + L"\\", files);
            else
                files.push_back(prefix + name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }

    // A file a route may have written: a class student's answer picture or a projected photo.
    static bool IsRouteFile(const std::wstring& path)
    {
        const std::wstring student = std::wstring(L"10086\\Student\\7001\\");
        if (path.compare(0, student.size(), student) == 0) {
            // For "10086\Student\7001\s5\a.jpg" the rest is "s5\a.jpg" and the uid "s5". The whole
            // folder name must match, so "s61" or "s5x" counts as a stray file.
            const std::wstring rest = path.substr(student.size());
            const std::wstring uid = rest.substr(0, rest.find(L'\\'));
            for (int i = 1; i <= kStudentCount; ++i) {
                if (uid == Utils::Utf8ToWide(StudentUid(i)))
                    return true;
            }
            return false;
        }
        // 15 is the length of the prefix "10086\PicCache\"; both must change together.
        return path.compare(0, 15, L"10086\\PicCache\\") == 0;
    }
};

TEST_F(RouterFuzz, MangledRequestsOfEveryRouteChangeNothingOutsideTheirFolders)
{
    // The ids match the templates' "k1" and "x1", so a request left unmangled names a lesson and
    // an exercise that exist.
    auto lesson = std::make_shared<CourseInfo>();
    lesson->lx = "1";
    lesson->id = "k1";
    lesson->jieid = "j1";
    StoreLessons("2024-03-15", {lesson});
    m_controller->SetCurCourse(lesson);
    ShowResource();
    // A choice exercise runs: what reaches it is checked below.
    StoreExercise("x1", "duoxt", "ABCD");
    m_open.window->exercise = true;
    m_open.window->overlay.answering = true;
    Mutator mutator(kSeed);
    int odd = 0;
    std::string firstOdd;
    // Only the worker touches the mutator, the clock and the counters while it runs; this thread
    // reads them after the worker has ended.
    EXPECT_TRUE(RunOffUiThread(
        [&] {
            for (int i = 0; i < kRequests; ++i) {
                std::string reply;
                bool routed = false;
                // The clock moves 0 to 399 ms per request, so requests come both close together
                // and further apart without any real waiting.
                m_now += static_cast<uint32_t>(mutator.Below(400));
                // 0 to 8 are the GET routes, 9 and 10 post an answer and 11 posts photos.
                const size_t kind = mutator.Below(12);
                if (kind < 9) {
                    const GetTemplate& get = kGets[kind];
                    QueryMap query = get.query;
                    mutator.Mutate(query);
                    std::string path = get.path;
                    if (mutator.Below(20) == 0)
                        path = mutator.Value(path);
                    routed = m_router->DispatchGet(path, query, reply);
                } else {
                    const bool project = kind == 11;
                    // The list built from `parts` points into their bytes, so `parts` must live
                    // until the dispatch returns.
                    const std::vector<TestPart> parts = mutator.Post(project);
                    PostPartList list = MakeParts(parts);
                    routed = m_router->DispatchPost(project ? "project" : "wdtda", list, reply);
                }
                // An empty reply passes, as an unknown path gets one; a refused dispatch does not.
                const bool shaped = routed && (reply.empty() || (reply.front() == '{' && reply.back() == '}'));
                // `odd` goes up only for a misshapen reply, and the first one's number and text
                // are kept for the failure message.
                if (!shaped && odd++ == 0)
                    firstOdd = std::to_string(i) + ": " + reply;
            }
        },
        600000));
    EXPECT_EQ(0, odd) << firstOdd;
    EXPECT_EQ("{\"status\":\"1\"}", Get("pulse", {{"classid", kClass}, {"uid", "s9"}}));

    // Only class students' answers to the running exercise, in its own letters, reach it.
    const std::vector<std::string>& submitted = m_open.window->overlay.submitted;
    EXPECT_FALSE(submitted.empty()) << "valid answers among the mangled ones are taken";
    for (const std::string& entry : submitted) {
        std::vector<std::string> fields;
        Utils::Split(entry, ' ', fields);
        // Stops the test here, since the checks below index all four fields, as in "s1 A k1 x1".
        ASSERT_EQ(4u, fields.size()) << entry;
        EXPECT_TRUE(m_controller->ReadClassroomView()->FindStudent(fields[0])) << entry;
        // The emptiness check is needed because find_first_not_of also returns npos for an empty
        // string.
        EXPECT_TRUE(!fields[1].empty() && fields[1].find_first_not_of("ABCD") == std::string::npos) << entry;
        EXPECT_EQ("k1", fields[2]) << entry;
        EXPECT_EQ("x1", fields[3]) << entry;
    }

    std::vector<std::wstring> files;
    ListFiles(CacheDataRoot(), L"", files);
    bool wrote = false;
    for (const std::wstring& file : files) {
        // Skips the store's own files by the eight characters of "Olvix.db", whatever follows
        // them.
        if (file.compare(0, 8, L"Olvix.db") == 0)
            continue;
        EXPECT_TRUE(IsRouteFile(file)) << Utils::WideToUtf8(file);
        wrote = true;
    }
    // Without this, a run that wrote no file would pass the loop above unnoticed.
    EXPECT_TRUE(wrote) << "valid posts among the mangled ones keep their pictures";
}

} // namespace
