// The Office document site against the stand-in document server, which the test fixture registered in
// the test prefix: ".doc", ".docx" to its word processor, ".ppt", ".pptx" to its presentation, ".xls",
// ".xlsx", ".csv" to its spreadsheet.

#include "InteractionTestSupport.h"

#include "interaction/DocViewer.h"
#include "interaction/zOffice.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using InteractionTest::ChildrenOfClass;
using InteractionTest::PumpUntil;
using InteractionTest::WindowText;

namespace {

// Frame() and View() look windows up by these class names: the frame as a child of the host, the
// view as a child of the frame.
const wchar_t kFrameClass[] = L"DSOFramerDocWnd";
const wchar_t kViewClass[] = L"OlvixDocServerView";
// Edges, not sizes, in the host's client coordinates: the document area is 650 - 50 = 600 wide and
// 540 - 40 = 500 high.
const RECT kDisplay = {50, 40, 650, 540};
// A form feed separates pages, so two of them make three pages. They count towards the size too: 8
// + 1 + 8 + 1 + 10 = 28 bytes.
const std::string kThreePages = "page one\fpage two\fpage three";

// Builds the caption that the server's view is expected to show, for example "page 1/3, 28 bytes".
// The tests compare whole strings, so the spacing and the comma matter.
std::wstring BytesTitle(const wchar_t* noun, int page, int count, size_t bytes)
{
    return std::wstring(noun) + L" " + std::to_wstring(page) + L"/" + std::to_wstring(count) + L", " +
        std::to_wstring(bytes) + L" bytes";
}

// The structure starts zeroed, so a path that cannot be read gives a zero time and not leftover
// stack content.
FILETIME LastWrite(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Each test gets its own OLE scope and folder, but the host window comes from SharedHost and the
// site count is static. Both are therefore compared at the end with the state at the start, which
// pins a leaked window or site on the test that left it.
class OfficeSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ole.Ok());
        // Temporary storages go to a folder of the test's own, so that what is left there is ours.
        ASSERT_TRUE(::CreateDirectoryW(m_temp.c_str(), nullptr));
        // TMP belongs to the whole process and is the first variable Windows consults for the
        // temporary folder. The old value is kept so that TearDown can put it back for the tests
        // that follow.
        wchar_t previous[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"TMP", previous, MAX_PATH);
        m_previousTmp = previous;
        ::SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        ASSERT_NE(m_host, nullptr);
        // Later checks are relative to this count, so a site still alive from earlier does not
        // upset them.
        m_liveSites = zOffice::LiveCount();
    }

    void TearDown() override
    {
        // The test body has returned by now and its local viewer handles are gone, so a child
        // window still under the host was left behind by a close or a failed open.
        EXPECT_EQ(::GetWindow(m_host, GW_CHILD), nullptr);
        ::SetEnvironmentVariableW(L"TMP", m_previousTmp.c_str());
        EXPECT_EQ(zOffice::LiveCount(), m_liveSites);
    }

    // Opens a file of the test's folder at kDisplay and pumps the messages the opening posted, so
    // that callers see settled windows. The handle is null when the open fails. Tests that check
    // the closing take the viewer out with release(), so that the pointer does not close it a
    // second time.
    InteractionTest::ViewerPtr Open(const std::wstring& name)
    {
        InteractionTest::ViewerPtr handle(OpenDocViewer(m_folder.File(name), m_host, kDisplay));
        InteractionTest::PumpMessages();
        return handle;
    }

    // Returns null for no frame and also for more than one, so that a frame left over from an
    // earlier document fails the test and is not mistaken for the current one.
    HWND Frame() const
    {
        const auto frames = ChildrenOfClass(m_host, kFrameClass);
        return frames.size() == 1 ? frames[0] : nullptr;
    }

    // Depends on Frame(), so it is null whenever the frame is missing or ambiguous, and also when
    // the frame does not hold exactly one view.
    HWND View() const
    {
        const HWND frame = Frame();
        if (frame == nullptr)
            return nullptr;
        const auto views = ChildrenOfClass(frame, kViewClass);
        return views.size() == 1 ? views[0] : nullptr;
    }

    // A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
    static SIZE ClientSize(HWND wnd)
    {
        RECT client = {};
        ::GetClientRect(wnd, &client);
        return {client.right, client.bottom};
    }

    // Declared first, so OLE is up before the other members are built and goes down after they are
    // destroyed.
    InteractionTest::OleScope m_ole;
    TestSupport::TempFolder m_folder;
    // Must stay below m_folder, whose File() the initialiser calls. This is just the path; SetUp
    // creates the directory.
    std::wstring m_temp = m_folder.File(L"storages");
    std::wstring m_previousTmp;
    HWND m_host = InteractionTest::SharedHost();
    LONG m_liveSites = 0;
};

