// The teacher's remote steers the resource windows and the lesson window's course tabs.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"

void RequestRouter::OnActOpen(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActTabCtrl(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActClose(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActMinimize(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActNavigate(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActShowHide(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActTabList(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActGetDate(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}
