// The teacher's remote (and the students' apps) read the exercise in front and its answers. The window
// and its page model are held by shared references for the whole request, so a window the UI thread
// closes meanwhile is still read whole; lists the UI thread changes are read as copies. An exercise opened
// from the exercise group is read, like every answer to it, under its own lesson.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"
#include "datastore/AnswerLesson.h"
#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "datastore/QuestionTypes.h"
#include "datastore/XtGrpParser.h"
#include "datastore/XtParser.h"
#include "foundation/HttpProgress.h"
#include "foundation/JsonWriter.h"
#include "classroomserver/ServerHost.h"
#include "webclient/AnswerKeys.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Pictures are fetched while the phone waits for its reply; those not in within this time keep their
// web addresses, which the phone can still load itself.
const DWORD kPictureFetchMs = 5000;
const char kExerciseZyqf[] = "2";

// The class's students by uid, as the view holds them; none while those are of a class left since.
const StudentMap& ClassStudentMap(const ClassroomView& view)
{
    // Returned by reference, so the empty map has to outlive the call. The other result lies
    // inside the view, which the caller therefore keeps for as long as it uses the map.
    static const StudentMap kNone;
    return view.students && view.students->classId == view.classId ? view.students->byUid : kNone;
}

// Ends every picture download of one request once its time is up: a running one at its next progress
// report, a later one at its first.
class PictureFetchDeadline : public Utils::CProgressCallback {
public:
    // The end is fixed once, here, so every download that gets this object shares one time limit:
    // with 5000 ms, a stem that took 4 seconds leaves 1 second for the options.
    explicit PictureFetchDeadline(DWORD ms) : m_end(GetTickCount64() + ms) { m_transferIsDownload = 1; }

    void OnProgress(const std::string&, int, double) override
    {
        // A transfer already marked as finished is left alone, even when its last report comes
        // after the end of the time.
        if (!m_transferFinished.load() && GetTickCount64() >= m_end)
            RequestCancel();
    }

private:
    ULONGLONG m_end;
};

// The window in front and its resource (as published, not the window's record), both held for the whole
// request.
struct FrontWindow {
    // The call stands in the body, not in an initializer for window, because it also fills res,
    // and res is constructed after window.
    explicit FrontWindow(ServerHost& owner) { window = owner.FindCurrentWindow(res); }
    // An exercise is in front: a single one or the exercise group.
    bool ShowsExercise() const { return res && res->zyqf == kExerciseZyqf; }
    // The single exercise's page model, held like the window; null for any other window.
    std::shared_ptr<CXtParser> Parser() const { return window ? window->GetXtParser() : nullptr; }

    std::shared_ptr<ResourceWindow> window;
    CourseResPtr res;
};

// The field is chosen by a member pointer, so the letters and the descriptions of an exercise are
// joined by the same rule and stay in step: the second piece of one list belongs to the second
// piece of the other.
std::string JoinOptions(const XTInfo& exercise, std::string XTOption::*field)
{
    std::string joined;
    // A flag rather than a test for an empty string: when the first option's field is empty, the
    // separator after it is still written, as in |B for an empty field and B.
    bool first = true;
    for (const auto& option : exercise.options) {
        if (!option)
            continue;
        if (!first)
            joined += '|';
        joined += (*option).*field;
        first = false;
    }
    return joined;
}

void WriteOption(Utils::JsonWriter& writer, const XTOption& option)
{
    writer.BeginObject();
    writer.WriteString("id", option.id.c_str());
    writer.WriteString("xx", option.xx.c_str());
    writer.WriteString("description", option.description.c_str());
    writer.WriteString("xxtpdz", option.xxtpdz.c_str());
    writer.WriteString("sort", option.sort.c_str());
    writer.EndObject();
}

// Writes bare objects, so the caller must have opened the array that takes them.
void WriteOptions(Utils::JsonWriter& writer, const XTOptionList& options)
{
    for (const auto& option : options) {
        if (option)
            WriteOption(writer, *option);
    }
}

// A true/false exercise names its correct answer in words too.
void WriteTrueFalseDescription(Utils::JsonWriter& writer, const XTInfo& exercise)
{
    if (exercise.tx == QuestionType::kTrueFalse)
        writer.WriteString("description", GetAnswerDescription(exercise, exercise.dastr).c_str());
}

