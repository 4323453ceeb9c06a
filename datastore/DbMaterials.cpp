// Materials (teaching files), exercises and their options.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"
#include "foundation/StringUtils.h"

bool CDbManager::SaveMaterials(const SCInfoList& materials)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    for (const auto& material : materials)
        SaveMaterial(*material);
    return true;
}

// A stored material is written again only when its update time changed.
bool CDbManager::SaveMaterial(const SCInfo& material)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        std::string storedUpdateTime;
        if (!FindUpdateTime("material", material.id, storedUpdateTime))
            InsertMaterial(material);
        else if (storedUpdateTime != material.update_time)
            UpdateMaterial(material);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::FindUpdateTime(const char* table, const std::string& id, std::string& updateTime)
{
    CppSQLite3Buffer sql;
    CppSQLite3Query query =
        m_db->execQuery(sql.format("SELECT [update_time] FROM %w WHERE [id]=(%Q) LIMIT 1;", table, id.c_str()));
    if (query.eof())
        return false;
    updateTime = query.getStringField(0);
    return true;
}

void CDbManager::InsertMaterial(const SCInfo& m)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format(
        "INSERT INTO material ([id],[title],[serverpath],[savepath],[savename],[filetype],[filesize],[xkid],[njid],"
        "[bbid],[sxcid],[dyid],[jieid],[update_time]) VALUES((%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),"
        "(%Q),(%Q),(%Q),(%Q));",
        m.id.c_str(), m.title.c_str(), m.serverpath.c_str(), m.savepath.c_str(), m.savename.c_str(), m.filetype.c_str(),
        m.filesize.c_str(), m.xkid.c_str(), m.njid.c_str(), m.bbid.c_str(), m.sxcid.c_str(), m.dyid.c_str(),
        m.jieid.c_str(), m.update_time.c_str()));
}

void CDbManager::UpdateMaterial(const SCInfo& m)
{
    CppSQLite3Buffer sql;
    m_db->execDML(
        sql.format("UPDATE material SET [title]=(%Q),[serverpath]=(%Q),[savepath]=(%Q),[savename]=(%Q),[filetype]=(%Q),"
                   "[filesize]=(%Q),[xkid]=(%Q),[njid]=(%Q),[bbid]=(%Q),[sxcid]=(%Q),[dyid]=(%Q),[jieid]=(%Q),"
                   "[update_time]=(%Q) WHERE [id]=(%Q);",
                   m.title.c_str(), m.serverpath.c_str(), m.savepath.c_str(), m.savename.c_str(), m.filetype.c_str(),
                   m.filesize.c_str(), m.xkid.c_str(), m.njid.c_str(), m.bbid.c_str(), m.sxcid.c_str(), m.dyid.c_str(),
                   m.jieid.c_str(), m.update_time.c_str(), m.id.c_str()));
}

bool CDbManager::LoadMaterial(const std::string& materialId, SCInfo& material)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM material WHERE [id]=(%Q) LIMIT 1;", materialId.c_str()));
        if (query.eof())
            return false;
        static std::string SCInfo::*const fields[] = {
            &SCInfo::id,       &SCInfo::title,    &SCInfo::serverpath, &SCInfo::savepath,    &SCInfo::savename,
            &SCInfo::filetype, &SCInfo::filesize, &SCInfo::xkid,       &SCInfo::njid,        &SCInfo::bbid,
            &SCInfo::sxcid,    &SCInfo::dyid,     &SCInfo::jieid,      &SCInfo::update_time,
        };
        ReadTextColumns(query, material, fields);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::SaveExercises(const XTInfoList& exercises)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    for (const auto& exercise : exercises)
        SaveExercise(*exercise);
    return true;
}

// A stored exercise, options included, is written again only when its update time changed.
bool CDbManager::SaveExercise(const XTInfo& exercise)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        std::string storedUpdateTime;
        if (!FindUpdateTime("exercise", exercise.id, storedUpdateTime))
            InsertExercise(exercise);
        else if (storedUpdateTime != exercise.update_time)
            UpdateExercise(exercise);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

void CDbManager::InsertExercise(const XTInfo& x)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format(
        "INSERT INTO exercise ([id],[tg],[tx],[da],[dajx],[njid],[bbid],[sxcid],[dyid],[jieid],[uid],[dastr],"
        "[answer_num],[update_time],[title])VALUES((%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),"
        "(%Q),(%Q),(%Q));",
        x.id.c_str(), x.tg.c_str(), x.tx.c_str(), x.da.c_str(), x.dajx.c_str(), x.njid.c_str(), x.bbid.c_str(),
        x.sxcid.c_str(), x.dyid.c_str(), x.jieid.c_str(), x.uid.c_str(), x.dastr.c_str(), x.answer_num.c_str(),
        x.update_time.c_str(), x.title.c_str()));
    ReplaceExerciseOptions(x);
}

