// The controller's classroom services: the classroom server's start and stop, what the server's
// handlers need of the teacher's state (request guards, the written-answer and photo posts, paging and
// tab control), and the three answer-device sources, whose events arrive on their own threads and
// reach the current resource window's overlay as messages.

#include "shell/MainWnd.h"

#include "datastore/CachePictures.h"
#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "datastore/SafeFileName.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/ThreadBase.h"
#include "shell/AppMessages.h"
#include "foundation/DeploymentSettings.h"
#include "webclient/ImgUploadThread.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The card base station's service and the USB receiver end within this after their stop.
const DWORD kDeviceStopMs = 1500;

// The base station's event record: card number at bytes 20 to 23 (little-endian), key code at byte 32.
const size_t kRecordCardOffset = 20;
const size_t kRecordKeyOffset = 32;
const int kKeyPress = 0;
// The middleware's answer data.
const int kQxAnswerEvent = 2;
// The race buzz-in key.
const char kBuzzInKey[] = "0";

void CardServiceCallback(int status, const void* record, void* user)
{
    const HWND window = static_cast<HWND>(user);
    if (status != kKeyPress || !record || !IsWindow(window))
        return;
    // The record is the library's and changes with its next event: the message carries copies.
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    uint32_t card = 0;
    std::memcpy(&card, bytes + kRecordCardOffset, sizeof(card));
    PostMessageW(window, UWM_CARD_TCP_EVENT, card, bytes[kRecordKeyOffset]);
}

void UsbCardCallback(unsigned card, int key, void* user)
{
    const HWND window = static_cast<HWND>(user);
    if (IsWindow(window))
        PostMessageW(window, UWM_CARD_USBHID_KEY, card, key);
}

void QxDataCallback(int type, const char* json, void* user)
{
    std::unique_ptr<std::string> text;
    if (json)
        text = std::make_unique<std::string>(json);
    Utils::PostOwned(static_cast<HWND>(user), UWM_CARD_QXUSB_DATA, static_cast<WPARAM>(type), std::move(text));
}

std::string FindPartText(const std::string& name, const PostedParts& parts)
{
    for (const PostedPart& part : parts) {
        if (part.name == name)
            return part.isText && part.data ? std::string(part.data, part.length) : std::string();
    }
    return std::string();
}

// A name a phone sent, usable as it stands as one file in the target folder: no folder step, drive,
// device, separator or list separator of our own texts (";" in sxda, "|" in img_files).
bool IsPlainFileName(const std::wstring& name)
{
    return !name.empty() && MakeSafeFileName(name) == name && name.find(L';') == std::wstring::npos;
}

bool SavePart(const PostedPart& part, const std::wstring& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = part.length <= MAXDWORD &&
        WriteFile(file, part.data, static_cast<DWORD>(part.length), &written, nullptr) && written == part.length;
    CloseHandle(file);
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}

std::wstring LowerExtension(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    std::wstring ext = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
    for (wchar_t& c : ext)
        c = towlower(c);
    return ext;
}

} // namespace

void CMainWnd::RegisterServicesMessages()
{
    const MsgHandlerEntry entries[] = {
        {UWM_CARD_TCP_EVENT, &CMainWnd::OnTcpCardEvent}, {UWM_CARD_USBHID_KEY, &CMainWnd::OnUsbCardEvent},
        {UWM_CARD_QXUSB_DATA, &CMainWnd::OnQxCardEvent}, {UWM_HTTP_PORT_BUSY, &CMainWnd::OnHttpPortBusy},
        {UWM_STORE_NOTICE, &CMainWnd::OnStoreNotice},
    };
    m_messages.insert(m_messages.end(), std::begin(entries), std::end(entries));
}

void CMainWnd::RouteStoreNotices()
{
    const HWND window = GetHwnd();
    m_otherNoticeHandler = CDbManager::SetNoticeHandler([window](const std::wstring& text) {
        if (!Utils::PostOwned(window, UWM_STORE_NOTICE, 0, std::make_unique<std::wstring>(text)))
            MessageBoxW(nullptr, text.c_str(), CDbManager::kNoticeCaption, MB_OK | MB_ICONWARNING);
    });
}