// Opens one document of each format, checks the window and the temporary files while it is open,
// then closes it and checks that the source file was not touched.
TEST_F(OfficeSiteTest, OpenXmlGoesThroughTheServerAndLegacyFilesAreCopiedIntact)
{
    // Begins with the signature of a zip file, as Open XML documents do. The space after \x04 ends
    // the escape, which would otherwise swallow following hex digits. One form feed gives two
    // pages, and the length is 4 + 14 + 1 + 11 = 30 bytes.
    const std::string docx = "PK\x03\x04 open xml body\fsecond page";
    ASSERT_TRUE(m_folder.Write(L"lesson.docx", docx));
    ASSERT_TRUE(
        InteractionTest::WriteCompoundFile(m_folder.File(L"legacy.doc"), InteractionTest::kWriterClassId, kThreePages));
    const struct {
        const wchar_t* name;
        int pages;
        size_t bytes;
    } cases[] = {{L"lesson.docx", 2, docx.size()}, {L"legacy.doc", 3, kThreePages.size()}};
    for (const auto& c : cases) {
        const std::wstring path = m_folder.File(c.name);
        // Content and write time are both taken before the open: the time reveals a rewrite that
        // put back identical bytes.
        const std::string before = TestSupport::TempFolder::Read(path);
        const FILETIME written = LastWrite(path);
        InteractionTest::ViewerPtr handle = Open(c.name);
        ASSERT_NE(handle, nullptr) << c.pages;
        EXPECT_EQ(handle->viewer->type, kDocWord);
        ASSERT_NE(View(), nullptr);
        // The byte count in the caption shows that the server received the whole document: "page
        // 1/2, 30 bytes" for the first case, "page 1/3, 28 bytes" for the second.
        EXPECT_EQ(WindowText(View()), BytesTitle(L"page", 1, c.pages, c.bytes));
        EXPECT_TRUE(::IsWindowVisible(Frame()));
        // The frame sits at the display rectangle and the view fills it.
        RECT frame = {};
        ::GetWindowRect(Frame(), &frame);
        ::MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&frame), 2);
        // The window rectangle came in screen coordinates. Once mapped into the host's client area
        // it compares directly with kDisplay, wherever the host lies on the screen.
        EXPECT_EQ(frame.left, kDisplay.left);
        EXPECT_EQ(frame.top, kDisplay.top);
        EXPECT_EQ(frame.right, kDisplay.right);
        EXPECT_EQ(frame.bottom, kDisplay.bottom);
        EXPECT_EQ(ClientSize(View()).cx, 600);
        EXPECT_EQ(ClientSize(View()).cy, 500);
        // The working copy lives in temporary compound files while the document is open.
        EXPECT_FALSE(InteractionTest::FilesIn(m_temp).empty());

        EXPECT_TRUE(CloseDocViewer(handle.release()));
        InteractionTest::PumpMessages();
        EXPECT_EQ(Frame(), nullptr);
        // The same folder held files a moment ago, so this shows that the close released the
        // storages and that they were deleted with it.
        EXPECT_TRUE(InteractionTest::FilesIn(m_temp).empty());
        EXPECT_EQ(TestSupport::TempFolder::Read(path), before);
        const FILETIME after = LastWrite(path);
        EXPECT_EQ(::CompareFileTime(&written, &after), 0);
    }
}

