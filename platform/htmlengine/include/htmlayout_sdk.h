// C++ helpers over the engine's C interface, compiled into the host program: an element event
// handler, named behaviors, the notification handlers of windowed and windowless views, and an
// element wrapper that holds its element.
#pragma once

#include "htmlayout.h"

#include <cstring>
#include <string>

namespace htmlayout {

// Receives element events. element_proc is the procedure to attach with this object as its tag.
class event_handler {
public:
    UINT subscribed_to;

    explicit event_handler(UINT subscription = HL_GROUP_ALL) : subscribed_to(subscription) { }
    virtual ~event_handler() { }

    virtual void attached(HELEMENT) { }
    virtual void detached(HELEMENT) { }
    virtual BOOL handle_mouse(HELEMENT, HL_MOUSE_PARAMS&) { return FALSE; }
    virtual BOOL handle_key(HELEMENT, HL_KEY_PARAMS&) { return FALSE; }
    virtual BOOL handle_focus(HELEMENT, HL_FOCUS_PARAMS&) { return FALSE; }
    virtual BOOL handle_timer(HELEMENT, HL_TIMER_PARAMS&) { return FALSE; }
    virtual void handle_size(HELEMENT) { }
    virtual BOOL handle_scroll(HELEMENT, HL_SCROLL_PARAMS&) { return FALSE; }
    virtual BOOL handle_draw(HELEMENT, HL_DRAW_PARAMS&) { return FALSE; }
    virtual BOOL handle_method_call(HELEMENT, HL_METHOD_PARAMS&) { return FALSE; }
    virtual BOOL handle_event(HELEMENT, HL_BEHAVIOR_EVENT_PARAMS&) { return FALSE; }
    virtual BOOL handle_data_arrived(HELEMENT, HL_DATA_ARRIVED_PARAMS&) { return FALSE; }
    virtual BOOL handle_exchange(HELEMENT, HL_EXCHANGE_PARAMS&) { return FALSE; }

    static BOOL CALLBACK element_proc(LPVOID tag, HELEMENT he, UINT group, LPVOID params)
    {
        event_handler* self = static_cast<event_handler*>(tag);
        if (!self)
            return FALSE;
        switch (group) {
        case HL_GROUP_INITIALIZATION:
            if (static_cast<HL_INITIALIZATION_PARAMS*>(params)->cmd == HL_BEHAVIOR_ATTACH)
                self->attached(he);
            else
                self->detached(he);
            return TRUE;
        case HL_GROUP_MOUSE:
            return self->handle_mouse(he, *static_cast<HL_MOUSE_PARAMS*>(params));
        case HL_GROUP_KEY:
            return self->handle_key(he, *static_cast<HL_KEY_PARAMS*>(params));
        case HL_GROUP_FOCUS:
            return self->handle_focus(he, *static_cast<HL_FOCUS_PARAMS*>(params));
        case HL_GROUP_TIMER:
            return self->handle_timer(he, *static_cast<HL_TIMER_PARAMS*>(params));
        case HL_GROUP_SIZE:
            self->handle_size(he);
            return FALSE;
        case HL_GROUP_SCROLL:
            return self->handle_scroll(he, *static_cast<HL_SCROLL_PARAMS*>(params));
        case HL_GROUP_DRAW:
            return self->handle_draw(he, *static_cast<HL_DRAW_PARAMS*>(params));
        case HL_GROUP_METHOD_CALL:
            return self->handle_method_call(he, *static_cast<HL_METHOD_PARAMS*>(params));
        case HL_GROUP_BEHAVIOR_EVENT:
            return self->handle_event(he, *static_cast<HL_BEHAVIOR_EVENT_PARAMS*>(params));
        case HL_GROUP_DATA_ARRIVED:
            return self->handle_data_arrived(he, *static_cast<HL_DATA_ARRIVED_PARAMS*>(params));
        case HL_GROUP_EXCHANGE:
            return self->handle_exchange(he, *static_cast<HL_EXCHANGE_PARAMS*>(params));
        default:
            return FALSE;
        }
    }
};

// A handler registered under a name; elements whose style says "behavior: <name>" get it attached
// through the notification handlers' default attach-behavior answer. Behaviors are static objects.
class behavior : public event_handler {
public:
    behavior(UINT subscription, const char* name) : event_handler(subscription), name_(name), next_(list())
    {
        list() = this;
    }
    // The handler to attach to one element; a stateless behavior shares itself.
    virtual event_handler* attach(HELEMENT) { return this; }

