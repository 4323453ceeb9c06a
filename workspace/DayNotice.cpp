/*
 * Turns the outcome of a request into the words and the button that the blank page, the caption
 * and the notice band show. The functions keep no state: each picks its text by the RequestFailure
 * and hands back a finished value. A button's text and its command are set together, and the
 * caller supplies the command ids. A refused token leads to signing in again, since asking once
 * more with it would not help; the other failures of the blank page and the resources band offer a
 * retry.
 */
#include "workspace/DayNotice.h"

#include "shell/RequestFailureText.h"

namespace {

const wchar_t kRetry[] = L"重试";
const wchar_t kSignIn[] = L"重新登录";

} // namespace

CBlankDlg::Notice BlankNoticeFor(RequestFailure failure, const std::wstring& serviceText, UINT retryCommand,
                                 UINT signInCommand)
{
    CBlankDlg::Notice notice;
    switch (failure) {
    case RequestFailure::kNone:
        break;
    case RequestFailure::kUnreachable:
        notice.title = L"无法连接课程服务，未能取得当天的课程";
        notice.hint = L"这不表示当天没有课程。请检查网络连接，然后点击“重试”。";
        notice.action = kRetry;
        notice.command = retryCommand;
        break;
    case RequestFailure::kTokenRefused:
        notice.title = L"登录已失效，未能取得当天的课程";
        // The service's words go in brackets only when there are some, so an empty reply leaves no
        // empty pair of brackets.
        notice.hint =
            serviceText.empty() ? L"课程服务不再接受本次登录。" : L"课程服务不再接受本次登录（" + serviceText + L"）。";
        notice.action = kSignIn;
        notice.command = signInCommand;
        break;
    case RequestFailure::kRefused:
        notice.title = L"课程服务未能给出当天的课程";
        // The prefix for the service's reply drops out when there is none; the second sentence
        // stays either way, so the hint is not blank.
        notice.hint = (serviceText.empty() ? std::wstring() : L"服务回复：" + serviceText + L"。") +
            L"这不表示当天没有课程，请稍后点击“重试”。";
        notice.action = kRetry;
        notice.command = retryCommand;
        break;
    }
    return notice;
}

std::wstring StoredDayNote(RequestFailure failure)
{
    switch (failure) {
    case RequestFailure::kUnreachable:
        return L"（无法连接课程服务，显示的是本机保存的课程）";
    case RequestFailure::kTokenRefused:
        return L"（登录已失效，显示的是本机保存的课程，请重新登录）";
    case RequestFailure::kRefused:
        return L"（课程服务未能更新，显示的是本机保存的课程）";
    case RequestFailure::kNone:
        break;
    }
    return std::wstring();
}

CNoticeBar::Notice StoredDayBarNotice(RequestFailure failure, UINT signInCommand)
{
    CNoticeBar::Notice notice;
    // The caption tells the other failures; only this one asks the teacher to act before the cards are
    // the service's again.
    if (failure != RequestFailure::kTokenRefused)
        return notice;
    notice.text = L"登录已失效，显示的是本机保存的课程。请重新登录后查看最新的课程。";
    notice.action = kSignIn;
    notice.command = signInCommand;
    return notice;
}

CNoticeBar::Notice ResourcesBarNotice(RequestFailure failure, const std::wstring& serviceText, bool stored,
                                      UINT retryCommand, UINT signInCommand)
{
    CNoticeBar::Notice notice;
    // This clause stands in the middle of each message, right after the reason, hence its leading
    // comma and missing full stop.
    const std::wstring shown = stored ? L"，显示的是本机保存的资源" : L"，本课的资源未能显示";
    switch (failure) {
    case RequestFailure::kNone:
        return notice;
    case RequestFailure::kUnreachable:
        notice.text = L"无法连接课程服务" + shown + L"。请检查网络连接，然后点击“重试”。";
        break;
    case RequestFailure::kTokenRefused:
        notice.text = L"登录已失效" + shown + QuotedServiceWords(serviceText) + L"。请重新登录。";
        notice.action = kSignIn;
        notice.command = signInCommand;
        // Returns here because the lines after the switch set the retry button and would replace
        // the sign-in one.
        return notice;
    case RequestFailure::kRefused:
        notice.text = L"课程服务未能给出本课的资源" + shown + QuotedServiceWords(serviceText) + L"。请稍后点击“重试”。";
        break;
    }
    notice.action = kRetry;
    notice.command = retryCommand;
    return notice;
}
