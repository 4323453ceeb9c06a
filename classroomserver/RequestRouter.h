#pragma once

// RequestRouter: the classroom server's dispatcher. It holds three tables (GET routes by path, POST
// routes by the multipart "cmd" key, and the actions of the GET route "interact" by name) and applies
// what every request passes before a handler runs: a lesson window whose dialog is up and the server
// enabled (else a GET is refused with 406 and a POST gets an empty reply), the class guard (else
// {"status":"-1"}), and the handler's rate limit (else {"status":"-1","msg":"click over kill!"}).
// Unregistered paths and keys get an empty reply, unregistered actions {"status":"-1"}.
//
// The router is the server's user pointer: HttpGetCallback and HttpPostCallback lead to it. The routes
// that may wait (MayWait: the remote's) run one at a time on the server's waiting thread, the others one
// at a time on its loop: the route tables do not change once built, and each route with a rate limit
// runs on one of the two threads only. The routes see the program only as the server's
// host (classroomserver/ServerHost.h): its state is read only through the view the UI thread publishes
// (classroomserver/ClassroomView.h), and the windows are changed only by posts and bounded calls onto
// the UI thread.

#include "classroomserver/PendingGroupChanges.h"
#include "classroomserver/PostDataItem.h"
#include "classroomserver/RequestUri.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ClassroomView;

class RequestRouter {
public:
    // The reply is empty when a handler starts; what it writes is the reply body.
    using GetHandler = void (*)(RequestRouter& router, QueryMap& query, std::string& reply);
    using PostHandler = void (*)(RequestRouter& router, PostPartList& parts, std::string& reply);
    // Milliseconds on a clock that wraps at 2^32; the system tick count unless a test gives its own.
    using Clock = std::function<uint32_t()>;

    explicit RequestRouter(ServerHost& owner, Clock clock = Clock());

    RequestRouter(const RequestRouter&) = delete;
    RequestRouter& operator=(const RequestRouter&) = delete;

    // False: refuse (406 for a GET). True: `reply` (possibly empty) goes out with 200.
    bool DispatchGet(const std::string& path, QueryMap& query, std::string& reply);
    // The result is not used by the server: a refused POST goes out with its empty reply.
    bool DispatchPost(const std::string& key, PostPartList& parts, std::string& reply);

    ServerHost& Owner() { return m_owner; }
    // The exercise-group changes posted to the lesson window that its published group does not show yet.
    PendingGroupChanges& GroupChanges() { return m_groupChanges; }

    // True for a GET route whose handler may wait for the UI thread, which the server then runs off its
    // loop, so that the phones' requests are answered meanwhile.
    bool MayWait(const std::string& path) const;

    // Set while the server is being stopped: requests are refused, and a handler's waits end early, so
    // that the owner's exit is not held up by a request and no handler outlives the owner.
    void SetStopping(bool stopping) { m_stopping = stopping; }
    bool IsStopping() const { return m_stopping; }

    // The route "interact": the action named by "cmdname".
    static void OnInteract(RequestRouter& router, QueryMap& query, std::string& reply);

