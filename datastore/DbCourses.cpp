// The lessons of a class on a day, each lesson's resource list, and the homework submission counts.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"
#include "datastore/DbSavepoint.h"
#include "datastore/ListedOnce.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

void UpdateCourseRow(CppSQLite3DB& db, int rowid, const CourseInfo& c)
{
    CppSQLite3Buffer sql;
    db.execDML(sql.format("UPDATE class SET %s,[order]=(%d) WHERE rowid=%d;",
                          ColumnAssignments(c, kCourseTextColumns, ",").c_str(), c.order, rowid));
}

} // namespace

bool CDbManager::SaveCourses(const CourseList& courses)
{
    return RunOperation(false, [&] {
        if (courses.empty())
            return false;
        for (const auto& course : courses)
            InsertCourse(*course);
        return true;
    });
}

void CDbManager::InsertCourse(const CourseInfo& c)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format("INSERT INTO class (%s,[order])VALUES (%s,(%d)); ",
                             ColumnNames(kCourseTextColumns).c_str(), ColumnValues(c, kCourseTextColumns).c_str(),
                             c.order));
}

bool CDbManager::DeleteCourses(const std::string& classId, const std::string& teacherId, const std::string& date)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        if (m_db->execDML(sql.format("DELETE FROM class WHERE [bjid]=(%Q) AND [teacher_id]=(%Q) AND [date]=(%Q);",
                                     classId.c_str(), teacherId.c_str(), date.c_str())) > 0)
            DropUnnamedResources();
        return true;
    });
}

// The fetched list is written over the stored one lesson by lesson rather than deleted and inserted
// again: deleting a lesson row sets off the delete triggers down to its answers and pending uploads, so
// only the lessons that left the list are deleted, and the ones that stay keep their rows.
bool CDbManager::ReplaceCourses(const std::string& classId, const std::string& teacherId, const std::string& date,
                                const CourseList& courses)
{
    return RunOperation(false, [&] {
        DbSavepoint savepoint(*m_db, "replace_courses");
        CppSQLite3Buffer sql;
        std::multimap<std::string, int> storedRows;
        {
            CppSQLite3Query query = m_db->execQuery(
                sql.format("SELECT rowid,[id] FROM class WHERE [bjid]=(%Q) AND [teacher_id]=(%Q) AND [date]=(%Q) "
                           "ORDER BY rowid;",
                           classId.c_str(), teacherId.c_str(), date.c_str()));
            for (; !query.eof(); query.nextRow())
                storedRows.emplace(query.getStringField(1), query.getIntField(0));
        }
        // A lesson the list names twice is one lesson.
        for (const auto* listed : ListedOnce(courses, &CourseInfo::id)) {
            const CourseInfo& course = **listed;
            const auto stored = storedRows.find(course.id);
            if (stored == storedRows.end()) {
                InsertCourse(course);
            } else {
                UpdateCourseRow(*m_db, stored->second, course);
                storedRows.erase(stored);
            }
        }
        // A lesson that left the list stays while the class has answers to it that the web service
        // does not hold yet (they are sent from its rows), and while it is in use: shown, open in a tab or
        // run, whose list and exercises its windows still read.
        int deleted = 0;
        for (const auto& left : storedRows)
            deleted += m_db->execDML((sql.format("DELETE FROM class WHERE rowid=%d AND NOT EXISTS (SELECT 1 FROM "
                                                 "unsent_answer_sets WHERE [kcid]=class.[id] AND [bjid]=class.[bjid]) "
                                                 "AND ",
                                                 left.second) +
                                      NotALessonInUse() + ";")
                                         .c_str());
        if (deleted > 0)
            DropUnnamedResources();
        savepoint.Commit();
        return true;
    });
}

