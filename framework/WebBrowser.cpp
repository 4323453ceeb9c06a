/*
 * Hosts the system's WebBrowser object inside a framework window. OnCreate makes the site, creates
 * the object, activates it in place and fetches its browser interface, which Navigate then uses.
 * WM_SIZE passes the new client area on to the object. CloseBrowser undoes it all and is reached
 * from OnDestroy, the destructor and a failed activation.
 */
#include "framework/WebBrowser.h"

#include "framework/AxSite.h"

namespace Win32xx {

CWebBrowser::~CWebBrowser()
{
    // The browser's windows are children of this one and call back into the site: both go first.
    CloseBrowser();
    Destroy();
}

void CWebBrowser::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"Win32xx WebBrowser";
    wc.style = CS_HREDRAW | CS_VREDRAW;
}

int CWebBrowser::OnCreate(CREATESTRUCT* cs)
{
    m_site = new CAxSite(m_wnd);
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&m_object)))) {
        m_object = nullptr;
        // Zero lets the window's creation succeed without a browser; Navigate then returns E_FAIL.
        return 0;
    }
    // The site must be set before activation, during which the object asks it for its window and
    // placement.
    m_object->SetClientSite(static_cast<IOleClientSite*>(m_site));
    RECT rect = GetClientRect();
    if (FAILED(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, m_wnd,
                                &rect)) ||
        FAILED(m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser)))) {
        // The pointer stays null whichever of the two calls failed, and the half-built object is
        // closed.
        m_browser = nullptr;
        CloseBrowser();
    }
    return 0;
}

void CWebBrowser::OnDestroy()
{
    CloseBrowser();
}

LRESULT CWebBrowser::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && m_object != nullptr) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            // The low word is the width and the high word the height: 0x01E00280 gives 640 by 480.
            // The same rectangle serves as position and clip.
            RECT rect = {0, 0, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            inPlace->SetObjectRects(&rect, &rect);
            inPlace->Release();
        }
    }
    return WndProcDefault(message, wParam, lParam);
}

HRESULT CWebBrowser::Navigate(LPCWSTR url)
{
    if (m_browser == nullptr)
        return E_FAIL;
    BSTR address = ::SysAllocString(url);
    // An empty VARIANT stands for each optional argument left out.
    VARIANT empty;
    ::VariantInit(&empty);
    const HRESULT result = m_browser->Navigate(address, &empty, &empty, &empty, &empty);
    ::SysFreeString(address);
    return result;
}

// Each pointer is cleared after its release, so repeated calls do nothing. The object is closed
// and detached from the site before the site's own reference is dropped.
void CWebBrowser::CloseBrowser()
{
    if (m_browser != nullptr) {
        m_browser->Release();
        m_browser = nullptr;
    }
    if (m_object != nullptr) {
        m_object->Close(OLECLOSE_NOSAVE);
        m_object->SetClientSite(nullptr);
        m_object->Release();
        m_object = nullptr;
    }
    if (m_site != nullptr) {
        m_site->Release();
        m_site = nullptr;
    }
}

} // namespace Win32xx