TEST_F(OfficeSiteTest, TheViewFollowsTheFrameButNotAMinimise)
{
    ASSERT_TRUE(m_folder.Write(L"sizes.docx", kThreePages));
    InteractionTest::ViewerPtr handle = Open(L"sizes.docx");
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(View(), nullptr);
    ::MoveWindow(Frame(), 0, 0, 500, 300, TRUE);
    // MoveWindow sends the size messages before it returns, so the view can be measured without
    // pumping.
    EXPECT_EQ(ClientSize(View()).cx, 500);
    EXPECT_EQ(ClientSize(View()).cy, 300);
    ::SendMessageW(Frame(), WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    // A minimised window reports a size of 0 by 0. Following it would collapse the view, so it
    // must keep 500 by 300. The message is sent by hand and the frame itself is not minimised.
    EXPECT_EQ(ClientSize(View()).cx, 500);
    EXPECT_EQ(ClientSize(View()).cy, 300);
    EXPECT_TRUE(CloseDocViewer(handle.release()));
}

TEST_F(OfficeSiteTest, SpreadsheetsPresentationsAndConvertedOrOutsideClassesOpen)
{
    ASSERT_TRUE(m_folder.Write(L"marks.csv", "a,b\f1,2"));
    ASSERT_TRUE(m_folder.Write(L"slides.pptx", kThreePages));
    // A class that refuses in-place activation is shown with the show verb.
    ASSERT_TRUE(InteractionTest::WriteCompoundFile(m_folder.File(L"outside.doc"), InteractionTest::kOutsideClassId,
                                                   kThreePages));
    // A class no server implements, whose registration converts its documents to the word processor.
    ASSERT_TRUE(InteractionTest::WriteCompoundFile(m_folder.File(L"old.doc"), InteractionTest::kOldWriterClassId,
                                                   "old format"));
    // The captions follow from the contents: "a,b\f1,2" is 3 + 1 + 3 = 7 bytes in two sheets, and
    // "old format" is 10 bytes without a form feed, hence one page. The noun tells which kind of
    // document the server made of the file.
    const struct {
        const wchar_t* name;
        int type;
        std::wstring title;
    } cases[] = {
        {L"marks.csv", kDocSpreadsheet, BytesTitle(L"sheet", 1, 2, 7)},
        {L"slides.pptx", kDocPresentation, BytesTitle(L"slide", 1, 3, kThreePages.size())},
        {L"outside.doc", kDocWord, BytesTitle(L"page", 1, 3, kThreePages.size())},
        {L"old.doc", kDocWord, BytesTitle(L"page", 1, 1, 10)},
    };
    for (const auto& c : cases) {
        InteractionTest::ViewerPtr handle = Open(c.name);
        ASSERT_NE(handle, nullptr) << c.type;
        EXPECT_EQ(handle->viewer->type, c.type);
        ASSERT_NE(View(), nullptr) << c.type;
        EXPECT_EQ(WindowText(View()), c.title);
        EXPECT_TRUE(CloseDocViewer(handle.release()));
        // The next case looks for exactly one frame, so this one has to be gone first.
        EXPECT_EQ(Frame(), nullptr);
    }
}

TEST_F(OfficeSiteTest, AFailedOpenReleasesStorageServerAndFrame)
{
    // A compound file of a class nobody serves; one of the stand-in's class without its "Contents"; a file
    // that is not there.
    ASSERT_TRUE(InteractionTest::WriteCompoundFile(m_folder.File(L"unknown.doc"),
                                                   L"{0BADC1A5-0000-4000-8000-000000000001}", kThreePages));
    ASSERT_TRUE(
        InteractionTest::WriteCompoundFile(m_folder.File(L"empty.doc"), InteractionTest::kWriterClassId, "", false));
    for (const wchar_t* name : {L"unknown.doc", L"empty.doc", L"missing.docx"}) {
        // The names are plain ASCII, so copying them character by character is enough for the
        // failure message.
        EXPECT_EQ(Open(name).get(), nullptr) << std::string(name, name + wcslen(name));
        // Checked after every name, since each open fails for a different reason and may have got
        // a different distance.
        EXPECT_EQ(::GetWindow(m_host, GW_CHILD), nullptr);
        EXPECT_TRUE(InteractionTest::FilesIn(m_temp).empty());
        EXPECT_EQ(zOffice::LiveCount(), m_liveSites);
    }
    // The server that refused the storage holds nothing of the module any more.
    const HMODULE server = ::GetModuleHandleW(L"docserver.dll");
    ASSERT_NE(server, nullptr);
    // The detour through void* avoids the compiler's warning about casting between unrelated
    // function types.
    const auto canUnload =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(server, "DllCanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    // S_OK means that no object or lock of the server is outstanding; a leaked reference would
    // give S_FALSE.
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(OfficeSiteTest, PageKeysSentThroughTheSystemReachTheView)
{
    ASSERT_TRUE(m_folder.Write(L"keys.docx", kThreePages));
    ASSERT_TRUE(m_folder.Write(L"keys.xlsx", kThreePages));
    const struct {
        const wchar_t* name;
        std::wstring turned;
    } cases[] = {
        {L"keys.docx", BytesTitle(L"page", 2, 3, kThreePages.size())},
        // Ctrl+Page Down: the next sheet.
        {L"keys.xlsx", BytesTitle(L"sheet", 2, 3, kThreePages.size())},
    };
    for (const auto& c : cases) {
        InteractionTest::ViewerPtr handle = Open(c.name);
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(View(), nullptr);
        // The handle is kept so that the caption and the focus are checked on the same window
        // throughout.
        const HWND view = View();
        bool turned = false;
        // System input goes to whichever window has the foreground, so a key can miss. It is sent
        // again only while the page has not turned, because a second key that arrived would lead
        // on to 3/3.
        for (int attempt = 0; attempt < 3 && !turned; ++attempt) {
            ::SetForegroundWindow(m_host);
            InteractionTest::PumpFor(50);
            DocViewerCommand(kViewerPageDown, handle.get());
            turned = PumpUntil([&] {
                // Waits until neither first-page caption is shown. Testing both nouns lets one
                // condition serve both files; the exact result is checked afterwards.
                return WindowText(view) != BytesTitle(L"page", 1, 3, kThreePages.size()) &&
                    WindowText(view) != BytesTitle(L"sheet", 1, 3, kThreePages.size());
            });
        }
        EXPECT_EQ(WindowText(view), c.turned);
        EXPECT_EQ(::GetFocus(), view);
        EXPECT_TRUE(CloseDocViewer(handle.release()));
    }
}

TEST_F(OfficeSiteTest, StartingTheShowOfADocumentFocusesItsCentreAndEndingItDoesNothing)
{
    ASSERT_TRUE(
        InteractionTest::WriteCompoundFile(m_folder.File(L"centre.doc"), InteractionTest::kWriterClassId, kThreePages));
    InteractionTest::ViewerPtr handle = Open(L"centre.doc");
    ASSERT_NE(handle, nullptr);
    ::SetFocus(m_host);
    // Records the input sent from here on; its empty description below shows that neither command
    // sent keys or clicks for this document.
    InteractionTest::InputRecorder recorder;
    DocViewerCommand(kViewerStartShow, handle.get());
    EXPECT_EQ(::GetFocus(), View());
    ::SetFocus(m_host);
    DocViewerCommand(kViewerEndShow, handle.get());
    // Focus was put back on the host first, so an end command that moved it would show here.
    EXPECT_EQ(::GetFocus(), m_host);
    EXPECT_EQ(recorder.Describe(), "");
    // A word processor document starts no search for a show window, unlike the presentations
    // below.
    EXPECT_EQ(handle->viewer->watcher, nullptr);
    EXPECT_TRUE(CloseDocViewer(handle.release()));
}

TEST_F(OfficeSiteTest, APresentationShowStartsAdvancesOnClicksAndEnds)
{
    ASSERT_TRUE(m_folder.Write(L"show.pptx", kThreePages));
    InteractionTest::ViewerPtr handle = Open(L"show.pptx");
    ASSERT_NE(handle, nullptr);
    // Refers into the viewer that the handle owns, so it must not be used after the close.
    EmbeddedViewer& record = *handle->viewer;
    // Other test programs on the same display may take the foreground: the key or the click is sent
    // again when it went elsewhere.
    bool found = false;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
        ::SetForegroundWindow(m_host);
        InteractionTest::PumpFor(50);
        DocViewerCommand(kViewerStartShow, handle.get());
        ASSERT_NE(record.watcher, nullptr);
        // The watcher stores the window it finds, hence the atomic load. The wait is longer than
        // the search of about five seconds, so a round is given up only after its search has had
        // time to end.
        found = PumpUntil([&] { return record.slideShow.load() != nullptr; }, 7000);
    }
    ASSERT_TRUE(found);
    // Copied now because ending the show clears the record, while the window itself still has to
    // be checked afterwards.
    const HWND show = record.slideShow.load();
    // The 13 characters are 3 + 2 + 1 + 5 + 1 + 1, the length of the expected beginning.
    EXPECT_EQ(WindowText(show).substr(0, 13), L"WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620 -");
    EXPECT_NE(WindowText(show).find(L"slide 1/3"), std::wstring::npos);
    bool advanced = false;
    for (int attempt = 0; attempt < 3 && !advanced; ++attempt) {
        DocViewerCommand(kViewerDown, handle.get());
        // A vanished window would also satisfy this, since its caption reads as empty; the check
        // for "slide 2/3" below rules that out.
        advanced = PumpUntil([&] { return WindowText(show).find(L"slide 1/3") == std::wstring::npos; });
    }
    EXPECT_TRUE(advanced);
    EXPECT_NE(WindowText(show).find(L"slide 2/3"), std::wstring::npos);
    DocViewerCommand(kViewerEndShow, handle.get());
    EXPECT_EQ(record.watcher, nullptr);
    EXPECT_EQ(record.slideShow.load(), nullptr);
    // The window may go some time after the command returns, so messages are pumped until its
    // handle is no longer valid.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(show); }));
    EXPECT_TRUE(CloseDocViewer(handle.release()));
}

TEST_F(OfficeSiteTest, WithoutAShowTheWatcherGivesUpAfterAboutFiveSeconds)
{
    ASSERT_TRUE(m_folder.Write(L"quiet.ppt", kThreePages));
    InteractionTest::ViewerPtr handle = Open(L"quiet.ppt");
    ASSERT_NE(handle, nullptr);
    EmbeddedViewer& record = *handle->viewer;
    InteractionTest::InputRecorder recorder; // F5 never reaches the document
    const DWORD start = ::GetTickCount();
    DocViewerCommand(kViewerStartShow, handle.get());
    EXPECT_EQ(recorder.Describe(), "[+F5] [-F5]");
    // The search counts its rounds, so a busy machine stretches it; the bound only says it ends.
    ASSERT_TRUE(PumpUntil([&] { return record.watcherDone.load(); }, 60000));
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFF000 to 0x00000200
    // is 0x1200, or 4608 ms. The bound lies below five seconds to allow for coarse timers.
    EXPECT_GE(::GetTickCount() - start, 4500u);
    EXPECT_EQ(record.slideShow.load(), nullptr);
    DocViewerCommand(kViewerEndShow, handle.get());
    // Ending the show clears the watcher even though its search had already finished without a
    // window.
    EXPECT_EQ(record.watcher, nullptr);
    EXPECT_TRUE(CloseDocViewer(handle.release()));
}

TEST_F(OfficeSiteTest, ClosingDuringTheSearchStopsTheWatcherAtOnce)
{
    ASSERT_TRUE(m_folder.Write(L"early.ppt", kThreePages));
    InteractionTest::ViewerPtr handle = Open(L"early.ppt");
    ASSERT_NE(handle, nullptr);
    HANDLE watcher = nullptr;
    {
        InteractionTest::InputRecorder recorder;
        DocViewerCommand(kViewerStartShow, handle.get());
        // A second handle to the same thread stays valid whatever the close does with the record's
        // own. SYNCHRONIZE is the one right that waiting needs.
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), handle->viewer->watcher, ::GetCurrentProcess(), &watcher,
                                      SYNCHRONIZE, FALSE, 0));
    }
    // The search has seconds to run, past the join's own limit: the watcher has ended when the close returns.
    EXPECT_TRUE(CloseDocViewer(handle.release()));
    // A timeout of 0 asks without waiting, so success means the thread had already ended when the
    // close returned.
    EXPECT_EQ(::WaitForSingleObject(watcher, 0), WAIT_OBJECT_0);
    ::CloseHandle(watcher);
}

