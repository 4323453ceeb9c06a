/*
 * Carries a request from the server's callbacks to its handler through lookup tables that the
 * constructor fills once. Readiness and class membership are checked before a table is consulted,
 * and the matching entry's rate limit comes last, so a request turned away earlier does not use up
 * a limit. The route "interact" is itself a handler that makes a second lookup by action name,
 * with a separate limit for each action. The time of the last accepted request lives inside the
 * table entries, which are therefore updated in place.
 */
#include "classroomserver/RequestRouter.h"

#include "classroomserver/RouterReplies.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

#include <algorithm>

namespace {

const char kTooFrequent[] = "click over kill!";

uint32_t SystemTick()
{
    return GetTickCount();
}

} // namespace

// Only the pointer to each part's data is copied, not the bytes, so the result must not outlive
// the post.
PostedParts ToPostedParts(const PostPartList& parts)
{
    PostedParts posted;
    posted.reserve(parts.size());
    for (const auto& part : parts)
        posted.push_back({part->name, part->data, part->length, part->isText});
    return posted;
}

RequestRouter::RequestRouter(ServerHost& owner, Clock clock) : m_owner(owner), m_clock(std::move(clock))
{
    // Calling an empty std::function throws, so the default is set before Admit can use the clock.
    if (!m_clock)
        m_clock = &SystemTick;
    RegisterRoutes();
}

void RequestRouter::RegisterRoutes()
{
    // The remote's routes may wait for the UI thread (a day or a lesson loaded, an action taken); the
    // phones' wait only for a class's students while they load.
    const struct {
        const char* path;
        GetHandler handler;
        uint32_t limitMs;
        bool mayWait;
    } getRoutes[] = {
        {"myanswer", &RequestRouter::OnMyAnswer, 0, false},  {"qiangda", &RequestRouter::OnQiangda, 0, false},
        {"pulse", &RequestRouter::OnPulse, 0, false},        {"startset", &RequestRouter::OnStartSet, 500, true},
        {"getcourse", &RequestRouter::OnGetCourse, 0, true}, {"kcdetail", &RequestRouter::OnKcDetail, 0, true},
        {"pagectrl", &RequestRouter::OnPageCtrl, 0, true},   {"interact", &RequestRouter::OnInteract, 0, true},
        {"tchinfo", &RequestRouter::OnTchInfo, 0, true},
    };
    // Each entry gets its own unused limit; insert would keep the first row if a path were
    // repeated.
    for (const auto& row : getRoutes)
        m_getRoutes.insert({row.path, GetRoute{row.handler, RateLimit{row.limitMs}, row.mayWait}});

    m_postRoutes.insert({"wdtda", PostRoute{&RequestRouter::OnPostWdtda, RateLimit{}}});
    m_postRoutes.insert({"project", PostRoute{&RequestRouter::OnPostProject, RateLimit{}}});

    // These actions are reached through "interact", which may wait and has no limit itself, so
    // their handlers run where waiting is allowed and only the action's own limit counts.
    const struct {
        const char* name;
        GetHandler handler;
        uint32_t limitMs;
    } actions[] = {
        {"open", &RequestRouter::OnActOpen, 500},
        {"tabctrl", &RequestRouter::OnActTabCtrl, 0},
        {"close", &RequestRouter::OnActClose, 0},
        {"minimize", &RequestRouter::OnActMinimize, 0},
        {"racectrl", &RequestRouter::OnActRaceCtrl, 300},
        {"randomctrl", &RequestRouter::OnActRandomCtrl, 300},
        {"showchart", &RequestRouter::OnActShowChart, 300},
        {"showstat", &RequestRouter::OnActShowStat, 300},
        {"showdetail", &RequestRouter::OnActShowDetail, 300},
        {"getdate", &RequestRouter::OnActGetDate, 0},
        {"dtstate", &RequestRouter::OnActDtState, 0},
        {"ansstate", &RequestRouter::OnActAnsState, 300},
        {"tablist", &RequestRouter::OnActTabList, 0},
        {"xtinfo", &RequestRouter::OnActXtInfo, 0},
        {"dtinfo", &RequestRouter::OnActDtInfo, 0},
        {"navigate", &RequestRouter::OnActNavigate, 300},
        {"showhide", &RequestRouter::OnActShowHide, 300},
        {"a_wdtxsda", &RequestRouter::OnActWdtXsda, 300},
        {"b_wdtzqda", &RequestRouter::OnActWdtZqda, 300},
        {"c_wdtdajx", &RequestRouter::OnActWdtDajx, 300},
        {"d_wdtdanr", &RequestRouter::OnActWdtDanr, 0},
        {"e_wdtflag", &RequestRouter::OnActWdtFlag, 0},
        {"showimage", &RequestRouter::OnActShowImage, 200},
        {"chgimage", &RequestRouter::OnActChgImage, 300},
        {"zoomimage", &RequestRouter::OnActZoomImage, 200},
        {"reslist", &RequestRouter::OnActResList, 200},
        {"xtgroupcmd", &RequestRouter::OnActXtGroupCmd, 200},
        {"addxt2group", &RequestRouter::OnActAddXt2Group, 200},
        {"openxtgroup", &RequestRouter::OnActOpenXtGroup, 200},
        {"ret2xtgroup", &RequestRouter::OnActRet2XtGroup, 200},
        {"xtzoom", &RequestRouter::OnActXtZoom, 200},
        {"xtanswers", &RequestRouter::OnActXtAnswers, 200},
        {"xtgrpanswers", &RequestRouter::OnActXtGrpAnswers, 200},
    };
    for (const auto& row : actions)
        m_actions.push_back({row.name, row.handler, RateLimit{row.limitMs}});
    // OnInteract's binary search needs this order, so the rows above may be written in any order.
    std::stable_sort(m_actions.begin(), m_actions.end(),
                     [](const InteractActionEntry& a, const InteractActionEntry& b) { return a.name < b.name; });
}