void CMainWnd::OnStoreNotice(WPARAM, LPARAM lParam)
{
    const std::unique_ptr<std::wstring> text = Utils::TakeOwned<std::wstring>(lParam);
    if (text && Store().IsNoticeCurrent(*text))
        ShowNoticeBox(nullptr, *text, CDbManager::kNoticeCaption, MB_OK | MB_ICONWARNING);
}

void CMainWnd::StartHttpServer()
{
    if (m_server)
        m_server->Start();
    m_serverRunning = 1;
    PublishClassroomView();
}

void CMainWnd::OnHttpPortBusy(WPARAM wParam, LPARAM)
{
    const std::wstring port = std::to_wstring(static_cast<unsigned>(wParam));
    ShowNoticeBox(GetHwnd(),
                  L"课堂互动服务无法使用端口 " + port +
                      L"：它已被本机的其他程序占用，学生的手机和遥控暂时连不上本机。\n请关闭占用该端口的程序；"
                      L"端口空出后课堂互动服务会自动启动。",
                  L"Olvix提示！", MB_OK | MB_ICONWARNING);
}

void CMainWnd::StopHttpServer()
{
    m_serverRunning = 0;
    PublishClassroomView();
    if (m_server)
        m_server->Stop(kServerStopMs);
}

bool CMainWnd::IsGetForCurrentClass(const QueryMap& query)
{
    const std::shared_ptr<const ClassroomView> view = ReadClassroomView();
    const auto uid = query.find("uid");
    const auto classId = query.find("classid");
    if ((classId != query.end() ? classId->second : std::string()) == view->classId)
        return true;
    return (uid != query.end() ? uid->second : std::string()) == view->teacherUid;
}

bool CMainWnd::IsPostForCurrentClass(const PostedParts& parts)
{
    for (const PostedPart& part : parts) {
        if (part.name == "xsbjid")
            return FindPartText("xsbjid", parts) == ReadClassroomView()->classId;
    }
    return false;
}

bool CMainWnd::OnWrittenAnswerPost(const PostedParts& parts, AnswerInfo& answer)
{
    const std::shared_ptr<const ClassroomView> view = ReadClassroomView();
    answer.kcid = FindPartText("kcid", parts);
    // The section of the answer's own lesson: the lesson window may show another lesson or day while
    // the exercise runs in the lesson's tab.
    const std::shared_ptr<const CourseInfo> lesson = view->FindLesson(answer.kcid);
    const std::string& jieid = lesson ? lesson->jieid : view->jieid;
    if (jieid.empty())
        return false;
    answer.xtlx = "wendt";
    answer.submitted = "1";
    answer.jieid = jieid;
    answer.flag = "0";
    answer.xtid = FindPartText("xtid", parts);
    answer.sksylx = FindPartText("sksylx", parts);
    answer.date = Utils::ToEpochSecondsString(Utils::Now());
    answer.uid = FindPartText("uid", parts);
    if (answer.uid.empty())
        return false;
    answer.bjid = FindPartText("xsbjid", parts);
    if (answer.bjid.empty() || answer.bjid != view->classId)
        return false;
    const std::wstring folder = view->userCache ? view->userCache->GetAnswerPictureFolder(answer) : std::wstring();
    answer.sxda.clear();
    for (const PostedPart& part : parts) {
        if (part.isText || folder.empty())
            continue;
        const std::wstring name = Utils::Utf8ToWide(part.name);
        if (!IsPlainFileName(name))
            continue;
        const std::wstring path = folder + name;
        if (SavePart(part, path))
            answer.sxda += Utils::WideToUtf8(path) + ";";
    }
    if (!answer.sxda.empty())
        answer.sxda.pop_back();
    return true;
}

