// Each class's card base-station address, and what waits to be settled with the web service:
// projected photos and race and random-pick results.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"

namespace {

const int kImageUploaded = 1;

} // namespace

bool CDbManager::LoadClassSettings(const std::string& classId, ClassSettings& settings)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM class_settings WHERE [classid]=(%Q);", classId.c_str()));
        if (query.eof())
            return false;
        settings.cardip = query.getStringField(1);
        settings.cardport = query.getIntField(2, 0);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::SaveClassSettings(const ClassSettings& settings, const std::string& classId)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        if (m_db->execScalar(
                sql.format("SELECT COUNT(*) FROM class_settings WHERE [classid]=(%Q);", classId.c_str())) != 0) {
            m_db->execDML(sql.format("UPDATE class_settings SET [cardip]=(%Q),[cardport]=(%d) WHERE [classid]=(%Q);",
                                     settings.cardip.c_str(), settings.cardport, classId.c_str()));
        } else {
            m_db->execDML(sql.format("INSERT INTO class_settings ([classid],[cardip],[cardport]) VALUES ((%Q),(%Q),"
                                     "(%d)); ",
                                     classId.c_str(), settings.cardip.c_str(), settings.cardport));
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::SaveProjectedImage(const ImgUploadInfo& image)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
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
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::SetProjectedImageStatus(const std::string& uid, const std::string& classId, const std::string& file,
                                         int status)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        if (m_db->execScalar(sql.format("SELECT COUNT(*) FROM proj_imgs WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                        "[file]=(%Q);",
                                        uid.c_str(), classId.c_str(), file.c_str())) == 0)
            return false;
        m_db->execDML(sql.format("UPDATE proj_imgs SET [status]=(%d) WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                 "[file]=(%Q);",
                                 status, uid.c_str(), classId.c_str(), file.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::LoadPendingProjectedImages(const std::string& uid, const std::string& classId, ImgUploadList& images)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    images.clear();
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT * FROM proj_imgs WHERE [uid]=(%Q) AND [classid]=(%Q) AND [status]<>(%d);", uid.c_str(),
                       classId.c_str(), kImageUploaded));
        for (; !query.eof(); query.nextRow()) {
            auto image = std::make_shared<ImgUploadInfo>();
            image->uid = uid;
            image->classid = classId;
            image->file = query.getStringField(2);
            image->savepath = query.getStringField(3);
            image->status = query.getIntField(4, 0);
            images.push_back(image);
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::DeleteUploadedProjectedImages()
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM proj_imgs WHERE [status]=(%d)", kImageUploaded));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::AddRaceRandomRecord(const RaceRandomInfo& r)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("INSERT INTO upd_racerandom ([uid],[zytype],[classid],[schoolid],[kcid],[type],"
                                 "[create_time],[zyid]) VALUES ((%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
                                 r.uid.c_str(), r.zytype.c_str(), r.classid.c_str(), r.schoolid.c_str(), r.kcid.c_str(),
                                 r.type.c_str(), r.create_time.c_str(), r.zyid.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::LoadRaceRandomRecords(RaceRandomList& records)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    records.clear();
    try {
        CppSQLite3Query query = m_db->execQuery("SELECT * FROM [upd_racerandom];");
        for (; !query.eof(); query.nextRow()) {
            auto record = std::make_shared<RaceRandomInfo>();
            static std::string RaceRandomInfo::*const fields[] = {
                &RaceRandomInfo::uid,  &RaceRandomInfo::zytype, &RaceRandomInfo::classid,     &RaceRandomInfo::schoolid,
                &RaceRandomInfo::kcid, &RaceRandomInfo::type,   &RaceRandomInfo::create_time, &RaceRandomInfo::zyid,
            };
            ReadTextColumns(query, *record, fields);
            records.push_back(record);
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::DeleteRaceRandomRecord(const RaceRandomInfo& r)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM upd_racerandom WHERE [uid]=(%Q) AND [zytype]=(%Q) AND [classid]=(%Q) "
                                 "AND [zyid]=(%Q) AND [schoolid]=(%Q) AND [kcid]=(%Q) AND [type]=(%Q) AND "
                                 "[create_time]=(%Q);",
                                 r.uid.c_str(), r.zytype.c_str(), r.classid.c_str(), r.zyid.c_str(), r.schoolid.c_str(),
                                 r.kcid.c_str(), r.type.c_str(), r.create_time.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}
