// Users, their schools and classes, and the accounts the sign-in dialog remembers.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"
#include "datastore/DbSavepoint.h"

namespace {

// Changes only the bytes A to Z, so the bytes of a multi-byte UTF-8 character pass through
// unchanged. SQLite's built-in LOWER folds the same range.
std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

// Fills the text fields of the user's own row and leaves the schools alone; LoadUser adds those.
// When no row matches, `user` is not touched.
bool CDbManager::FindUser(UserInfo& user, const std::string& account)
{
    return RunOperation(false, [&] {
        // An empty account would match every user stored without a telephone number.
        if (account.empty())
            return false;
        CppSQLite3Buffer sql;
        // The account may be a name, compared without regard to ASCII case, or a telephone number,
        // which must match exactly.
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT * FROM user WHERE LOWER([username])=LOWER(%Q) OR [telephone]=(%Q) LIMIT 1;",
                       account.c_str(), account.c_str()));
        if (query.eof())
            return false;
        // The list carries no column names, so its order has to follow the columns that SELECT *
        // yields. A column added or moved in the table needs the same change here.
        static std::string UserInfo::*const fields[] = {
            &UserInfo::uid,         &UserInfo::username, &UserInfo::realname,  &UserInfo::identitytype,
            &UserInfo::sex,         &UserInfo::email,    &UserInfo::telephone, &UserInfo::create_time,
            &UserInfo::update_time, &UserInfo::face,     &UserInfo::face_md5,  &UserInfo::verification,
        };
        ReadTextColumns(query, user, fields);
        return true;
    });
}

// The lock is held across both steps, so another thread that takes it cannot change the user
// between reading the row and reading the schools. The schools are looked up by the uid just read,
// not by the account typed in.
bool CDbManager::LoadUser(UserInfo& user, const std::string& account)
{
    Utils::ScopedLock guard(m_lock);
    if (!FindUser(user, account))
        return false;
    return LoadSchools(user.uid, user.schools);
}

// Goes from the sign-in record to the profile: the username of the row marked is_curuser is handed
// to LoadUser as the account. The result is false when no row is marked, and also when the marked
// name has no row in the user table.
bool CDbManager::LoadCurrentUser(UserInfo& user)
{
    return RunOperation(false, [&] {
        std::string username;
        CppSQLite3Query query = m_db->execQuery("SELECT username FROM login_log WHERE [is_curuser]=1  LIMIT 1;");
        if (query.eof())
            return false;
        username = query.getStringField(0);
        return LoadUser(user, username);
    });
}

// A user without schools gives an empty list and true, so callers tell "none stored" from a
// failure by the result and not by the list.
bool CDbManager::LoadSchools(const std::string& userId, SchoolList& schools)
{
    return RunOperation(false, [&] {
        schools.clear();
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM user_school WHERE [uid]=(%Q) ORDER BY [id];", userId.c_str()));
        for (; !query.eof(); query.nextRow()) {
            // A fresh object for each row: the list keeps shared pointers, and reusing one object
            // would make all entries show the last school.
            auto school = std::make_shared<SchoolInfo>();
            static std::string SchoolInfo::*const fields[] = {
                &SchoolInfo::id,   &SchoolInfo::uid,  &SchoolInfo::xxmc, &SchoolInfo::xxxz,
                &SchoolInfo::gzxz, &SchoolInfo::czxz, &SchoolInfo::area,
            };
            ReadTextColumns(query, *school, fields);
            // The classes are looked up by the school's id together with the user's, since two
            // users of this computer may belong to the same school. A school without class rows is
            // still listed.
            LoadSchoolClasses(school->id, userId, school->classes);
            schools.push_back(school);
        }
        return true;
    });
}

// The list is emptied before the operation starts, so classes from an earlier call do not remain
// in it whatever the outcome.
bool CDbManager::LoadSchoolClasses(const std::string& schoolId, const std::string& userId, ClassList& classes)
{
    classes.clear();
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT * FROM user_class WHERE [schoolid]=(%Q) AND [uid]=(%Q);", schoolId.c_str(), userId.c_str()));
        for (; !query.eof(); query.nextRow()) {
            auto cls = std::make_shared<ClassInfo>();
            // The same order as the column list in InsertClass; the two have to be changed
            // together.
            static std::string ClassInfo::*const fields[] = {
                &ClassInfo::classname, &ClassInfo::njmc, &ClassInfo::bjid,         &ClassInfo::uid,
                &ClassInfo::type,      &ClassInfo::bjbm, &ClassInfo::identitytype, &ClassInfo::schoolid,
                &ClassInfo::gradeid,   &ClassInfo::xd,   &ClassInfo::duty,         &ClassInfo::xdtitle,
            };
            ReadTextColumns(query, *cls, fields);
            classes.push_back(cls);
        }
        return true;
    });
}

