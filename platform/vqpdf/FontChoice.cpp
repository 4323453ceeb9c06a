#include "platform/vqpdf/FontChoice.h"

#include <windows.h>

#include <shlobj.h>

namespace vqpdf {

namespace {

// Files are tried in order: a Windows font first, then the free faces with the same metrics (Liberation)
// or the same script (AR PL UMing, a Song face; WenQuanYi Micro Hei, a Hei face) that a system without
// it may have in its Fonts folder.
struct Face {
    std::vector<const wchar_t*> names;
    std::vector<const wchar_t*> files;
    // Chinese faces: their Chinese names come in two encodings, and bold or italic text names the face
    // with a style suffix. Poppler cannot make these faces bold or slanted, so the plain face draws it.
    bool chinese = false;
};

std::vector<const wchar_t*> Then(std::vector<const wchar_t*> first, const std::vector<const wchar_t*>& next)
{
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

const std::vector<Face>& Faces()
{
    // Chinese faces that the system lacks fall back to a Song face, as Chinese body text is set in one.
    static const std::vector<const wchar_t*> song = {L"simsun.ttc", L"uming.ttc", L"wqy-microhei.ttc"};
    static const std::vector<const wchar_t*> hei = {L"simhei.ttf", L"msyh.ttc", L"msyh.ttf", L"wqy-microhei.ttc"};
    static const std::vector<Face> faces = {
        // The standard 14 fonts, whose styles are names of their own. Poppler reads the usual other names
        // of these (Arial, TimesNewRoman, CourierNew with their style suffixes) as the standard names.
        {{L"Helvetica"}, {L"arial.ttf", L"LiberationSans-Regular.ttf"}},
        {{L"Helvetica-Bold"}, {L"arialbd.ttf", L"LiberationSans-Bold.ttf"}},
        {{L"Helvetica-Oblique"}, {L"ariali.ttf", L"LiberationSans-Italic.ttf"}},
        {{L"Helvetica-BoldOblique"}, {L"arialbi.ttf", L"LiberationSans-BoldItalic.ttf"}},
        {{L"Times-Roman"}, {L"times.ttf", L"LiberationSerif-Regular.ttf"}},
        {{L"Times-Bold"}, {L"timesbd.ttf", L"LiberationSerif-Bold.ttf"}},
        {{L"Times-Italic"}, {L"timesi.ttf", L"LiberationSerif-Italic.ttf"}},
        {{L"Times-BoldItalic"}, {L"timesbi.ttf", L"LiberationSerif-BoldItalic.ttf"}},
        {{L"Courier"}, {L"cour.ttf", L"LiberationMono-Regular.ttf"}},
        {{L"Courier-Bold"}, {L"courbd.ttf", L"LiberationMono-Bold.ttf"}},
        {{L"Courier-Oblique"}, {L"couri.ttf", L"LiberationMono-Italic.ttf"}},
        {{L"Courier-BoldOblique"}, {L"courbi.ttf", L"LiberationMono-BoldItalic.ttf"}},
        // Poppler finds Symbol's glyphs by their Unicode names, so a serif face with Greek stands in.
        {{L"Symbol"}, {L"symbol.ttf", L"LiberationSerif-Regular.ttf"}},
        {{L"ZapfDingbats"}, {L"wingding.ttf"}},
        // "SimSun" is also poppler's fallback for any simplified Chinese (Adobe-GB1) font.
        {{L"SimSun", L"NSimSun", L"宋体", L"新宋体"}, song, true},
        {{L"STSong", L"STSong-Light", L"华文宋体"}, Then({L"stsong.ttf"}, song), true},
        {{L"SimHei", L"黑体", L"STHeiti", L"华文黑体"}, hei, true},
        {{L"MicrosoftYaHei", L"Microsoft YaHei", L"微软雅黑"}, Then({L"msyh.ttc", L"msyh.ttf"}, hei), true},
        {{L"KaiTi", L"KaiTi_GB2312", L"楷体", L"楷体_GB2312", L"STKaiti", L"华文楷体"},
         Then({L"simkai.ttf", L"stkaiti.ttf"}, song),
         true},
        {{L"FangSong", L"FangSong_GB2312", L"仿宋", L"仿宋_GB2312", L"STFangsong", L"华文仿宋"},
         Then({L"simfang.ttf", L"stfangso.ttf"}, song),
         true},
        // Poppler's fallback for a CID font of any other collection, or of none: a face with the most of
        // the CJK characters.
        {{L"ArialUnicode"}, {L"arialuni.ttf", L"simsun.ttc", L"wqy-microhei.ttc", L"uming.ttc"}},
    };
    return faces;
}

const wchar_t* const kStyleSuffixes[] = {L",Bold", L",Italic", L",BoldItalic"};

std::string Encode(const std::wstring& text, UINT codePage)
{
    int size =
        WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Chinese producers write the names in the ANSI code page of a Chinese Windows.
constexpr UINT kChineseCodePage = 936;

} // namespace

std::vector<FontFile> ChooseFontFiles(const std::wstring& fontsFolder)
{
    std::vector<FontFile> chosen;
    for (const Face& face : Faces()) {
        std::wstring found;
        for (const wchar_t* file : face.files) {
            std::wstring path = fontsFolder + L"\\" + file;
            if (IsFile(path)) {
                found = path;
                break;
            }
        }
        if (found.empty())
            continue;
        const std::string path = Encode(found, CP_UTF8);
        for (const wchar_t* name : face.names) {
            std::vector<std::wstring> spellings = {name};
            if (face.chinese) {
                for (const wchar_t* suffix : kStyleSuffixes)
                    spellings.push_back(std::wstring(name) + suffix);
            }
            for (const std::wstring& spelling : spellings) {
                const std::string utf8 = Encode(spelling, CP_UTF8);
                chosen.push_back({utf8, path});
                const std::string chinese = Encode(spelling, kChineseCodePage);
                if (face.chinese && chinese != utf8)
                    chosen.push_back({chinese, path});
            }
        }
    }
    return chosen;
}

std::wstring SystemFontsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0])
        return folder;
    UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(folder) + L"\\Fonts";
}

} // namespace vqpdf