// With a limit of 300 and a request accepted at tick 1000, one at 1200 is refused and one at 1300
// passes, because the refusal left `last` at 1000. Across the wrap, `last` 4294967200 and `now`
// 104 give a difference of 200, which is still refused.
bool RequestRouter::Admit(RateLimit& limit, std::string& reply)
{
    if (limit.limitMs == 0)
        return true;
    const uint32_t now = m_clock();
    // Unsigned arithmetic: the tick's wrap-around after 49 days is harmless.
    if (limit.used && now - limit.last < limit.limitMs) {
        WriteStatusJson(reply, "-1", kTooFrequent);
        return false;
    }
    // Without this flag, the initial `last` of 0 would count as an accepted request and refuse a
    // first one arriving while the clock is still below the limit.
    limit.used = true;
    limit.last = now;
    return true;
}

bool RequestRouter::MayWait(const std::string& path) const
{
    const auto route = m_getRoutes.find(path);
    return route != m_getRoutes.end() && route->second.mayWait;
}

bool RequestRouter::DispatchGet(const std::string& path, QueryMap& query, std::string& reply)
{
    // Stopping is tested first, so the owner is not asked about its window once the stop has
    // begun.
    if (m_stopping || !m_owner.IsLessonWindowReady())
        return false;
    if (!m_owner.IsGetForCurrentClass(query)) {
        WriteStatusJson(reply, "-1");
        return true;
    }
    const auto route = m_getRoutes.find(path);
    // Admit runs only for a known path. Its refusal is already in `reply`, so the result is true
    // either way and the text goes out as a normal answer.
    if (route != m_getRoutes.end() && Admit(route->second.limit, reply))
        route->second.handler(*this, query, reply);
    return true;
}

bool RequestRouter::DispatchPost(const std::string& key, PostPartList& parts, std::string& reply)
{
    if (m_stopping || !m_owner.IsLessonWindowReady())
        return false;
    // The guard gets a temporary converted list; the handler below gets the original parts.
    if (!m_owner.IsPostForCurrentClass(ToPostedParts(parts))) {
        WriteStatusJson(reply, "-1");
        return true;
    }
    const auto route = m_postRoutes.find(key);
    if (route != m_postRoutes.end() && Admit(route->second.limit, reply))
        route->second.handler(*this, parts, reply);
    return true;
}

void RequestRouter::OnInteract(RequestRouter& router, QueryMap& query, std::string& reply)
{
    // A missing "cmdname" is inserted as an empty name, which matches no action and ends in the
    // "-1" reply.
    const std::string& name = query["cmdname"];
    // Taken by reference because Admit writes to the entry; with a copy, each request would look
    // like the first.
    auto& actions = router.m_actions;
    const auto found = std::lower_bound(actions.begin(), actions.end(), name,
                                        [](const InteractActionEntry& a, const std::string& n) { return a.name < n; });
    // The search yields the first name not less than the one asked for, so "opem" lands on "open"
    // and must be rejected here.
    if (found == actions.end() || found->name != name) {
        WriteStatusJson(reply, "-1");
        return;
    }
    if (router.Admit(found->limit, reply))
        found->handler(router, query, reply);
}

bool HttpGetCallback(const std::string& path, QueryMap& query, std::string& reply, void* user)
{
    return user && static_cast<RequestRouter*>(user)->DispatchGet(path, query, reply);
}

bool HttpRouteMayWait(const std::string& path, void* user)
{
    return user && static_cast<RequestRouter*>(user)->MayWait(path);
}

bool HttpPostCallback(const std::string& key, PostPartList& parts, std::string& reply, void* user)
{
    return user && static_cast<RequestRouter*>(user)->DispatchPost(key, parts, reply);
}