// The user's own rows are found by uid and by account name, never by an empty key or a shared
// telephone number, so that another teacher's profile, schools and classes on this computer stay.
// The whole save is one unit: a failure leaves the profile stored before.
bool CDbManager::SaveUser(const UserInfo& user)
{
    return RunOperation(false, [&] {
        // Covers the deletes and inserts that follow, including those made through WriteSchools,
        // until Commit is reached.
        DbSavepoint savepoint(*m_db, "save_user");
        CppSQLite3Buffer sql;
        // With an empty uid the second statement would also match every row stored without one, so
        // only the name is used then.
        if (user.uid.empty()) {
            m_db->execDML(sql.format("DELETE FROM user WHERE LOWER([username])=LOWER(%Q);", user.username.c_str()));
        } else {
            m_db->execDML(sql.format("DELETE FROM user WHERE [uid]=(%Q) OR LOWER([username])=LOWER(%Q);",
                                     user.uid.c_str(), user.username.c_str()));
        }
        m_db->execDML(
            sql.format("INSERT INTO user ([uid],[username],[realname],[identitytype],[sex],[email],[telephone],"
                       "[create_time],[update_time],[face],[face_md5],[verification]) VALUES ((%Q),(%Q),(%Q),(%Q),(%Q),"
                       "(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
                       user.uid.c_str(), user.username.c_str(), user.realname.c_str(), user.identitytype.c_str(),
                       user.sex.c_str(), user.email.c_str(), user.telephone.c_str(), user.create_time.c_str(),
                       user.update_time.c_str(), user.face.c_str(), user.face_md5.c_str(), user.verification.c_str()));
        // The result tells whether schools came with the profile, not whether the profile was
        // stored: a user without schools is committed and still gives false. The school rows
        // stored earlier are left as they are in that case.
        const bool hasSchools = !user.schools.empty();
        if (hasSchools)
            WriteSchools(user.uid, user.schools);
        savepoint.Commit();
        return hasSchools;
    });
}

// The list is taken to belong to one user, the one named by its first school. All of it is written
// under that id, and that user's older school rows are replaced.
bool CDbManager::SaveSchools(const SchoolList& schools)
{
    return RunOperation(false, [&] {
        if (schools.empty())
            return false;
        // Opened only after the empty check, because front() below needs at least one school.
        DbSavepoint savepoint(*m_db, "save_schools");
        WriteSchools(schools.front()->uid, schools);
        savepoint.Commit();
        return true;
    });
}

// Replaces the schools of one user; each school row is written with that user's id, which is how
// LoadSchools finds them again.
void CDbManager::WriteSchools(const std::string& userId, const SchoolList& schools)
{
    CppSQLite3Buffer sql;
    // Removes the old rows before any insert, so schools the user has left disappear. Both callers
    // open a savepoint first and pass a list that is not empty; with an empty one this would only
    // delete.
    m_db->execDML(sql.format("DELETE FROM user_school WHERE [uid]=(%Q);", userId.c_str()));
    for (const auto& school : schools)
        InsertSchool(*school, userId);
}

void CDbManager::InsertSchool(const SchoolInfo& school, const std::string& userId)
{
    CppSQLite3Buffer sql;
    // The uid column takes the `userId` argument and not school.uid, so a school record with a
    // blank or different uid is still found under the right user.
    m_db->execDML(sql.format("INSERT INTO user_school ([id],[uid],[xxmc],[xxxz],[gzxz],[czxz],[area]) "
                             "VALUES((%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
                             school.id.c_str(), userId.c_str(), school.xxmc.c_str(), school.xxxz.c_str(),
                             school.gzxz.c_str(), school.czxz.c_str(), school.area.c_str()));
    WriteSchoolClasses(userId, school.id, school.classes);
}

// The first class decides the user and the school for the whole list, so classes of several
// schools need one call for each school.
bool CDbManager::SaveSchoolClasses(const ClassList& classes)
{
    return RunOperation(false, [&] {
        if (classes.empty())
            return false;
        return WriteSchoolClasses(classes.front()->uid, classes.front()->schoolid, classes);
    });
}

