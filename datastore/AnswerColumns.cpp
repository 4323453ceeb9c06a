/*
 * Maps answer fields to numbered statement parameters through one table of member pointers, whose
 * order must therefore match the columns.
 */
#include "datastore/AnswerColumns.h"

std::string AnswerInfo::*const kAnswerColumns[13] = {
    &AnswerInfo::uid,    &AnswerInfo::xtid,     &AnswerInfo::bjid,       &AnswerInfo::sxda,    &AnswerInfo::xtlx,
    &AnswerInfo::sksylx, &AnswerInfo::jieid,    &AnswerInfo::kcid,       &AnswerInfo::is_true, &AnswerInfo::date,
    &AnswerInfo::flag,   &AnswerInfo::realname, &AnswerInfo::start_time,
};

CppSQLite3Statement BindAnswer(CppSQLite3DB& db, const char* sql, const AnswerInfo& answer)
{
    CppSQLite3Statement statement = db.cachedStatement(sql);
    const int columns = static_cast<int>(kAnswerColumnCount);
    for (int i = 0; i < columns && i < statement.parameterCount(); ++i) {
        // Parameters count from 1: entry 1, xtid, goes to ?2. Numbers the statement skips are
        // passed over.
        if (statement.usesParameter(i + 1))
            statement.bind(i + 1, answer.*kAnswerColumns[i]);
    }
    return statement;
}