void CDbManager::UpdateExercise(const XTInfo& x)
{
    CppSQLite3Buffer sql;
    m_db->execDML(
        sql.format("UPDATE exercise SET [tg]=(%Q),[tx]=(%Q),[da]=(%Q),[dajx]=(%Q),[njid]=(%Q),[bbid]=(%Q),[sxcid]=(%Q),"
                   "[dyid]=(%Q),[jieid]=(%Q),[uid]=(%Q),[dastr]=(%Q),[answer_num]=(%Q),[update_time]=(%Q),[title]=(%Q) "
                   "WHERE [id]=(%Q);",
                   x.tg.c_str(), x.tx.c_str(), x.da.c_str(), x.dajx.c_str(), x.njid.c_str(), x.bbid.c_str(),
                   x.sxcid.c_str(), x.dyid.c_str(), x.jieid.c_str(), x.uid.c_str(), x.dastr.c_str(),
                   x.answer_num.c_str(), x.update_time.c_str(), x.title.c_str(), x.id.c_str()));
    ReplaceExerciseOptions(x);
}

void CDbManager::ReplaceExerciseOptions(const XTInfo& exercise)
{
    CppSQLite3Buffer sql;
    if (m_db->execScalar(sql.format("SELECT COUNT(*) FROM exercise_option WHERE [xtid]=(%Q);", exercise.id.c_str())) >=
        1)
        m_db->execDML(sql.format("DELETE FROM exercise_option WHERE [xtid]=(%Q);", exercise.id.c_str()));
    for (const auto& option : exercise.options)
        InsertExerciseOption(*option, exercise.id);
}

void CDbManager::InsertExerciseOption(const XTOption& option, const std::string& exerciseId)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format(
        "INSERT INTO exercise_option ([id],[xtid],[xx],[xxtpdz],[description],[sort])VALUES((%Q),(%Q),(%Q),(%Q),"
        "(%Q),(%Q));",
        option.id.c_str(), exerciseId.c_str(), option.xx.c_str(), option.xxtpdz.c_str(), option.description.c_str(),
        option.sort.c_str()));
}

bool CDbManager::LoadExercise(const std::string& exerciseId, XTInfo& exercise)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        {
            CppSQLite3Query query =
                m_db->execQuery(sql.format("SELECT * FROM exercise WHERE [id]=(%Q) LIMIT 1;", exerciseId.c_str()));
            if (query.eof())
                return false;
            static const struct {
                const char* column;
                std::string XTInfo::*field;
            } columns[] = {
                {"id", &XTInfo::id},
                {"tg", &XTInfo::tg},
                {"tx", &XTInfo::tx},
                {"da", &XTInfo::da},
                {"dajx", &XTInfo::dajx},
                {"njid", &XTInfo::njid},
                {"bbid", &XTInfo::bbid},
                {"sxcid", &XTInfo::sxcid},
                {"dyid", &XTInfo::dyid},
                {"jieid", &XTInfo::jieid},
                {"uid", &XTInfo::uid},
                {"dastr", &XTInfo::dastr},
                {"answer_num", &XTInfo::answer_num},
                {"update_time", &XTInfo::update_time},
                {"title", &XTInfo::title},
            };
            for (const auto& column : columns)
                exercise.*column.field = query.getStringField(column.column);
        }
        LoadExerciseOptions(exercise);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

void CDbManager::LoadExerciseOptions(XTInfo& exercise)
{
    CppSQLite3Buffer sql;
    CppSQLite3Query query =
        m_db->execQuery(sql.format("SELECT * FROM exercise_option WHERE [xtid]=(%Q);", exercise.id.c_str()));
    for (; !query.eof(); query.nextRow()) {
        auto option = std::make_shared<XTOption>();
        static std::string XTOption::*const fields[] = {
            &XTOption::id, &XTOption::xtid, &XTOption::xx, &XTOption::xxtpdz, &XTOption::description, &XTOption::sort,
        };
        ReadTextColumns(query, *option, fields);
        exercise.options.push_back(option);
    }
}

std::string CDbManager::GetOptionTextsByIds(const std::string& optionIds, const std::string& exerciseId)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return std::string();
    std::vector<std::string> ids;
    Utils::Split(optionIds, ',', ids);
    std::string texts;
    CppSQLite3Buffer sql;
    for (const std::string& id : ids) {
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT xx FROM exercise_option WHERE [xtid]=(%Q) AND [id]=(%Q);", exerciseId.c_str(), id.c_str()));
        if (!query.eof())
            texts += query.getStringField(0);
    }
    return texts;
}