    // Student routes.
    static void OnMyAnswer(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnQiangda(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnPulse(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnPostWdtda(RequestRouter& router, PostPartList& parts, std::string& reply);
    static void OnPostProject(RequestRouter& router, PostPartList& parts, std::string& reply);

    // Teacher routes.
    static void OnStartSet(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnGetCourse(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnKcDetail(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnTchInfo(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnPageCtrl(RequestRouter& router, QueryMap& query, std::string& reply);

    // How long a request may wait in all for the UI thread to load a day or a lesson: long enough for
    // the web service's reply, short enough that the classroom's phones are not left without answers.
    static constexpr DWORD kCourseDataWaitMs = 10000;
    // Brings the lesson window to `day` ("%d-%02d-%02d") and waits until its lessons are in; then, for a
    // non-empty `courseId`, to that lesson of the day and until its resources are in. False when the
    // wait ran out or the day has no such lesson (nothing is asked of the window for it).
    // The view that holds them is returned, null for false.
    static std::shared_ptr<const ClassroomView> EnsureCourseData(RequestRouter& router, const std::string& courseId,
                                                                 const std::string& day);
    // EnsureCourseData for a lesson, then a wait within the same time until the lesson window shows
    // that lesson's rows; the view that holds them (its `shown`), null when a wait ran out.
    static std::shared_ptr<const ClassroomView> ReadLessonRows(RequestRouter& router, const std::string& courseId,
                                                               const std::string& day);

    // How long a request that needs the class's students waits for them to be loaded: a class's first
    // answers may come while its students are still loading, and must not be refused as strangers'.
    static constexpr DWORD kStudentsWaitMs = 10000;
    // The view in which the class's students are in (loaded, or no load of them is to come), waiting at
    // most kStudentsWaitMs. With `uid`, a view that knows that student already ends the wait: only a
    // student not (yet) known waits, and an unknown one of a loaded class is answered at once.
    static std::shared_ptr<const ClassroomView> AwaitClassStudents(RequestRouter& router,
                                                                   const std::string& uid = std::string());

    // The remote's window and tab actions.
    static void OnActOpen(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActTabCtrl(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActClose(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActMinimize(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActNavigate(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActShowHide(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActTabList(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActGetDate(RequestRouter& router, QueryMap& query, std::string& reply);

    // The remote's activity actions.
    static void OnActRaceCtrl(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActRandomCtrl(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActShowStat(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActShowChart(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActShowDetail(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActWdtXsda(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActWdtZqda(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActWdtDajx(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActWdtDanr(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActWdtFlag(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActAnsState(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActDtState(RequestRouter& router, QueryMap& query, std::string& reply);

    // The remote's exercise information.
    static void OnActXtInfo(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActDtInfo(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActXtAnswers(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActXtGrpAnswers(RequestRouter& router, QueryMap& query, std::string& reply);

    // The remote's image, resource-list and exercise-group actions.
    static void OnActShowImage(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActChgImage(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActZoomImage(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActResList(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActXtGroupCmd(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActAddXt2Group(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActOpenXtGroup(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActRet2XtGroup(RequestRouter& router, QueryMap& query, std::string& reply);
    static void OnActXtZoom(RequestRouter& router, QueryMap& query, std::string& reply);

private:
    // A handler's rate limit: a request within `limitMs` of the last accepted one is refused and does
    // not move the clock. No limit when `limitMs` is 0.
    struct RateLimit {
        uint32_t limitMs = 0;
        uint32_t last = 0;
        bool used = false;
    };
    struct GetRoute {
        GetHandler handler;
        RateLimit limit;
        bool mayWait;
    };
    struct PostRoute {
        PostHandler handler;
        RateLimit limit;
    };
    struct InteractActionEntry {
        std::string name;
        GetHandler handler;
        RateLimit limit;
    };

    void RegisterRoutes();
    // True when the request may go on; otherwise the refusal is written.
    bool Admit(RateLimit& limit, std::string& reply);

    ServerHost& m_owner;
    Clock m_clock;
    PendingGroupChanges m_groupChanges;
    std::atomic<bool> m_stopping{false};
    std::map<std::string, GetRoute> m_getRoutes;
    std::map<std::string, PostRoute> m_postRoutes;
    // Sorted by name, bytewise.
    std::vector<InteractActionEntry> m_actions;
};

// The controller's view of a post: the same parts, the data still the server's.
PostedParts ToPostedParts(const PostPartList& parts);

// The callbacks the server thread is given, with the router as the user pointer; a null user refuses.
bool HttpGetCallback(const std::string& path, QueryMap& query, std::string& reply, void* user);
bool HttpPostCallback(const std::string& key, PostPartList& parts, std::string& reply, void* user);
bool HttpRouteMayWait(const std::string& path, void* user);
