// The teacher's remote drives the projected photos, the resource list and the exercise group.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"

void RequestRouter::OnActShowImage(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActChgImage(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActZoomImage(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActResList(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActXtGroupCmd(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActAddXt2Group(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActOpenXtGroup(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActRet2XtGroup(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActXtZoom(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}
