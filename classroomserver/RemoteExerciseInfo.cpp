// The teacher's remote (and the students' apps) read the exercise in front and its answers.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"

void RequestRouter::OnActXtInfo(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActDtInfo(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActXtAnswers(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActXtGrpAnswers(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}