    static event_handler* find(const char* name, HELEMENT he)
    {
        for (behavior* b = list(); b; b = b->next_)
            if (name && std::strcmp(b->name_, name) == 0)
                return b->attach(he);
        return nullptr;
    }

private:
    static behavior*& list()
    {
        static behavior* head = nullptr;
        return head;
    }
    const char* name_;
    behavior* next_;
};

inline bool attach_registered_behavior(HL_NM_ATTACH_BEHAVIOR* nm)
{
    event_handler* h = behavior::find(nm->behaviorName, nm->element);
    if (!h)
        return false;
    nm->elementProc = &event_handler::element_proc;
    nm->elementTag = h;
    nm->elementEvents = h->subscribed_to;
    return true;
}

// Notifications of a windowed view: pass notification_handler::callback and this object to
// HTMLayoutSetCallback. Data requests are answered from the RT_HTML (or other typed) resources of
// the program's module when it holds one named by the URL, otherwise the engine loads the URL.
class notification_handler {
public:
    explicit notification_handler(HINSTANCE resources = nullptr) : resources_(resources) { }
    virtual ~notification_handler() { }

    void set_resource_instance(HINSTANCE resources) { resources_ = resources; }

    static LRESULT CALLBACK callback(UINT msg, WPARAM, LPARAM lParam, LPVOID param)
    {
        notification_handler* self = static_cast<notification_handler*>(param);
        if (msg != WM_NOTIFY || !self)
            return 0;
        return self->handle_notification(reinterpret_cast<LPNMHDR>(lParam));
    }

    virtual LRESULT handle_notification(LPNMHDR hdr)
    {
        switch (hdr->code) {
        case HL_NOTIFY_LOAD_DATA:
            return on_load_data(reinterpret_cast<HL_NM_LOAD_DATA*>(hdr));
        case HL_NOTIFY_DATA_LOADED:
            return on_data_loaded(reinterpret_cast<HL_NM_DATA_LOADED*>(hdr));
        case HL_NOTIFY_DOCUMENT_COMPLETE:
            return on_document_complete();
        case HL_NOTIFY_ATTACH_BEHAVIOR:
            return on_attach_behavior(reinterpret_cast<HL_NM_ATTACH_BEHAVIOR*>(hdr));
        default:
            return 0;
        }
    }

    virtual LRESULT on_load_data(HL_NM_LOAD_DATA* nm)
    {
        HINSTANCE module = resources_ ? resources_ : GetModuleHandleW(nullptr);
        DWORD size = 0;
        LPCBYTE data = load_resource(module, nm->uri, &size);
        if (data)
            HTMLayoutDataReady(nm->hdr.hwndFrom, nm->uri, data, size);
        return 0;
    }
    virtual LRESULT on_data_loaded(HL_NM_DATA_LOADED*) { return 0; }
    virtual LRESULT on_document_complete() { return 0; }
    virtual LRESULT on_attach_behavior(HL_NM_ATTACH_BEHAVIOR* nm) { return attach_registered_behavior(nm) ? 1 : 0; }

    // The resource named by the URL without its last extension, of the type the extension names
    // (RT_HTML for "html" or no extension). A leading "res:" is dropped; a numeric name is an id.
    static LPCBYTE load_resource(HINSTANCE module, LPCWSTR uri, DWORD* size)
    {
        std::wstring name = uri ? uri : L"";
        if (name.compare(0, 4, L"res:") == 0)
            name.erase(0, 4);
        std::wstring type;
        size_t dot = name.find_last_of(L'.');
        if (dot != std::wstring::npos && name.find_first_of(L"/\\", dot) == std::wstring::npos) {
            type = name.substr(dot + 1);
            name.erase(dot);
        }
        if (name.empty())
            return nullptr;
        for (wchar_t& c : type)
            c = static_cast<wchar_t>(towupper(c));
        if (name.find_first_not_of(L"0123456789") == std::wstring::npos)
            name.insert(0, L"#");
        LPCWSTR resType = (type.empty() || type == L"HTML") ? MAKEINTRESOURCEW(23) : type.c_str(); // RT_HTML
        HRSRC res = FindResourceW(module, name.c_str(), resType);
        if (!res)
            return nullptr;
        HGLOBAL loaded = LoadResource(module, res);
        LPCBYTE data = loaded ? static_cast<LPCBYTE>(LockResource(loaded)) : nullptr;
        *size = data ? SizeofResource(module, res) : 0;
        return *size ? data : nullptr;
    }

private:
    HINSTANCE resources_;
};

namespace dom {

// Receives the elements HTMLayoutSelectElements finds; on_element returns true to stop.
class callback {
public:
    virtual ~callback() { }
    virtual bool on_element(HELEMENT he) = 0;

