/*
 * Connects a setting to the skin object found for its window at construction; the enable calls
 * then forward to that object, while an empty setting reports FALSE or ignores them.
 */
#include "skin/StyleSetting.h"

namespace SkinLib {

CStyleSetting::CStyleSetting(HWND wnd) : m_object(nullptr)
{
    AttachSkinObject(wnd, this);
}

BOOL CStyleSetting::IsSkinEnabled()
{
    return m_object != nullptr ? m_object->IsSkinEnabled() : FALSE;
}

void CStyleSetting::EnableSkin(BOOL enable)
{
    if (m_object != nullptr)
        m_object->EnableSkin(enable);
}

BOOL CStyleSetting::AttachSkinObject(HWND wnd, CStyleSetting* setting)
{
    if (!::IsWindow(wnd))
        return FALSE;
    setting->m_object = SubClassMap::Find(wnd);
    return setting->m_object != nullptr;
}

} // namespace SkinLib
