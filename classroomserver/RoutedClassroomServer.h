#pragma once

// The controller's classroom server: the server's thread over one block whose user is a request router
// over the server's host (the controller). The program runs it on the classroom port; tests that need no
// lock give a free one.

#include "classroomserver/HttpServer.h"
#include "classroomserver/ClassroomServer.h"

#include <windows.h>

#include <cstdint>
#include <memory>

class RequestRouter;
class ServerHost;
struct HttpServerThreadParam;

class RoutedClassroomServer : public ClassroomServer {
public:
    explicit RoutedClassroomServer(ServerHost& host, int32_t port = CHttpServer::kDefaultPort);
    ~RoutedClassroomServer() override;

    RoutedClassroomServer(const RoutedClassroomServer&) = delete;
    RoutedClassroomServer& operator=(const RoutedClassroomServer&) = delete;

    bool Start() override;
    bool Stop(DWORD ms) override;
    void WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res) override;

private:
    // The server stops within half of its wait; this is the rest for a loaded machine.
    static constexpr DWORD kLastStopMs = 2000;

    std::unique_ptr<RequestRouter> m_router;
    std::unique_ptr<HttpServerThreadParam> m_block;
};