TEST_F(OfficeSiteTest, ASiteHeldByItsServerOutlivesTheViewer)
{
    // Starts with one reference, the viewer's; QueryInterface below adds the second, which plays
    // the server's.
    zOffice* site = new zOffice;
    EXPECT_EQ(zOffice::LiveCount(), m_liveSites + 1);
    IOleClientSite* held = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&held)), S_OK);
    site->Close();
    site->Release();
    // The server still calls it after the viewer let go.
    EXPECT_EQ(zOffice::LiveCount(), m_liveSites + 1);
    // The site must still answer after Close and after the viewer's release, because the remaining
    // reference keeps it alive.
    EXPECT_EQ(held->ShowObject(), S_OK);
    // Zero says that this was the last reference, and the live count then confirms that the object
    // was destroyed.
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(zOffice::LiveCount(), m_liveSites);
}

TEST_F(OfficeSiteTest, TheSiteAnswersItsInterfacesAndCommands)
{
    zOffice* site = new zOffice;
    IUnknown* unknown = nullptr;
    IOleInPlaceFrame* frame = nullptr;
    IOleWindow* window = nullptr;
    IOleInPlaceUIWindow* uiWindow = nullptr;
    IOleInPlaceSite* inPlace = nullptr;
    IOleCommandTarget* commands = nullptr;
    // Starts as a non-null dummy, so that the check below proves the refused query wrote null and
    // did not leave the pointer alone. The moniker and the container further down use the same
    // trick.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(&frame)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceUIWindow, reinterpret_cast<void**>(&uiWindow)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&commands)), S_OK);
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
    EXPECT_EQ(dispatch, nullptr);
    // The site has several bases that each lead to IUnknown. COM needs one fixed identity pointer,
    // and here it is the one reached through IOleClientSite.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IOleClientSite*>(site)));
    // IOleInPlaceFrame derives from IOleInPlaceUIWindow and that from IOleWindow, so one pointer
    // serves the three. The in-place site is another base with an IOleWindow of its own, hence the
    // different address below.
    EXPECT_EQ(static_cast<void*>(window), static_cast<void*>(frame));
    EXPECT_EQ(static_cast<void*>(uiWindow), static_cast<void*>(frame));
    EXPECT_NE(static_cast<void*>(inPlace), static_cast<void*>(frame));

    OLECMD list[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}, {7, 0}, {22, 0}};
    EXPECT_EQ(commands->QueryStatus(nullptr, 7, list, nullptr), S_OK);
    // 3 is OLECMDF_SUPPORTED (1) plus OLECMDF_ENABLED (2), and 0 means not supported: here the ids
    // 4 and 22.
    const DWORD expected[] = {3, 3, 3, 0, 3, 3, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(list[i].cmdf, expected[i]) << list[i].cmdID;
    const GUID group = IID_IDispatch;
    EXPECT_EQ(commands->QueryStatus(&group, 7, list, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(commands->QueryStatus(nullptr, 1, nullptr, nullptr), E_INVALIDARG);
    // Each kind of request gets its own error: a foreign group, a call for help, and a plain
    // execution, which is refused even for an id that QueryStatus reports as enabled.
    EXPECT_EQ(commands->Exec(&group, 3, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(commands->Exec(nullptr, 3, OLECMDEXECOPT_SHOWHELP, nullptr, nullptr), OLECMDERR_E_NOHELP);
    EXPECT_EQ(commands->Exec(nullptr, 3, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);

    EXPECT_EQ(site->SaveObject(), E_FAIL);
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(site->GetMoniker(0, 0, &moniker), E_NOTIMPL);
    EXPECT_EQ(moniker, nullptr);
    IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
    EXPECT_EQ(site->GetContainer(&container), E_NOINTERFACE);
    EXPECT_EQ(container, nullptr);
    EXPECT_EQ(inPlace->Scroll(SIZE{1, 1}), E_NOTIMPL);
    EXPECT_EQ(frame->ContextSensitiveHelp(TRUE), E_NOTIMPL);

    // One release for each of the six queries that succeeded; the refused IDispatch gave no
    // reference. The site's own reference goes last, and TearDown's count would show a missed one.
    for (IUnknown* held : std::initializer_list<IUnknown*>{unknown, frame, window, uiWindow, inPlace, commands})
        held->Release();
    site->Release();
}

} // namespace