bool CDbManager::WriteSchoolClasses(const std::string& userId, const std::string& schoolId, const ClassList& classes)
{
    // Returning before the DELETE means an empty list leaves the stored classes in place instead
    // of clearing them.
    if (classes.empty())
        return false;
    try {
        CppSQLite3Buffer sql;
        // Limited to one user and one school, so the same user's classes at other schools and
        // other users' classes at this school stay.
        m_db->execDML(sql.format("DELETE FROM user_class WHERE [uid]=(%Q) AND [schoolid]=(%Q);", userId.c_str(),
                                 schoolId.c_str()));
        for (const auto& cls : classes)
            InsertClass(*cls, userId, schoolId);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

// Class rows carry the user and school they were saved under, which is how LoadSchoolClasses finds them.
void CDbManager::InsertClass(const ClassInfo& cls, const std::string& userId, const std::string& schoolId)
{
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format(
        "INSERT INTO user_class ([classname],[njmc],[bjid],[uid],[type],[bjbm],[identitytype],[schoolid],"
        "[gradeid],[xd],[duty],[xdtitle]) VALUES((%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
        cls.classname.c_str(), cls.njmc.c_str(), cls.bjid.c_str(), userId.c_str(), cls.type.c_str(), cls.bjbm.c_str(),
        cls.identitytype.c_str(), schoolId.c_str(), cls.gradeid.c_str(), cls.xd.c_str(), cls.duty.c_str(),
        cls.xdtitle.c_str()));
}

bool CDbManager::LoadLoginLogs(LoginLogList& logs)
{
    return RunOperation(false, [&] {
        logs.clear();
        // Sorting by the lower-cased name puts "Bob" after "anna"; a plain sort would place
        // capitals first.
        CppSQLite3Query query = m_db->execQuery("SELECT * FROM login_log ORDER BY LOWER([username])");
        for (; !query.eof(); query.nextRow()) {
            auto log = std::make_shared<Login_Log>();
            static std::string Login_Log::*const fields[] = {
                &Login_Log::email,
                &Login_Log::username,
                &Login_Log::realname,
                &Login_Log::password,
            };
            ReadTextColumns(query, *log, fields);
            // The four texts above fill columns 0 to 3 and the flags follow as 4 to 6. A new text
            // column before them would shift these numbers. NULL reads as false.
            log->is_record = query.getIntField(4, 0) != 0;
            log->is_autologin = query.getIntField(5, 0) != 0;
            log->is_curuser = query.getIntField(6, 0) != 0;
            logs.push_back(log);
        }
        return true;
    });
}

// Adds or updates the listed accounts one at a time. Accounts missing from the list keep their
// rows, so removing one from the list does not make the program forget it.
bool CDbManager::SaveLoginLogs(const LoginLogList& logs)
{
    return RunOperation(false, [&] {
        for (const auto& log : logs)
            SaveLoginLog(*log);
        return true;
    });
}

// One row per account name, whatever its case: "Anna" and "anna" share a row, which keeps the
// spelling it was first stored with.
void CDbManager::SaveLoginLog(const Login_Log& log)
{
    const std::string lowerName = AsciiLower(log.username);
    // The password is kept only while is_record is set. Saving an account with the flag off
    // overwrites a password stored earlier with an empty text.
    const std::string password = log.is_record ? log.password : std::string();
    CppSQLite3Buffer sql;
    const int count = m_db->execScalar(
        sql.format("SELECT COUNT(*) FROM login_log WHERE LOWER([username])=LOWER(%Q)", lowerName.c_str()));
    if (count == 0) {
        m_db->execDML(sql.format("INSERT INTO login_log ([email],[username],[realname],[password],[is_record],"
                                 "[is_autologin],[is_curuser]) VALUES((%Q),(%Q),(%Q),(%Q),(%d),(%d),(%d));",
                                 log.email.c_str(), log.username.c_str(), log.realname.c_str(), password.c_str(),
                                 log.is_record ? 1 : 0, log.is_autologin ? 1 : 0, log.is_curuser ? 1 : 0));
    } else {
        // Only the password and the flags change; email and realname stay as first inserted. Other
        // rows keep their is_curuser, so when the current user changes, the previous one has to be
        // saved with the flag cleared for LoadCurrentUser to find the new one.
        m_db->execDML(sql.format("UPDATE login_log SET [password]=(%Q),[is_record]=(%d),[is_autologin]=(%d),"
                                 "[is_curuser]=(%d) WHERE LOWER([username])=LOWER(%Q);",
                                 password.c_str(), log.is_record ? 1 : 0, log.is_autologin ? 1 : 0,
                                 log.is_curuser ? 1 : 0, lowerName.c_str()));
    }
}