bool CMainWnd::OnProjectImagesPost(const PostedParts& parts)
{
    const std::string teacherUid = ReadClassroomView()->teacherUid;
    if (FindPartText("uid", parts) != teacherUid)
        return false;
    const std::string classId = FindPartText("xsbjid", parts);
    std::vector<std::string> names;
    Utils::Split(FindPartText("img_files", parts), '|', names);
    // An empty name names no file: a trailing "|", or a post without a name list.
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    const std::wstring folder = GetPicCacheFolder(classId, teacherUid);
    std::vector<std::wstring> images;
    for (const PostedPart& part : parts) {
        if (part.isText || folder.empty())
            continue;
        const std::wstring name = Utils::Utf8ToWide(part.name);
        if (!IsPlainFileName(name))
            continue;
        if (SavePart(part, folder + name) && names.empty())
            images.push_back(folder + name);
    }
    for (const std::string& utf8Name : names) {
        const std::wstring name = Utils::Utf8ToWide(utf8Name);
        if (folder.empty() || !IsPlainFileName(name))
            continue;
        std::wstring path = folder + name;
        // A PNG that does not convert stays as it came: the projection shows it as the placeholder, so
        // the teacher sees every photo the phone sent, in its place.
        std::wstring jpeg = path;
        if (LowerExtension(path) == L".png" && ChangeExtension(L".jpg", jpeg) &&
            ConvertImageFile(jpeg, path, L"jpeg")) {
            DeleteFileW(path.c_str());
            path = jpeg;
        }
        images.push_back(path);
    }
    {
        std::lock_guard<std::mutex> guard(m_projectionLock);
        m_projectionImages = images;
        m_newProjection = images.empty() ? 0 : 1;
    }
    if (images.empty())
        return false;
    QueueProjectedImages(images);
    return true;
}

std::vector<std::wstring> CMainWnd::TakeProjectionList(bool& newPictures)
{
    std::lock_guard<std::mutex> guard(m_projectionLock);
    newPictures = m_newProjection != 0;
    m_newProjection = 0;
    // A copy: the list stays the controller's, which tells the overlays whether there is anything to project.
    return m_projectionImages;
}

bool CMainWnd::HasProjectionImages()
{
    std::lock_guard<std::mutex> guard(m_projectionLock);
    return !m_projectionImages.empty();
}

bool CMainWnd::PageCurrentWindow(bool backwards)
{
    return KeyCurrentWindow(backwards ? 14 : 15);
}

void CMainWnd::EnableCardService(bool on)
{
    if (!m_cardService && m_neighbours.cardService)
        m_cardService = m_neighbours.cardService();
    if (!m_cardService)
        return;
    if (!on) {
        m_cardService->Stop(kDeviceStopMs);
        return;
    }
    ClassSettings settings;
    {
        Utils::ScopedLock lock(m_cardLock);
        if (!Store().LoadClassSettings(GetCurClassId(), m_cardSettings)) {
            m_cardSettings.cardip = DeploymentSettings::kDefaultCardIp;
            m_cardSettings.cardport = DeploymentSettings::kDefaultCardPort;
        }
        settings = m_cardSettings;
    }
    // A running service keeps its address until it is switched off and on again.
    m_cardService->Start(settings.cardip, settings.cardport, &CardServiceCallback, GetHwnd());
}

void CMainWnd::EnableUsbCardReceiver(bool on)
{
    // A receiver is only released once its thread has ended; one that does not end is kept.
    if (m_usbReceiver) {
        if (m_usbReceiver->IsRunning()) {
            m_usbReceiver->Stop();
            m_usbReceiver->Wait(kDeviceStopMs);
        }
        if (m_usbReceiver->IsRunning())
            return;
        m_usbReceiver.reset();
    }
    if (!on || !m_neighbours.usbReceiver)
        return;
    m_usbReceiver = m_neighbours.usbReceiver(&UsbCardCallback, GetHwnd());
    if (m_usbReceiver)
        m_usbReceiver->Start();
}

void CMainWnd::EnableQxReceiver(bool on)
{
    if (!on) {
        if (m_qxReceiver)
            m_qxReceiver->CloseDevice();
        return;
    }
    if (!m_qxReceiver && m_neighbours.deviceReceiver)
        m_qxReceiver = m_neighbours.deviceReceiver(&QxDataCallback, GetHwnd());
    if (m_qxReceiver && m_qxReceiver->Init())
        m_qxReceiver->OpenAndStart();
}

