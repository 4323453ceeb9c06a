// Each class's card base-station address, and what waits to be settled with the web service:
// projected photos and race and random-pick results.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"

namespace {

// LoadPendingProjectedImages leaves out rows with this status and DeleteUploadedProjectedImages
// removes them, so both must keep using the same value.
const int kImageUploaded = 1;

// One list drives the insert, the load and the delete. Names and values are both produced in this
// order, so it need not match the table's own column order. An entry added here is also stored,
// read back and compared on deletion.
const TextColumn<RaceRandomInfo> kRaceRandomColumns[] = {
    {"uid", &RaceRandomInfo::uid},
    {"zytype", &RaceRandomInfo::zytype},
    {"classid", &RaceRandomInfo::classid},
    {"schoolid", &RaceRandomInfo::schoolid},
    {"kcid", &RaceRandomInfo::kcid},
    {"type", &RaceRandomInfo::type},
    {"create_time", &RaceRandomInfo::create_time},
    {"zyid", &RaceRandomInfo::zyid},
};

} // namespace

// Returns false when the class has no row, and `settings` then keeps the values the caller gave
// it.
bool CDbManager::LoadClassSettings(const std::string& classId, ClassSettings& settings)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM class_settings WHERE [classid]=(%Q);", classId.c_str()));
        if (query.eof())
            return false;
        // Columns are taken by position, so changing the table's column order would break this
        // read. A NULL port is read as 0.
        settings.cardip = query.getStringField(1);
        settings.cardport = query.getIntField(2, 0);
        return true;
    });
}

bool CDbManager::SaveClassSettings(const ClassSettings& settings, const std::string& classId)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // The row count decides between update and insert, so saving a class again changes its row
        // instead of adding a second one.
        if (m_db->execScalar(
                sql.format("SELECT COUNT(*) FROM class_settings WHERE [classid]=(%Q);", classId.c_str())) != 0) {
            m_db->execDML(sql.format("UPDATE class_settings SET [cardip]=(%Q),[cardport]=(%d) WHERE [classid]=(%Q);",
                                     settings.cardip.c_str(), settings.cardport, classId.c_str()));
        } else {
            m_db->execDML(sql.format("INSERT INTO class_settings ([classid],[cardip],[cardport]) VALUES ((%Q),(%Q),"
                                     "(%d)); ",
                                     classId.c_str(), settings.cardip.c_str(), settings.cardport));
        }
        return true;
    });
}

// User, class and file together identify a photo. Saving the same three again overwrites path and
// status: a photo stored with status 1 and saved again with 0 is once more returned by
// LoadPendingProjectedImages.
bool CDbManager::SaveProjectedImage(const ImgUploadInfo& image)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        if (m_db->execScalar(sql.format("SELECT COUNT(*) FROM proj_imgs WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                        "[file]=(%Q);",
                                        image.uid.c_str(), image.classid.c_str(), image.file.c_str())) != 0) {
            m_db->execDML(sql.format("UPDATE proj_imgs SET [savepath]=(%Q),[status]=(%d) WHERE [uid]=(%Q) AND "
                                     "[classid]=(%Q) AND [file]=(%Q);",
                                     image.savepath.c_str(), image.status, image.uid.c_str(), image.classid.c_str(),
                                     image.file.c_str()));
        } else {
            m_db->execDML(sql.format("INSERT INTO proj_imgs ([uid],[classid],[file],[savepath],[status]) VALUES "
                                     "((%Q),(%Q),(%Q),(%Q),(%d));",
                                     image.uid.c_str(), image.classid.c_str(), image.file.c_str(),
                                     image.savepath.c_str(), image.status));
        }
        return true;
    });
}

bool CDbManager::SetProjectedImageStatus(const std::string& uid, const std::string& classId, const std::string& file,
                                         int status)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // An UPDATE that matches no row still succeeds, so this count is what tells the caller
        // that the photo is not stored.
        if (m_db->execScalar(sql.format("SELECT COUNT(*) FROM proj_imgs WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                        "[file]=(%Q);",
                                        uid.c_str(), classId.c_str(), file.c_str())) == 0)
            return false;
        m_db->execDML(sql.format("UPDATE proj_imgs SET [status]=(%d) WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                 "[file]=(%Q);",
                                 status, uid.c_str(), classId.c_str(), file.c_str()));
        return true;
    });
}

bool CDbManager::LoadPendingProjectedImages(const std::string& uid, const std::string& classId, ImgUploadList& images)
{
    return RunOperation(false, [&] {
        images.clear();
        CppSQLite3Buffer sql;
        // With stored statuses 0, 1 and 2, the rows with 0 and 2 are returned.
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT * FROM proj_imgs WHERE [uid]=(%Q) AND [classid]=(%Q) AND [status]<>(%d);", uid.c_str(),
                       classId.c_str(), kImageUploaded));
        for (; !query.eof(); query.nextRow()) {
            auto image = std::make_shared<ImgUploadInfo>();
            // The condition already fixed these two, so they come from the arguments; the other
            // fields are read by position, columns 2 to 4.
            image->uid = uid;
            image->classid = classId;
            image->file = query.getStringField(2);
            image->savepath = query.getStringField(3);
            image->status = query.getIntField(4, 0);
            images.push_back(image);
        }
        return true;
    });
}

bool CDbManager::DeleteUploadedProjectedImages()
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // The condition names no user or class, so uploaded rows of all of them go at once. The
        // files at `savepath` are not touched here.
        m_db->execDML(sql.format("DELETE FROM proj_imgs WHERE [status]=(%d)", kImageUploaded));
        return true;
    });
}

bool CDbManager::AddRaceRandomRecord(const RaceRandomInfo& record)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // Both lists go in with %s because ColumnValues has already quoted each value with %Q;
        // quoting again would turn the whole list into one text literal.
        m_db->execDML(sql.format("INSERT INTO upd_racerandom (%s) VALUES (%s);",
                                 ColumnNames(kRaceRandomColumns).c_str(),
                                 ColumnValues(record, kRaceRandomColumns).c_str()));
        return true;
    });
}

bool CDbManager::LoadRaceRandomRecords(RaceRandomList& records)
{
    return RunOperation(false, [&] {
        records.clear();
        // With no condition and no ORDER BY, this returns the rows of all users and classes in
        // whatever order SQLite yields them.
        CppSQLite3Query query = m_db->execQuery("SELECT * FROM [upd_racerandom];");
        for (; !query.eof(); query.nextRow()) {
            auto record = std::make_shared<RaceRandomInfo>();
            ReadNamedColumns(query, *record, kRaceRandomColumns);
            records.push_back(record);
        }
        return true;
    });
}

// A record has no key of its own: the row that matches it in every column goes.
bool CDbManager::DeleteRaceRandomRecord(const RaceRandomInfo& record)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // The condition reads [uid]=('7') AND [zytype]=('2') and so on through the column list.
        // Pass the record as it was loaded: with one field changed nothing matches, yet the result
        // is still true.
        m_db->execDML(sql.format("DELETE FROM upd_racerandom WHERE %s;",
                                 ColumnAssignments(record, kRaceRandomColumns, " AND ").c_str()));
        return true;
    });
}
