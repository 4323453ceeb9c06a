/*
 * Picks the message for a failed lesson start by kind of failure, quoting the service where it
 * gave words.
 */
#include "shell/RequestFailureText.h"

std::wstring QuotedServiceWords(const std::wstring& serviceText)
{
    return serviceText.empty() ? std::wstring() : L"（服务回复：" + serviceText + L"）";
}

std::wstring LessonStartFailureText(RequestFailure failure, const std::wstring& serviceText)
{
    switch (failure) {
    case RequestFailure::kUnreachable:
        return L"无法连接课程服务，未能开始上课。请检查网络连接，然后再选择班级。";
    case RequestFailure::kTokenRefused:
        return L"登录已失效，未能开始上课" + QuotedServiceWords(serviceText) + L"。请重新登录后再选择班级。";
    case RequestFailure::kNone:
    // Both share the general wording below; an empty service text simply leaves the brackets out.
    case RequestFailure::kRefused:
        break;
    }
    return L"课程服务未能开始上课" + QuotedServiceWords(serviceText) + L"。请稍后再选择班级。";
}