bool CDbManager::LoadCourses(const std::string& classId, const std::string& teacherId, const std::string& date,
                             CourseList& courses)
{
    courses.clear();
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM class WHERE [bjid]=(%Q) AND [teacher_id]=(%Q) AND [date]=(%Q) "
                                       "ORDER BY CAST([create_time] AS INT) DESC;",
                                       classId.c_str(), teacherId.c_str(), date.c_str()));
        for (; !query.eof(); query.nextRow()) {
            auto course = std::make_shared<CourseInfo>();
            ReadCourseRow(query, *course);
            course->order = query.getIntField("order", 0);
            courses.push_back(course);
        }
        return true;
    });
}

bool CDbManager::SaveClassRes(const ClassResInfo& record)
{
    return RunOperation(false, [&] {
        WriteClassRes(record);
        return true;
    });
}

void CDbManager::WriteClassRes(const ClassResInfo& r)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format("INSERT INTO class_attach (%s)VALUES (%s);", ColumnNames(kClassAttachColumns).c_str(),
                             ColumnValues(r, kClassAttachColumns).c_str()));
    InsertClassResources(r);
}

void CDbManager::InsertClassResources(const ClassResInfo& r)
{
    // An entry the list names twice, in one group or in two, is one entry of the lesson.
    using GroupEntry = std::pair<const std::string*, const MaterialInfo*>;
    std::vector<GroupEntry> entries;
    for (const auto& group : r.groups) {
        for (const auto& entry : group.second)
            entries.emplace_back(&group.first, entry.get());
    }
    const auto entryId = [](const GroupEntry& entry) -> const std::string& { return entry.second->id; };
    for (const GroupEntry* listed : ListedOnce(entries, entryId))
        InsertClassResource(*listed->second, *listed->first);
}

void CDbManager::InsertClassResource(const MaterialInfo& e, const std::string& groupKey)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format(
        "INSERT INTO class_resourse ([id],[kcid],[zyid],[ytlx],[zyqf],[xsmc],[tx],[sort],[mkey],[title])VALUES("
        "(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
        e.id.c_str(), e.kcid.c_str(), e.zyid.c_str(), e.ytlx.c_str(), e.zyqf.c_str(), e.xsmc.c_str(), e.tx.c_str(),
        e.sort.c_str(), groupKey.c_str(), e.title.c_str()));
}

// A lesson's list is written again as one unit, so that a fetch that fails part-way, or a list that
// cannot be written, leaves the stored list as it was. The header row is updated in place and the old
// entries are deleted only after the new ones are in: the delete triggers then remove just the
// exercises and materials that left the lesson, and the answers to the others stay.
bool CDbManager::ReplaceClassRes(const ClassResInfo& r, const SCInfoList& materials, const XTInfoList& exercises)
{
    return RunOperation(false, [&] {
        DbSavepoint savepoint(*m_db, "replace_class_res");
        // The list is stored only with everything it refers to: a material or exercise that cannot be
        // written undoes the whole replacement (its error text is already set).
        for (const auto& material : materials) {
            if (!SaveMaterial(*material))
                return false;
        }
        for (const auto& exercise : exercises) {
            if (!SaveExercise(*exercise))
                return false;
        }
        CppSQLite3Buffer sql;
        const int lastOldEntry = m_db->execScalar("SELECT IFNULL(MAX(rowid),0) FROM class_resourse;");
        const int headers = m_db->execScalar(sql.format(
            "SELECT COUNT(*) FROM class_attach WHERE [id]=(%Q) AND [uid]=(%Q);", r.id.c_str(), r.uid.c_str()));
        if (headers > 0) {
            // The key columns are written with the values they are found by.
            m_db->execDML(sql.format("UPDATE class_attach SET %s WHERE [id]=(%Q) AND [uid]=(%Q);",
                                     ColumnAssignments(r, kClassAttachColumns, ",").c_str(), r.id.c_str(),
                                     r.uid.c_str()));
            InsertClassResources(r);
        } else {
            WriteClassRes(r);
        }
        if (m_db->execDML(sql.format("DELETE FROM class_resourse WHERE [kcid]=(%Q) AND rowid<=%d;", r.id.c_str(),
                                     lastOldEntry)) > 0)
            DropUnnamedResources();
        savepoint.Commit();
        return true;
    });
}

