/*
 * Keeps the skin description in an INI file through the Windows profile functions. The constructor
 * starts GDI+ and runs Load, which reads the skin's own section, or calls SetDefaults when there
 * is no file; both fill the same image, integer and colour arrays, indexed by the enums in the
 * header. Load ends by making the client brush from the finished colours. The destructor saves
 * first, then frees brush and images, and shuts GDI+ down last.
 */
#include "skin/SkinConfig.h"

#include "foundation/AppInfo.h"
#include "foundation/CriticalSection.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/FileUtils.h"

#include <cwchar>

namespace SkinLib {

namespace {

const wchar_t kProfileSection[] = L"skinprofile";
const wchar_t kNoSkin[] = L"NoSkin";

// One row per SkinImage value, in the same order, since Load, SetDefaults and Save pair key and
// slot by index alone. Row 0 is a filler for the unused slot 0.
struct ImageKey {
    const wchar_t* key;
    // File name below the skin's folder. It is used only when the configuration file is missing: a
    // key absent from an existing file leaves the slot without an image.
    const wchar_t* builtIn;
};

// The twelfth image is kept under the key "Logo.png", the first image's built-in name; skins in the
// field carry it so.
const ImageKey kImageKeys[kImageCount] = {
    {L"", L""},
    {L"logoimage", L"Logo.png"},
    {L"button_maxi", L"SysButtons\\最大化图标.png"},
    {L"button_mini", L"SysButtons\\最小化.png"},
    {L"button_close", L"SysButtons\\关闭按钮.png"},
    {L"button_restore", L"SysButtons\\restore.png"},
    {L"button_menu", L"SysButtons\\sysmenu.png"},
    {L"button_skin", L"SysButtons\\skin.png"},
    {L"button_radio", L"radiobutton.png"},
    {L"button_check", L"checkbox.png"},
    {L"scroll_back", L"Scrollbar.png"},
    {L"shadeback", L"ShadeBack.png"},
    {L"Logo.png", L"PbBack.png"},
};

struct IntKey {
    const wchar_t* key;
    int builtIn;
};

// "fromborderpadding" is the key as skins spell it.
const IntKey kIntKeys[kIntCount] = {
    {L"formcornerradius", 0},      {L"formtitleheight", 38},      {L"formtitlealigncenter", 1},
    {L"formborderdraw", 1},        {L"formborderwidth", 1},       {L"formcapborder", 1},
    {L"formcapborderwidth", 1},    {L"formpictureback", 0},       {L"fromborderpadding", 3},
    {L"formdrawshadow", 1},        {L"pushbuttonborderwidth", 1}, {L"pushbuttoncornerradius", 3},
    {L"radiobuttonimagecount", 8}, {L"checkboximagecount", 8},    {L"shadebackleft", 6},
    {L"shadebacktop", 5},          {L"shadebackright", 6},        {L"shadebackbottom", 8},
    {L"editframewidth", 1},
};

struct ColorKey {
    const wchar_t* key;
    DWORD builtIn;
};

// Packs alpha into the top byte and blue into the lowest: Argb(255, 8, 173, 218) gives 0xFF08ADDA.
// The parts are not masked, so each has to lie within 0 to 255.
constexpr DWORD Argb(DWORD a, DWORD r, DWORD g, DWORD b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Rows follow the order of SkinColor, as the index is the only link between the two. The four
// button text colours are 0 here, so the built-in skin leaves them unset.
const ColorKey kColorKeys[kColorCount] = {
    {L"formbackcolorstart", Argb(255, 8, 173, 218)},
    {L"formbackcolorend", Argb(255, 8, 173, 218)},
    {L"formbordercolor", Argb(255, 242, 242, 241)},
    {L"formcapbordercolor", Argb(255, 82, 197, 226)},
    {L"clientcolorstart", Argb(255, 237, 237, 237)},
    {L"clientcolorend", Argb(255, 237, 237, 237)},
    {L"pushbuttonfacecolor", Argb(255, 221, 221, 221)},
    {L"pushbuttonfacecolorend", Argb(255, 221, 221, 221)},
    {L"pushbuttonhovercolor", Argb(255, 190, 230, 253)},
    {L"pushbuttonhovercolorend", Argb(255, 190, 230, 253)},
    {L"pushbuttonpressedcolor", Argb(255, 196, 229, 246)},
    {L"pushbuttonpressedcolorend", Argb(255, 196, 229, 246)},
    {L"pushbuttondisabledcolor", Argb(255, 150, 150, 150)},
    {L"pushbuttonbordercolor", Argb(255, 112, 112, 112)},
    {L"pushbuttonbordercolordisabled", Argb(255, 200, 200, 200)},
    {L"pushbuttonbordercolorhover", Argb(255, 60, 127, 177)},
    {L"pushbuttonbordercolorpressed", Argb(255, 44, 98, 139)},
    {L"buttontextcolor", 0},
    {L"buttontextgrayedcolor", 0},
    {L"buttontextcolorhover", 0},
    {L"buttontextcolorpressed", 0},
    {L"editframecolor", Argb(255, 153, 153, 153)},
    {L"editframecolordis", Argb(255, 153, 153, 153)},
    {L"editframecolorhover", Argb(255, 8, 173, 218)},
    {L"editframecolorhilite", Argb(255, 8, 173, 218)},
};

// The integer of the key, or -1 when the key is missing or its value is not a whole decimal number.
int ReadInt(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    wchar_t text[64] = {};
    ::GetPrivateProfileStringW(section, key, L"", text, 64, path);
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text)
        return -1;
    while (*end == L' ' || *end == L'\t')
        ++end;
    // Only blanks may follow the number: "12 " gives 12, while "12px" gives -1.
    return *end == L'\0' ? static_cast<int>(value) : -1;
}

Utils::CriticalSection& InstanceLock()
{
    static Utils::CriticalSection lock;
    return lock;
}

} // namespace

CSkinConfig* CSkinConfig::GetInstance()
{
    static std::unique_ptr<CSkinConfig> instance;
    // The lock is taken before the test, so two threads calling at once cannot both create an
    // instance. The static pointer keeps ownership; callers must not delete what they get.
    Utils::ScopedLock lock(InstanceLock());
    if (!instance)
        instance.reset(new CSkinConfig(Win32xx::CString(Utils::GetAppFolder()) + L"Skins\\"));
    return instance.get();
}

CSkinConfig::CSkinConfig(const Win32xx::CString& skinsFolder)
    : m_gdiplusToken(0), m_curSkin(L"Default"), m_fileName(L"SkinConfig.ini"), m_skinsFolder(skinsFolder),
      m_skinCount(0), m_ints(), m_clientBrush(nullptr), m_colors()
{
    Gdiplus::GdiplusStartupInput input;
    // GDI+ has to be running before Load creates the first bitmap.
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    for (int& value : m_ints)
        value = -1;
    if (IsIniFile())
        Load();
}

CSkinConfig::~CSkinConfig()
{
    if (IsIniFile())
        Save();
    if (m_clientBrush != nullptr)
        ::DeleteObject(m_clientBrush);
    // GDI+ objects have to be released before GdiplusShutdown. This drops only the references held
    // here, so users of GetImage must let go of theirs earlier.
    for (auto& image : m_images)
        image.reset();
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

bool CSkinConfig::IsIniFile() const
{
    return m_fileName.GetLength() >= 4 && m_fileName.Right(4).CompareNoCase(L".ini") == 0;
}

void CSkinConfig::Load()
{
    const Win32xx::CString path = GetFilePath();
    if (!Utils::FileExists(path.GetStdString())) {
        SetDefaults();
        m_skinCount = 1;
    } else {
        wchar_t section[261] = {};
        ::GetPrivateProfileStringW(kProfileSection, L"cur_skin", kNoSkin, section, 261, path);
        // Set before the image loop, because LoadImage builds its path from m_curSkin. Without a
        // "cur_skin" entry the folder is "Default", while the keys are still looked up under the
        // name in `section`.
        m_curSkin = std::wcscmp(section, kNoSkin) == 0 ? Win32xx::CString(L"Default") : Win32xx::CString(section);
        m_skinCount = static_cast<int>(::GetPrivateProfileIntW(kProfileSection, L"skincount", 0, path));
        for (int index = 1; index < kImageCount; ++index) {
            wchar_t name[MAX_PATH + 1] = {};
            ::GetPrivateProfileStringW(section, kImageKeys[index].key, L"", name, MAX_PATH + 1, path);
            m_imageNames[index] = name;
            LoadImage(index);
        }
        for (int index = 0; index < kIntCount; ++index)
            m_ints[index] = ReadInt(section, kIntKeys[index].key, path);
        for (int index = 0; index < kColorCount; ++index) {
            wchar_t text[64] = {};
            ::GetPrivateProfileStringW(section, kColorKeys[index].key, L"0,0,0,0", text, 64, path);
            m_colors[index] = ParseColor(text);
        }
    }
    // An unset client colour falls back to the system's button face. GetSysColor returns red in
    // the low byte, so the parts are taken out and packed anew in ARGB order, with full alpha.
    if (m_colors[kClientColorStart] == 0)
        m_colors[kClientColorStart] = 0xFF000000 |
            Argb(0, GetRValue(::GetSysColor(COLOR_BTNFACE)), GetGValue(::GetSysColor(COLOR_BTNFACE)),
                 GetBValue(::GetSysColor(COLOR_BTNFACE)));
    // The reverse step for GDI: 0xFF08ADDA becomes RGB(8, 173, 218), and the alpha is dropped
    // because a solid brush has none.
    const DWORD client = m_colors[kClientColorStart];
    m_clientBrush = ::CreateSolidBrush(RGB((client >> 16) & 0xFF, (client >> 8) & 0xFF, client & 0xFF));
}

void CSkinConfig::SetDefaults()
{
    for (int index = 1; index < kImageCount; ++index) {
        m_imageNames[index] = kImageKeys[index].builtIn;
        LoadImage(index);
    }
    for (int index = 0; index < kIntCount; ++index)
        m_ints[index] = kIntKeys[index].builtIn;
    for (int index = 0; index < kColorCount; ++index)
        m_colors[index] = kColorKeys[index].builtIn;
}

void CSkinConfig::LoadImage(int index)
{
    m_images[index].reset();
    if (m_imageNames[index].IsEmpty())
        return;
    const Win32xx::CString path = m_skinsFolder + m_curSkin + L"\\" + m_imageNames[index];
    m_images[index].reset(Utils::LoadBitmapFile(path));
}

// Writes the current values only as a first file, so an existing file is left as it is. The
// existence test has to come before the first write, as that write creates the file.
void CSkinConfig::Save() const
{
    const Win32xx::CString path = GetFilePath();
    if (Utils::FileExists(path.GetStdString()))
        return;
    ::WritePrivateProfileStringW(kProfileSection, L"cur_skin", m_curSkin, path);
    for (int index = 1; index < kImageCount; ++index)
        ::WritePrivateProfileStringW(m_curSkin, kImageKeys[index].key, m_imageNames[index], path);
    for (int index = 0; index < kIntCount; ++index) {
        Win32xx::CString value;
        value.Format(L"%d", m_ints[index]);
        ::WritePrivateProfileStringW(m_curSkin, kIntKeys[index].key, value, path);
    }
    for (int index = 0; index < kColorCount; ++index)
        ::WritePrivateProfileStringW(m_curSkin, kColorKeys[index].key, FormatColor(m_colors[index]), path);
}

RECT CSkinConfig::GetShadowMargins() const
{
    return RECT{m_ints[kShadeBackLeft], m_ints[kShadeBackTop], m_ints[kShadeBackRight], m_ints[kShadeBackBottom]};
}

// The sprite is a grid of 16 columns and 3 rows, and the division drops remainders: a 256 x 50
// image gives cells of 16 x 16. With the zero size, CSkinEdit reserves no room for scroll bars.
SIZE CSkinConfig::GetScrollBarCellSize() const
{
    const auto& image = m_images[kImageScrollBack];
    if (!image)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(image->GetWidth() / 16), static_cast<LONG>(image->GetHeight() / 3)};
}

Win32xx::CString CSkinConfig::GetImagePath(int index) const
{
    // Wrap brings the index into range: -1 gives slot 12, and 13 gives slot 0, which has no name.
    const Win32xx::CString& name = m_imageNames[Wrap(index)];
    if (name.IsEmpty())
        return Win32xx::CString();
    return m_skinsFolder + m_curSkin + L"\\" + name;
}

Win32xx::CString CSkinConfig::FormatColor(DWORD argb)
{
    Win32xx::CString text;
    text.Format(L"%d,%d,%d,%d", static_cast<int>((argb >> 24) & 0xFF), static_cast<int>((argb >> 16) & 0xFF),
                static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF));
    return text;
}

// Shifts the value up a byte for each component: "255,8,173,218" gives 0xFF, 0xFF08, 0xFF08AD and
// 0xFF08ADDA in turn. Components are added unmasked, so one above 255 would carry into the byte
// above it.
DWORD CSkinConfig::ParseColor(const wchar_t* text)
{
    DWORD value = 0;
    const wchar_t* cursor = text;
    for (int component = 0; component < 4 && cursor != nullptr; ++component) {
        wchar_t* end = nullptr;
        const long number = std::wcstol(cursor, &end, 10);
        // A component that is no number makes the whole colour unset.
        if (end == cursor)
            return 0;
        value = (value << 8) + static_cast<DWORD>(number);
        cursor = (end != nullptr && *end == L',') ? end + 1 : nullptr;
    }
    return value;
}

} // namespace SkinLib
