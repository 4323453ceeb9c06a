/*
 * Turns character references into UTF-8 in a single pass. DecodeHtmlEntities feeds each byte to a
 * small state machine, which withholds a reference from the output until a byte completes or
 * breaks it. Names are looked up in the constant table and numbers grow through a capped
 * accumulator, and both end in the same UTF-8 writer. Finish has to follow the last byte, or a
 * trailing "&" or unfinished name would be lost. Each call has its own decoder, so calls share
 * nothing but constant data.
 */
#include "webclient/HtmlEntities.h"

#include "foundation/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct NamedReference {
    const char* name;
    unsigned codePoint;
};

// The named character references of HTML 4.01, less "ang", sorted by name in byte order so that a name
// is found by binary search. A constant table needs no filling, so any thread may decode at any time.
const NamedReference kNamedReferences[] = {
    {"AElig", 198},    {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},    {"Aring", 197},
    {"Atilde", 195},   {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},  {"Chi", 935},      {"Dagger", 8225},
    {"Delta", 916},    {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},   {"Epsilon", 917},
    {"Eta", 919},      {"Euml", 203},    {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},    {"Igrave", 204},
    {"Iota", 921},     {"Iuml", 207},    {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},       {"Ntilde", 209},
    {"Nu", 925},       {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},   {"Omega", 937},
    {"Omicron", 927},  {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},    {"Phi", 934},      {"Pi", 928},
    {"Prime", 8243},   {"Psi", 936},     {"Rho", 929},     {"Scaron", 352},  {"Sigma", 931},    {"THORN", 222},
    {"Tau", 932},      {"Theta", 920},   {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},   {"Upsilon", 933},
    {"Uuml", 220},     {"Xi", 926},      {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},     {"aacute", 225},
    {"acirc", 226},    {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501}, {"alpha", 945},
    {"amp", 38},       {"and", 8743},    {"aring", 229},   {"asymp", 8776},  {"atilde", 227},   {"auml", 228},
    {"bdquo", 8222},   {"beta", 946},    {"brvbar", 166},  {"bull", 8226},   {"cap", 8745},     {"ccedil", 231},
    {"cedil", 184},    {"cent", 162},    {"chi", 967},     {"circ", 710},    {"clubs", 9827},   {"cong", 8773},
    {"copy", 169},     {"crarr", 8629},  {"cup", 8746},    {"curren", 164},  {"dArr", 8659},    {"dagger", 8224},
    {"darr", 8595},    {"deg", 176},     {"delta", 948},   {"diams", 9830},  {"divide", 247},   {"eacute", 233},
    {"ecirc", 234},    {"egrave", 232},  {"empty", 8709},  {"emsp", 8195},   {"ensp", 8194},    {"epsilon", 949},
    {"equiv", 8801},   {"eta", 951},     {"eth", 240},     {"euml", 235},    {"euro", 8364},    {"exist", 8707},
    {"fnof", 402},     {"forall", 8704}, {"frac12", 189},  {"frac14", 188},  {"frac34", 190},   {"frasl", 8260},
    {"gamma", 947},    {"ge", 8805},     {"gt", 62},       {"hArr", 8660},   {"harr", 8596},    {"hearts", 9829},
    {"hellip", 8230},  {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},   {"igrave", 236},   {"image", 8465},
    {"infin", 8734},   {"int", 8747},    {"iota", 953},    {"iquest", 191},  {"isin", 8712},    {"iuml", 239},
    {"kappa", 954},    {"lArr", 8656},   {"lambda", 955},  {"lang", 9001},   {"laquo", 171},    {"larr", 8592},
    {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727},  {"loz", 9674},
    {"lrm", 8206},     {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},       {"macr", 175},     {"mdash", 8212},
    {"micro", 181},    {"middot", 183},  {"minus", 8722},  {"mu", 956},      {"nabla", 8711},   {"nbsp", 160},
    {"ndash", 8211},   {"ne", 8800},     {"ni", 8715},     {"not", 172},     {"notin", 8713},   {"nsub", 8836},
    {"ntilde", 241},   {"nu", 957},      {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},    {"ograve", 242},
    {"oline", 8254},   {"omega", 969},   {"omicron", 959}, {"oplus", 8853},  {"or", 8744},      {"ordf", 170},
    {"ordm", 186},     {"oslash", 248},  {"otilde", 245},  {"otimes", 8855}, {"ouml", 246},     {"para", 182},
    {"part", 8706},    {"permil", 8240}, {"perp", 8869},   {"phi", 966},     {"pi", 960},       {"piv", 982},
    {"plusmn", 177},   {"pound", 163},   {"prime", 8242},  {"prod", 8719},   {"prop", 8733},    {"psi", 968},
    {"quot", 34},      {"rArr", 8658},   {"radic", 8730},  {"rang", 9002},   {"raquo", 187},    {"rarr", 8594},
    {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971},  {"rho", 961},
    {"rlm", 8207},     {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},  {"scaron", 353},   {"sdot", 8901},
    {"sect", 167},     {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},  {"sim", 8764},     {"spades", 9824},
    {"sub", 8834},     {"sube", 8838},   {"sum", 8721},    {"sup", 8835},    {"sup1", 185},     {"sup2", 178},
    {"sup3", 179},     {"supe", 8839},   {"szlig", 223},   {"tau", 964},     {"there4", 8756},  {"theta", 952},
    {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},    {"trade", 8482},
    {"uArr", 8657},    {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},   {"ugrave", 249},   {"uml", 168},
    {"upsih", 978},    {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472}, {"xi", 958},       {"yacute", 253},
    {"yen", 165},      {"yuml", 255},    {"zeta", 950},    {"zwj", 8205},    {"zwnj", 8204},
};