bool CDbManager::LoadClassRes(const std::string& lessonId, const std::string& lessonUid, ClassResInfo& record)
{
    record.groups.clear();
    for (const auto& column : kClassAttachColumns)
        (record.*column.field).clear();
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        {
            CppSQLite3Query header = m_db->execQuery(sql.format(
                "SELECT * FROM class_attach WHERE [id]=(%Q) AND [uid]=(%Q);", lessonId.c_str(), lessonUid.c_str()));
            if (header.eof())
                return true;
            ReadClassAttachRow(header, record);
        }
        record.tjrs = GetSubmitCount(lessonId, lessonUid);
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT * FROM class_resourse WHERE [kcid]=(%Q) ORDER BY CAST([sort] AS INT);", lessonId.c_str()));
        for (; !query.eof(); query.nextRow()) {
            auto entry = std::make_shared<MaterialInfo>();
            ReadClassResourceRow(query, *entry);
            entry->title = query.getStringField("title");
            if (entry->zyqf == "1") {
                GetMaterialFile(entry->zyid, entry->serverpath, entry->savepath, entry->savename, entry->filetype,
                                entry->filesize);
            }
            record.groups[query.getStringField("mkey")].push_back(entry);
        }
        return true;
    });
}

bool CDbManager::GetMaterialFile(const std::string& materialId, std::string& serverpath, std::string& savepath,
                                 std::string& savename, std::string& filetype, std::string& filesize)
{
    return RunOperation<WrapperFailure::Passed>(false, [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT [serverpath],[savepath],[savename],[filetype],[filesize] FROM material WHERE [id] =(%Q)"
                       "  LIMIT 1;",
                       materialId.c_str()));
        if (query.eof())
            return false;
        serverpath = query.getStringField(0);
        savepath = query.getStringField(1);
        savename = query.getStringField(2);
        filetype = query.getStringField(3);
        filesize = query.getStringField(4);
        return true;
    });
}

std::string CDbManager::GetSubmitCount(const std::string& lessonId, const std::string& lessonUid)
{
    return RunOperation<WrapperFailure::Passed>(std::string(), [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(sql.format("SELECT [tjrs] FROM class  WHERE [id]=(%Q) AND [uid]=(%Q);",
                                                           lessonId.c_str(), lessonUid.c_str()));
        return query.eof() ? std::string() : std::string(query.getStringField(0));
    });
}

bool CDbManager::SetSubmitCount(const std::string& lessonId, const std::string& lessonUid, const std::string& count)
{
    return RunOperation<WrapperFailure::Passed>(false, [&] {
        CppSQLite3Buffer sql;
        if (m_db->execScalar(sql.format("SELECT COUNT(*) FROM class WHERE [id]=(%Q) AND [uid]=(%Q);", lessonId.c_str(),
                                        lessonUid.c_str())) < 1)
            return false;
        const int changed = m_db->execDML(sql.format("UPDATE class SET [tjrs]=(%Q) WHERE [id]=(%Q) AND [uid]=(%Q);",
                                                     count.c_str(), lessonId.c_str(), lessonUid.c_str()));
        return changed == 1;
    });
}

bool CDbManager::SaveSubmitCounts(const std::string& lessonUid, const std::map<std::string, std::string>& counts)
{
    return RunOperation(false, [&] {
        for (const auto& count : counts)
            SetSubmitCount(count.first, lessonUid, count.second);
        return true;
    });
}

bool CDbManager::LoadSubmitCounts(const std::string& lessonUid, const std::vector<std::string>& lessonIds,
                                  std::map<std::string, std::string>& counts)
{
    return RunOperation(false, [&] {
        for (const std::string& lessonId : lessonIds) {
            std::string count = GetSubmitCount(lessonId, lessonUid);
            if (!count.empty())
                counts[lessonId] = count;
        }
        return true;
    });
}
