#pragma once

// CSkinConfig: the process-wide description of the skin, read from "SkinConfig.ini" in the "Skins"
// folder of the program folder on first use: the skin in use, the twelve images every skinned window
// shares, nineteen integer metrics and twenty-five colours. When the file is missing the built-in skin is
// used and the file is written with it at exit. Members are read-only for the rest of the library once
// loaded; reads happen on the UI thread.

#include "framework/CString.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

// Image slots; slot 0 has no key and stays empty.
enum SkinImage {
    kImageLogo = 1,
    kImageButtonMaxi,
    kImageButtonMini,
    kImageButtonClose,
    kImageButtonRestore,
    kImageButtonMenu,
    kImageButtonSkin,
    kImageButtonRadio,
    kImageButtonCheck,
    kImageScrollBack,
    kImageShadeBack,
    kImageProgress,
    kImageCount
};

// Integer metrics, in member order; a key that the skin's section leaves out reads as -1.
enum SkinInt {
    kFormCornerRadius,
    kFormTitleHeight,
    kFormTitleAlignCenter,
    kFormBorderDraw,
    kFormBorderWidth,
    kFormCapBorder,
    kFormCapBorderWidth,
    kFormPictureBack,
    kFromBorderPadding,
    kFormDrawShadow,
    kPushButtonBorderWidth,
    kPushButtonCornerRadius,
    kRadioButtonImageCount,
    kCheckBoxImageCount,
    kShadeBackLeft,
    kShadeBackTop,
    kShadeBackRight,
    kShadeBackBottom,
    kEditFrameWidth,
    kIntCount
};

// Colours, in member order, as ARGB; 0 means the skin leaves the colour unset.
enum SkinColor {
    kFormBackColorStart,
    kFormBackColorEnd,
    kFormBorderColor,
    kFormCapBorderColor,
    kClientColorStart,
    kClientColorEnd,
    kPushButtonFaceColor,
    kPushButtonFaceColorEnd,
    kPushButtonHoverColor,
    kPushButtonHoverColorEnd,
    kPushButtonPressedColor,
    kPushButtonPressedColorEnd,
    kPushButtonDisabledColor,
    kPushButtonBorderColor,
    kPushButtonBorderColorDisabled,
    kPushButtonBorderColorHover,
    kPushButtonBorderColorPressed,
    kButtonTextColor,
    kButtonTextGrayedColor,
    kButtonTextColorHover,
    kButtonTextColorPressed,
    kEditFrameColor,
    kEditFrameColorDis,
    kEditFrameColorHover,
    kEditFrameColorHilite,
    kColorCount
};

class CSkinConfig {
public:
    // The configuration of the program's own "Skins" folder, created on first use.
    static CSkinConfig* GetInstance();

    // Reads `skinsFolder` (with a trailing backslash) + "SkinConfig.ini".
    explicit CSkinConfig(const Win32xx::CString& skinsFolder);
    // Writes the file when it does not exist yet.
    ~CSkinConfig();

    CSkinConfig(const CSkinConfig&) = delete;
    CSkinConfig& operator=(const CSkinConfig&) = delete;

    std::shared_ptr<Gdiplus::Bitmap> GetImage(int index) const { return m_images[index]; }
    std::shared_ptr<Gdiplus::Bitmap> GetImageWrapped(int index) const { return m_images[Wrap(index)]; }
    RECT GetShadowMargins() const;
    std::shared_ptr<Gdiplus::Bitmap> GetShadowImage() const { return m_images[kImageShadeBack]; }
    // The scroll-bar sprite's cell: (image width / 16, image height / 3); (0, 0) without the image.
    SIZE GetScrollBarCellSize() const;
    // Skins folder + current skin + "\" + name, or "" when the slot has no name.
    Win32xx::CString GetImagePath(int index) const;
    Win32xx::CString GetFilePath() const { return m_skinsFolder + m_fileName; }

    static Win32xx::CString FormatColor(DWORD argb);
    // "a,r,g,b" (up to four decimal components) as ARGB; fewer components fill from the low byte up.
    // Text that is not such a list reads as 0 (unset).
    static DWORD ParseColor(const wchar_t* text);

    ULONG_PTR m_gdiplusToken;
    Win32xx::CString m_curSkin;
    Win32xx::CString m_fileName;
    Win32xx::CString m_skinsFolder;
    Win32xx::CString m_imageNames[kImageCount];
    std::shared_ptr<Gdiplus::Bitmap> m_images[kImageCount];
    int m_skinCount;
    int m_ints[kIntCount];
    HBRUSH m_clientBrush;
    DWORD m_colors[kColorCount];

private:
    static int Wrap(int index) { return ((index % kImageCount) + kImageCount) % kImageCount; }
    bool IsIniFile() const;
    void Load();
    void SetDefaults();
    void LoadImage(int index);
    void Save() const;
};

} // namespace SkinLib