const unsigned kReplacementCharacter = 0xFFFD;
// Accumulate uses the value one past this, 0x110000, as its mark for "out of range".
const unsigned kLastCodePoint = 0x10FFFF;

// Plain range checks do not depend on the locale. The bytes of a multi-byte UTF-8 character lie
// outside both ranges, so they end a name.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Grows a numeric reference by one digit; a value past the last code point stays just past it, so a
// long run of digits can neither overflow nor wrap back into range.
unsigned Accumulate(unsigned value, unsigned base, unsigned digit)
{
    if (value > kLastCodePoint)
        return value;
    // Fits in 32 bits: the largest case, 0x10FFFF * 16 + 15, is 0x10FFFFF. In base 10, 111411
    // followed by the digit 2 gives 1114112, which is 0x110000 and therefore the cap.
    const unsigned grown = value * base + digit;
    return grown > kLastCodePoint ? kLastCodePoint + 1 : grown;
}

// Zero, surrogates and values beyond Unicode are written as U+FFFD.
void AppendCodePoint(std::string& out, unsigned c)
{
    // The capped value from Accumulate ends up here too. Surrogates have no valid UTF-8 form, and
    // a zero would put a NUL byte into the text.
    if (c == 0 || c > kLastCodePoint || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacementCharacter;
    // The lead byte gives the length, and each later byte carries six bits. 8364 is 0x20AC and
    // takes three bytes: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Each state tells what is withheld from the output: nothing, a lone "&", "&" with the letters in
// m_name, or, in the last three, a numeric reference of which at most the value is kept. Its
// spelling is gone, so a broken one cannot be written back.
enum class State {
    Normal,
    AfterAmpersand,
    Name,
    NumericStart,
    Decimal,
    Hexadecimal,
};

// Reads a text byte by byte into `out`: a character reference is written as the character it names once
// it is complete, the rest as it is.
class ReferenceDecoder {
public:
    explicit ReferenceDecoder(std::string& out) : m_out(out) { }

    // A byte that breaks a reference may itself open the next one. In "&&amp;" the second "&"
    // makes the first come out as text and then starts its own reference, so the result is "&&".
    void Take(char c)
    {
        if (m_state != State::Normal && TakeInReference(c))
            return;
        // Normal text, or the byte that ended a reference, read again as normal text.
        if (c == '&')
            m_state = State::AfterAmpersand;
        else
            m_out += c;
    }

    // The text's end: an unfinished named reference is kept as written, a numeric one dropped.
    void Finish()
    {
        // The state is not reset here, so a decoder serves one text.
        if (m_state == State::AfterAmpersand)
            m_out += '&';
        else if (m_state == State::Name)
            m_out += '&' + m_name;
    }

private:
    // True when the byte belongs to the reference; false, with normal text again, when it ends it unread.
    bool TakeInReference(char c)
    {
        switch (m_state) {
        case State::AfterAmpersand:
            return TakeAfterAmpersand(c);
        case State::Name:
            return TakeInName(c);
        case State::NumericStart:
            return TakeNumericStart(c);
        case State::Decimal:
            // The two bases differ only in what counts as a digit; -1 tells TakeDigit that this
            // byte ends the number.
            return TakeDigit(c, 10, IsDigit(c) ? c - '0' : -1);
        case State::Hexadecimal:
            return TakeDigit(c, 16, Utils::HexValue(c));
        // Take filters this state out before calling; the case completes the switch.
        case State::Normal:
            break;
        }
        return false;
    }

    // Only "#" or a letter continues a reference. In "a & b" the space releases the withheld "&"
    // and is then read as normal text, so the text comes out unchanged.
    bool TakeAfterAmpersand(char c)
    {
        if (c == '#') {
            m_state = State::NumericStart;
            return true;
        }
        if (IsLetter(c)) {
            m_name.assign(1, c);
            m_state = State::Name;
            return true;
        }
        m_out += '&';
        m_state = State::Normal;
        return false;
    }

    // The name is looked up only when ";" arrives, so "&lt " stays as written. For the unknown
    // "&foo;" this writes "&foo" and returns false, and Take then adds the ";".
    bool TakeInName(char c)
    {
        if (IsLetter(c) || IsDigit(c)) {
            m_name += c;
            return true;
        }
        // Set before the outcome is known, because each way out below ends the reference.
        m_state = State::Normal;
        unsigned codePoint = 0;
        if (c == ';' && FindHtmlEntity(m_name, codePoint)) {
            AppendCodePoint(m_out, codePoint);
            return true;
        }
        m_out += '&';
        m_out += m_name;
        return false;
    }

    // The "&#" is already consumed and is not written back: "&#z" leaves just "z".
    bool TakeNumericStart(char c)
    {
        if (IsDigit(c)) {
            m_value = static_cast<unsigned>(c - '0');
            m_state = State::Decimal;
            return true;
        }
        m_state = State::Normal;
        if (c == 'x' || c == 'X') {
            // Clears what an earlier reference left. The decimal branch needs no clearing, as its
            // first digit overwrites the value.
            m_value = 0;
            m_state = State::Hexadecimal;
            return true;
        }
        return false;
    }

    // `digit` is the byte's value in `base`, negative for a byte that is no digit of it.
    bool TakeDigit(char c, unsigned base, int digit)
    {
        // For "&#65;" the value is 6 after the first digit and 6 * 10 + 5 = 65 after the second,
        // and the ";" writes "A". In "&#65 b" the space ends the number unread, which leaves " b".
        if (digit >= 0) {
            m_value = Accumulate(m_value, base, static_cast<unsigned>(digit));
            return true;
        }
        m_state = State::Normal;
        if (c == ';') {
            AppendCodePoint(m_out, m_value);
            return true;
        }
        return false;
    }

    // Belongs to the caller and must outlive the decoder.
    std::string& m_out;
    State m_state = State::Normal;
    // Meaningful only in state Name, where it holds at least one letter; the next named reference
    // overwrites it.
    std::string m_name;
    unsigned m_value = 0;
};

} // namespace

// The search yields the first entry not less than the name, which need not be equal: "ang" lands
// on "aring", and the comparison after it turns that into a miss. On a miss codePoint is left
// untouched. The strcmp order must match the table's, capitals before small letters, or existing
// names would not be found.
bool FindHtmlEntity(const std::string& name, unsigned& codePoint)
{
    const NamedReference* end = std::end(kNamedReferences);
    const NamedReference* found = std::lower_bound(
        std::begin(kNamedReferences), end, name,
        [](const NamedReference& entry, const std::string& key) { return std::strcmp(entry.name, key.c_str()) < 0; });
    if (found == end || name != found->name)
        return false;
    codePoint = found->codePoint;
    return true;
}

// Taken from the table itself, so it follows when a row is added or removed.
size_t HtmlEntityCount()
{
    return std::size(kNamedReferences);
}

// Decoded characters are not read again: "&amp;lt;" gives "&lt;", not "<".
std::string DecodeHtmlEntities(const std::string& text)
{
    std::string out;
    // Enough for the whole result: no reference is shorter than the UTF-8 bytes it turns into.
    out.reserve(text.size());
    ReferenceDecoder decoder(out);
    for (const char c : text)
        decoder.Take(c);
    decoder.Finish();
    return out;
}