void CMainWnd::HoldReceivers(const void* holder, bool on)
{
    const bool wereOn = !m_receiverHolders.empty();
    if (on)
        m_receiverHolders.insert(holder);
    else
        m_receiverHolders.erase(holder);
    // The first holder switches them on and the last one's end switches them off; a run that starts
    // while another has them on leaves them running, and a run that ends leaves them to the others.
    if (on ? wereOn : !m_receiverHolders.empty())
        return;
    EnableUsbCardReceiver(on);
    EnableQxReceiver(on);
}

std::string CMainWnd::CardKeyNames(int key)
{
    static const char* const kNames[] = {"A", "B", "C", "D", "E",    "F",        "G",    "H",
                                         "I", ".", "0", "=", "HORN", "TRIANGLE", "PAUSE"};
    return key >= 0 && key < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[key] : "";
}

void CMainWnd::HandCardKey(const std::string& uid, const std::string& key)
{
    if (!m_openResources || !m_curRes)
        return;
    const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes);
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (overlay)
        overlay->OnCardKey(uid, key);
}

void CMainWnd::OnTcpCardEvent(WPARAM wParam, LPARAM lParam)
{
    Utils::ScopedLock lock(m_cardLock);
    const std::string uid = Store().FindStudentByCardNumber(GetCurClassId(), static_cast<uint32_t>(wParam));
    if (uid.empty() || !m_neighbours.getKey)
        return;
    HandCardKey(uid, CardKeyNames(m_neighbours.getKey(static_cast<int>(lParam & 0x0F))));
}

void CMainWnd::OnUsbCardEvent(WPARAM wParam, LPARAM lParam)
{
    const std::string uid = Store().FindStudentByCardNumber(GetCurClassId(), static_cast<uint32_t>(wParam));
    if (uid.empty() || !m_neighbours.getKey)
        return;
    HandCardKey(uid, CardKeyNames(m_neighbours.getKey(static_cast<int>(lParam & 0xFF))));
}

void CMainWnd::OnQxCardEvent(WPARAM wParam, LPARAM lParam)
{
    const auto text = Utils::TakeOwned<std::string>(lParam);
    if (static_cast<int>(wParam) != kQxAnswerEvent || !text)
        return;
    Json::Value data;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text->data(), text->data() + text->size(), &data, &errors) || !data.isArray() || data.empty() ||
        !data[0].isObject())
        return;
    const Json::Value& first = data[0];
    // Members of another shape than text are no answer.
    if (!first["CardID"].isString() || !first["Answer"].isString())
        return;
    const std::string uid = Store().FindStudentByCard(GetCurClassId(), first["CardID"].asString());
    if (uid.empty())
        return;
    const std::string answer = first["Answer"].asString();
    if (answer.empty())
        return;
    std::vector<std::string> letters;
    Utils::Split(answer, ' ', letters);
    if (!m_openResources || !m_curRes)
        return;
    const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes);
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (!overlay)
        return;
    if (window->IsExerciseWindow() && overlay->IsAnswering()) {
        overlay->OnDeviceAnswer(uid, letters);
        return;
    }
    for (const std::string& letter : letters) {
        if (!letter.empty()) {
            overlay->OnCardKey(uid, kBuzzInKey);
            return;
        }
    }
}

void CMainWnd::StopServices()
{
    // The controller's own request threads use its members: they end before any member goes.
    m_webClient.RunControl().SetState(Utils::kRunStateStop);
    m_webClient.WaitForWorkers(kWorkerStopMs);
    // The photo queue first: its thread writes the store.
    if (m_imgUploads)
        m_imgUploads->StopAndJoin();
    m_receiverHolders.clear();
    EnableUsbCardReceiver(false);
    EnableQxReceiver(false);
    if (m_cardService)
        m_cardService->Stop(kDeviceStopMs);
}