    static BOOL CALLBACK element_callback(HELEMENT he, LPVOID param)
    {
        return static_cast<callback*>(param)->on_element(he) ? TRUE : FALSE;
    }
};

// Holds one element (HTMLayout_UseElement) for as long as the wrapper lives.
class element {
public:
    element() : he_(nullptr) { }
    element(HELEMENT he) : he_(nullptr) { set(he); }
    element(const element& other) : he_(nullptr) { set(other.he_); }
    element& operator=(const element& other)
    {
        set(other.he_);
        return *this;
    }
    ~element() { set(nullptr); }

    static element root_element(HWND hwnd)
    {
        HELEMENT root = nullptr;
        return HTMLayoutGetRootElement(hwnd, &root) == HL_DOM_OK ? element(root) : element();
    }

    operator HELEMENT() const { return he_; }
    bool is_valid() const { return he_ != nullptr; }

    const wchar_t* get_attribute(const char* name) const
    {
        LPCWSTR value = nullptr;
        return HTMLayoutGetAttributeByName(he_, name, &value) == HL_DOM_OK ? value : nullptr;
    }
    const wchar_t* get_style_attribute(const char* name) const
    {
        LPCWSTR value = nullptr;
        return HTMLayoutGetStyleAttribute(he_, name, &value) == HL_DOM_OK ? value : nullptr;
    }
    bool set_style_attribute(const char* name, const wchar_t* value)
    {
        return HTMLayoutSetStyleAttribute(he_, name, value) == HL_DOM_OK;
    }
    void select_elements(callback* cb, const char* selectors) const
    {
        HTMLayoutSelectElements(he_, selectors, &callback::element_callback, cb);
    }

private:
    void set(HELEMENT he)
    {
        if (he)
            HTMLayout_UseElement(he);
        if (he_)
            HTMLayout_UnuseElement(he_);
        he_ = he;
    }
    HELEMENT he_;
};

} // namespace dom
} // namespace htmlayout

// A windowless engine instance and its notifications. The owner creates the instance, stores it in
// hLite, gives the instance this object as its tag (HTMLiteSetTag) and HTMLite::callback as its
// callback; the instance is destroyed with this object.
class HTMLite {
public:
    HTMLITE hLite;

    HTMLite() : hLite(nullptr) { }
    HTMLite(const HTMLite&) = delete;
    HTMLite& operator=(const HTMLite&) = delete;
    virtual ~HTMLite()
    {
        if (hLite)
            HTMLiteDestroyInstance(hLite);
    }

    static LRESULT CALLBACK callback(HTMLITE instance, LPNMHDR hdr)
    {
        LPVOID tag = nullptr;
        if (HTMLiteGetTag(instance, &tag) != HL_LITE_OK || !tag)
            return 0;
        HTMLite* self = static_cast<HTMLite*>(tag);
        switch (hdr->code) {
        case HL_NOTIFY_LOAD_DATA:
            return self->on_load_data(reinterpret_cast<HL_NM_LOAD_DATA*>(hdr));
        case HL_NOTIFY_DATA_LOADED:
            return self->on_data_loaded(reinterpret_cast<HL_NM_DATA_LOADED*>(hdr));
        case HL_NOTIFY_DOCUMENT_COMPLETE:
            return self->on_document_complete();
        case HL_NOTIFY_ATTACH_BEHAVIOR:
            return self->on_attach_behavior(reinterpret_cast<HL_NM_ATTACH_BEHAVIOR*>(hdr));
        case HL_NOTIFY_REFRESH_AREA:
            return self->on_refresh_area(reinterpret_cast<HL_NM_REFRESH_AREA*>(hdr));
        case HL_NOTIFY_SET_TIMER:
            return self->on_set_timer(reinterpret_cast<HL_NM_SET_TIMER*>(hdr));
        case HL_NOTIFY_SET_CURSOR:
            return self->on_set_cursor(reinterpret_cast<HL_NM_SET_CURSOR*>(hdr));
        default:
            return 0;
        }
    }

    // Leaving the out fields alone lets the engine load the URL itself.
    virtual LRESULT on_load_data(HL_NM_LOAD_DATA*) { return 0; }
    virtual LRESULT on_data_loaded(HL_NM_DATA_LOADED*) { return 0; }
    virtual LRESULT on_document_complete() { return 0; }
    virtual LRESULT on_attach_behavior(HL_NM_ATTACH_BEHAVIOR* nm)
    {
        return htmlayout::attach_registered_behavior(nm) ? 1 : 0;
    }
    virtual LRESULT on_refresh_area(HL_NM_REFRESH_AREA*) { return 0; }
    virtual LRESULT on_set_timer(HL_NM_SET_TIMER*) { return 0; }
    virtual LRESULT on_set_cursor(HL_NM_SET_CURSOR*) { return 0; }
};