// A written answer's pictures as addresses of this server; any other answer as its letters.
std::string AnswerText(const XTInfo& exercise, const std::string& sxda)
{
    return exercise.tx == QuestionType::kOpen ? MakeFileServerUrls(sxda) : sxda;
}

void WriteGroupExercises(Utils::JsonWriter& writer, CXtGrpParser& group, Utils::CProgressCallback& fetch)
{
    const std::vector<XtGroupInfoPtr> entries = group.GetPublishedEntries();
    const XTInfoList& exercises = group.GetExercises();
    // The option lists are asked for before any stem, so their pictures draw on the shared time
    // first.
    const std::vector<XTOptionList>& optionLists = group.GetOptionLists(&fetch);
    writer.BeginNamedArray("xitiinfo");
    // Entry, exercise and option list belong together by index, so a position without an entry or
    // an exercise is skipped while the index runs on, and the shorter of the first two lists ends
    // the loop.
    for (size_t i = 0; i < entries.size() && i < exercises.size(); ++i) {
        if (!entries[i] || !entries[i]->res || !exercises[i])
            continue;
        const CourseResInfo& res = *entries[i]->res;
        const XTInfo& exercise = *exercises[i];
        writer.BeginObject();
        writer.WriteString("tx", exercise.tx.c_str());
        writer.WriteString("tg", group.GetStemHtml(i, &fetch).c_str());
        writer.WriteString("kcid", res.kcid.c_str());
        writer.WriteString("xtid", res.zyid.c_str());
        WriteTrueFalseDescription(writer, exercise);
        writer.WriteString("dastr", exercise.dastr.c_str());
        writer.WriteString("dajx", exercise.dajx.c_str());
        writer.WriteString("sksylx", res.ytlx.c_str());
        writer.BeginNamedArray("xtoptions");
        if (i < optionLists.size())
            WriteOptions(writer, optionLists[i]);
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
}

// One row of the class's list: the student's stored answer, or for one who has not answered a row with
// "answered" "0" and no letters. A uid of no class student writes nothing.
void WriteAnswerRow(const StudentMap& students, Utils::JsonWriter& writer, const XTInfo& exercise,
                    const AnswerInfo& answer)
{
    const auto student = students.find(answer.uid);
    if (student == students.end() || !student->second)
        return;
    writer.BeginObject();
    writer.WriteString("uid", answer.uid.c_str());
    writer.WriteString("answered", answer.submitted.c_str());
    writer.WriteString("is_true", answer.is_true.c_str());
    writer.WriteString("sxda", AnswerText(exercise, answer.sxda).c_str());
    // Made from the stored sxda, not from the text that AnswerText may have turned into addresses.
    writer.WriteString("description", GetAnswerDescription(exercise, answer.sxda).c_str());
    writer.WriteString("name", student->second->realname.c_str());
    writer.WriteString("flag", answer.flag.c_str());
    writer.EndObject();
}

// The class's answers to the exercise in front, one row per student.
void WriteQuestionAnswers(RequestRouter& router, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const FrontWindow front(owner);
    const CourseResPtr& res = front.res;
    const std::shared_ptr<CXtParser> parser = front.Parser();
    // The exercise group has no single page model, so it is refused here just like a window that
    // shows no exercise.
    if (!front.ShowsExercise() || !parser) {
        WriteStatusJson(reply, "0");
        return;
    }
    const XTInfo& exercise = parser->GetXt();
    // From here on the reply is being written, so a later failure adds its status through this
    // writer instead of starting another reply with WriteStatusJson.
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("xtinfo");
    writer.BeginObject();
    writer.WriteString("id", exercise.id.c_str());
    writer.WriteString("tx", exercise.tx.c_str());
    writer.WriteString("dastr", exercise.dastr.c_str());
    WriteTrueFalseDescription(writer, exercise);
    writer.WriteString("options", JoinOptions(exercise, &XTOption::xx).c_str());
    writer.WriteString("descriptions", JoinOptions(exercise, &XTOption::description).c_str());
    writer.EndObject();
    writer.EndArray();
    AnswerList answers;
    int answered = 0;
    // The same view serves the answers and the names, so both come from one state of the class.
    const std::shared_ptr<const ClassroomView> view = RequestRouter::AwaitClassStudents(router);
    if (!owner.CollectExerciseAnswers(*view, AnswerLessonId(*res), res->zyid, answers, answered)) {
        writer.WriteString("status", "0");
        return;
    }
    const StudentMap& students = ClassStudentMap(*view);
    writer.BeginNamedArray("datalist");
    for (const auto& answer : answers) {
        if (answer)
            WriteAnswerRow(students, writer, exercise, *answer);
    }
    writer.EndArray();
    writer.WriteString("status", "1");
}

// The callers differ in what they count as current: the students on the overlay's tiles for a
// group, the stored answers loaded for a single exercise. The total is the size of the class in
// both.
void WriteClock(Utils::JsonWriter& writer, const std::string& clock, size_t total, size_t current)
{
    writer.BeginNamedArray("dtinfo");
    writer.BeginObject();
    writer.WriteString("time", clock.c_str());
    writer.WriteString("total", std::to_string(total).c_str());
    writer.WriteString("curstu", std::to_string(current).c_str());
    writer.EndObject();
    writer.EndArray();
}

// Every tile student's answers to the exercises of the group in front.
void WriteGroupStudentAnswers(RequestRouter& router, ResourceOverlay& overlay, const std::string& clock,
                              std::string& reply)
{
    ServerHost& owner = router.Owner();
    std::vector<StudentInfo> tiles;
    std::shared_ptr<CXtGrpParser> group;
    XTInfoList exercises;
    // One call fetches the tiles, the group and the exercises, and everything below works on what
    // it returned, not on the overlay.
    if (!overlay.GetGroupAnswerState(tiles, group, exercises) || !group) {
        WriteStatusJson(reply, "0");
        return;
    }
    const std::vector<XtGroupInfoPtr> published = group->GetPublishedEntries();
    // The store takes weak pointers; published keeps the entries alive for the whole function, so
    // they do not expire between two students.
    const std::vector<std::weak_ptr<XtGroupInfo>> entries(published.begin(), published.end());
    const std::shared_ptr<const ClassroomView> view = RequestRouter::AwaitClassStudents(router);
    Utils::JsonWriter writer(reply);
    WriteClock(writer, clock, view->ClassStudents().size(), tiles.size());
    writer.BeginNamedArray("datalist");
    for (const StudentInfo& tile : tiles) {
        // Only the uid of a tile is used; the names come from the view. A tile whose student is
        // not found there gets no row, although curstu has counted it.
        const std::shared_ptr<StudentInfo> student = view->FindStudent(tile.uid);
        if (!student)
            continue;
        AnswerList answers;
        owner.Store().LoadStudentAnswersForResources(*student, entries, answers);
        writer.BeginObject();
        writer.WriteString("uid", student->uid.c_str());
        writer.WriteString("username", student->username.c_str());
        writer.WriteString("realname", student->realname.c_str());
        writer.BeginNamedArray("answers");
        for (const auto& answer : answers) {
            // A null answer matches no exercise, so the test below also keeps it from being
            // dereferenced. An answer to an exercise that is not in the overlay's list is left
            // out.
            const auto exercise =
                std::find_if(exercises.begin(), exercises.end(),
                             [&](const std::shared_ptr<XTInfo>& x) { return answer && x && x->id == answer->xtid; });
            if (exercise == exercises.end())
                continue;
            writer.BeginObject();
            writer.WriteString("xtid", answer->xtid.c_str());
            writer.WriteString("sxda", AnswerText(**exercise, answer->sxda).c_str());
            writer.WriteString("description", GetAnswerDescription(**exercise, answer->sxda).c_str());
            writer.WriteString("is_true", answer->is_true.c_str());
            writer.WriteString("flag", answer->flag.c_str());
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    // A full group reply ends with status 0, like the refusals; it differs from them by its dtinfo
    // and datalist.
    writer.WriteString("status", "0");
}

// The stored answers to the exercise in front, or to every exercise of the group in front.
void WriteStudentAnswers(RequestRouter& router, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const FrontWindow front(owner);
    const std::shared_ptr<ResourceWindow>& window = front.window;
    const CourseResPtr& res = front.res;
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    // Other resources pass as well when their groupKind is 1; they then need a page model further
    // down.
    if (!overlay || !res || (!front.ShowsExercise() && res->groupKind != "1")) {
        WriteStatusJson(reply, "0");
        return;
    }
    const std::string clock = overlay->GetAnswerClockText();
    // It is the zyid that tells the exercise group from a single exercise: the first is answered
    // through its group parser, the second through its CXtParser.
    if (IsExerciseResourceType(res->zyid)) {
        // Only tested here; WriteGroupStudentAnswers takes the group from the overlay, together
        // with its tiles.
        if (!window->GetXtGrpParser()) {
            WriteStatusJson(reply, "0");
            return;
        }
        WriteGroupStudentAnswers(router, *overlay, clock, reply);
        return;
    }
    const std::shared_ptr<CXtParser> parser = front.Parser();
    AnswerList answers;
    if (!parser ||
        !owner.Store().LoadAnswersByIds(res->zyid, owner.ReadClassroomView()->classId, AnswerLessonId(*res), res->ytlx,
                                        answers)) {
        WriteStatusJson(reply, "0");
        return;
    }
    // The students are asked for only after the answers are loaded, and the writer starts after
    // that, so the refusals above find the reply still untouched by this function.
    const std::shared_ptr<const ClassroomView> view = RequestRouter::AwaitClassStudents(router);
    Utils::JsonWriter writer(reply);
    WriteClock(writer, clock, view->ClassStudents().size(), answers.size());
    writer.BeginNamedArray("datalist");
    WriteAnswerItem(answers, ClassStudentMap(*view), writer, parser->GetXt());
    writer.EndArray();
    writer.WriteString("status", "1");
}

// {"msg":msg,"status":status}: these replies name the message first.
void WriteMessageStatus(std::string& reply, const char* msg, const char* status)
{
    Utils::JsonWriter writer(reply);
    writer.WriteString("msg", msg);
    writer.WriteString("status", status);
}

} // namespace

void RequestRouter::OnActXtInfo(RequestRouter& router, QueryMap&, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const FrontWindow front(owner);
    const std::shared_ptr<ResourceWindow>& window = front.window;
    const CourseResPtr& res = front.res;
    if (!front.ShowsExercise()) {
        WriteStatusJson(reply, "0");
        return;
    }
    // One deadline serves the whole request: the group's html, then its option lists and stems, or
    // a single exercise's stem and then its options, use it up in that order.
    PictureFetchDeadline fetch(kPictureFetchMs);
    if (IsExerciseResourceType(res->zyid)) {
        const std::shared_ptr<CXtGrpParser> group = window->GetXtGrpParser();
        if (!group) {
            WriteStatusJson(reply, "0");
            return;
        }
        const std::string html = group->GetHttpGroupHtml(&fetch);
        Utils::JsonWriter writer(reply);
        writer.WriteString("xtgroup", "1");
        writer.WriteString("xthtml", html.c_str());
        // The exercises are listed one by one as well, each with its options inside under
        // xtoptions; the single exercise below puts them beside it, in datalist.
        WriteGroupExercises(writer, *group, fetch);
        // The group's reply ends with status 0 and the single exercise's with 1, so a reader tells
        // the group by xtgroup, not by the status.
        writer.WriteString("status", "0");
        return;
    }
    const std::shared_ptr<CXtParser> parser = front.Parser();
    if (!parser) {
        WriteStatusJson(reply, "0");
        return;
    }
    // One stored answer of the class under the exercise's own lesson is enough to report it as
    // answered.
    const bool answered =
        owner.Store().CountAnswers(res->zyid, owner.ReadClassroomView()->classId, AnswerLessonId(*res), res->ytlx) > 0;
    const XTInfo& exercise = parser->GetXt();
    // The stem and the options are fetched before the writer starts, so the slow part is over
    // before any of the reply is written.
    const std::string stem = parser->GetHttpStem(&fetch);
    const XTOptionList& options = parser->GetOptions(&fetch);
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("xitiinfo");
    writer.BeginObject();
    writer.WriteString("tx", exercise.tx.c_str());
    writer.WriteString("tg", stem.c_str());
    writer.WriteString("kcid", res->kcid.c_str());
    writer.WriteString("xtid", res->zyid.c_str());
    WriteTrueFalseDescription(writer, exercise);
    writer.WriteString("dastr", exercise.dastr.c_str());
    writer.WriteString("dajx", exercise.dajx.c_str());
    writer.WriteString("answered", answered ? "1" : "0");
    writer.WriteString("sksylx", res->ytlx.c_str());
    writer.EndObject();
    writer.EndArray();
    writer.BeginNamedArray("datalist");
    WriteOptions(writer, options);
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnActDtInfo(RequestRouter& router, QueryMap& query, std::string& reply)
{
    // Using find adds no entry for a missing type; without one, or with another word, the request
    // gets the students' answers.
    const auto type = query.find("type");
    if (type != query.end() && type->second == "tj")
        WriteQuestionAnswers(router, reply);
    else
        WriteStudentAnswers(router, reply);
}

void RequestRouter::OnActXtAnswers(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    // The lesson is only compared: an empty one is never the shown lesson.
    const std::string& kcid = query["kcid"];
    // The lesson test and the rows use this one view, so a lesson change during the request cannot
    // mix the two.
    const std::shared_ptr<const ClassroomView> view = owner.ReadClassroomView();
    if (kcid.empty() || kcid != view->lessonId) {
        WriteMessageStatus(reply, "wrong kcid!", "2");
        return;
    }
    const std::shared_ptr<const LessonWindowState> shown = view->shown;
    if (!shown) {
        WriteStatusJson(reply, "0");
        return;
    }
    // Before the statistics arrive the counts in the rows would look like real results, so none
    // are sent. The msg sets this reply apart from the one for a missing window state, which has
    // the same status.
    if (!shown->answersLoaded) {
        WriteMessageStatus(reply, "not ready!", "0");
        return;
    }
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("datalist");
    for (const ShownRow& shownRow : shown->rows) {
        const CourseResInfo& row = shownRow.res;
        if (row.zyqf != kExerciseZyqf)
            continue;
        writer.BeginObject();
        writer.WriteString("xtid", row.zyid.c_str());
        writer.WriteString("wendt", row.isOpenQuestion ? "1" : "0");
        writer.WriteString("total_answers", std::to_string(row.submitted).c_str());
        writer.WriteString("correct_answers", std::to_string(row.correct).c_str());
        writer.WriteString("total_flags", std::to_string(row.marked).c_str());
        // The flag was worked out on the UI thread when the copy was made; here it is only passed
        // on.
        writer.WriteString("canadd2grp", shownRow.canAddToGroup ? "1" : "0");
        writer.EndObject();
    }
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnActXtGrpAnswers(RequestRouter& router, QueryMap& query, std::string& reply)
{
    // The kcid has to name the exercise group before a window is looked up at all. The request
    // asks for the group's window, not for the current one as FrontWindow does.
    const std::shared_ptr<ResourceWindow> window =
        IsExerciseGroupType(query["kcid"]) ? router.Owner().FindXtGroupWindow() : nullptr;
    const std::shared_ptr<CXtGrpParser> group = window ? window->GetXtGrpParser() : nullptr;
    if (!group) {
        WriteStatusJson(reply, "0");
        return;
    }
    const std::vector<XtGroupInfoPtr> entries = group->GetPublishedEntries();
    const XTInfoList& exercises = group->GetExercises();
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("datalist");
    // The two lists are matched by index as in WriteGroupExercises, so leaving out a null must not
    // shift the index.
    for (size_t i = 0; i < entries.size() && i < exercises.size(); ++i) {
        if (!entries[i] || !entries[i]->res || !exercises[i])
            continue;
        const CourseResInfo& res = *entries[i]->res;
        const XTInfo& exercise = *exercises[i];
        writer.BeginObject();
        writer.WriteString("xtid", res.zyid.c_str());
        writer.WriteString("title", exercise.title.c_str());
        // The stem goes out as the exercise holds it, without GetStemHtml; no picture is fetched
        // here and no deadline is needed.
        writer.WriteString("tg", exercise.tg.c_str());
        writer.WriteString("tx", exercise.tx.c_str());
        writer.WriteString("kcidsaved", res.savedKcid.c_str());
        writer.WriteString("dastr", exercise.dastr.c_str());
        writer.WriteString("wdt", res.isOpenQuestion ? "1" : "0");
        // The counts come from the record in the published entry; the store is not asked.
        writer.WriteString("total_answers", std::to_string(res.submitted).c_str());
        writer.WriteString("total_flags", std::to_string(res.marked).c_str());
        writer.WriteString("correct_answers", std::to_string(res.correct).c_str());
        writer.EndObject();
    }
    writer.EndArray();
    writer.WriteString("status", "1");
}
