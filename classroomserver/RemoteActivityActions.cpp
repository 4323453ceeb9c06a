// The teacher's remote starts and stops the overlay's activities and shows or hides its popups.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"

void RequestRouter::OnActRaceCtrl(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActRandomCtrl(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActShowStat(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActShowChart(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActShowDetail(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActWdtXsda(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActWdtZqda(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActWdtDajx(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActWdtDanr(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActWdtFlag(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActAnsState(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnActDtState(RequestRouter&, QueryMap&, std::string& reply)
{
    WriteStatusJson(reply, "-1");
}
