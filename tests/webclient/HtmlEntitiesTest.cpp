/*
 * Pins down how HTML character references in text are turned into UTF-8, and what the table of
 * named entities holds. Decoding is checked from end to end with a table of inputs and results,
 * then for text containing a zero byte and for calls from several threads at once. The entity
 * table is also queried directly, by count and by name.
 */
#include "webclient/HtmlEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(HtmlEntitiesTest, ReferencesDecodeOrPassThrough)
{
    struct Case {
        const char* text;
        const char* decoded;
    };
    // Results are written as UTF-8 bytes: 8364 is U+20AC and so becomes E2 82 AC. Each input runs
    // under a trace that names it, so one failing row does not hide the others.
    const Case cases[] = {
        {"&lt;b&gt;", "<b>"},
        {"A &amp; B", "A & B"},
        {"&#x41;&#X42;&#67;", "ABC"},
        {"&#8364;", "\xE2\x82\xAC"},
        {"&euro;&nbsp;&copy;", "\xE2\x82\xAC\xC2\xA0\xC2\xA9"},
        // Unknown and unterminated named references stay as written.
        {"&ang;", "&ang;"},
        {"&unknown; x", "&unknown; x"},
        {"AT&T", "AT&T"},
        {"Smith &Co", "Smith &Co"},
        {"a & b", "a & b"},
        {"&&amp;", "&&"},
        {"&", "&"},
        {"&lt", "&lt"},
        // An unterminated numeric reference is dropped; what ended it is kept.
        {"&#65 x", " x"},
        {"&#x41", ""},
        {"&#;", ";"},
        {"&#", ""},
        {"&#xZ", "Z"},
        // Code points beyond the Basic Multilingual Plane keep all their bits.
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        // Out of range: zero, surrogates, beyond U+10FFFF and overflowing runs of digits.
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        {"&#x10000000041;", "\xEF\xBF\xBD"},
        {"勾股定理 &amp; 应用", "勾股定理 & 应用"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.decoded, DecodeHtmlEntities(c.text));
    }
}

TEST(HtmlEntitiesTest, TextWithEmbeddedZeroIsReadToItsEnd)
{
    // The length is given because a plain literal would end at the zero byte: 'a', the zero and
    // the five characters of "&amp;" make 7.
    const std::string text("a\0&amp;", 7);
    EXPECT_EQ(std::string("a\0&", 3), DecodeHtmlEntities(text));
}

TEST(HtmlEntitiesTest, TableHoldsHtml401WithoutAng)
{
    // HTML 4.01 defines 252 named entities; without "ang" 251 remain.
    EXPECT_EQ(251u, HtmlEntityCount());
    unsigned codePoint = 0;
    EXPECT_FALSE(FindHtmlEntity("ang", codePoint));
    const struct {
        const char* name;
        unsigned codePoint;
    } samples[] = {{"AElig", 198}, {"zwnj", 8204}, {"yuml", 255},  {"Yuml", 376}, {"thetasym", 977},
                   {"quot", 34},   {"rang", 9002}, {"lang", 9001}, {"sup1", 185}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(FindHtmlEntity(sample.name, codePoint));
        EXPECT_EQ(sample.codePoint, codePoint);
    }
    // Names are matched by case, as "Yuml" (376) and "yuml" (255) above also show.
    EXPECT_FALSE(FindHtmlEntity("AMP", codePoint));
    EXPECT_FALSE(FindHtmlEntity("", codePoint));
}

TEST(HtmlEntitiesTest, ManyThreadsDecodeAtOnce)
{
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed as long as the vector does not grow.
    std::vector<std::string> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = DecodeHtmlEntities("&hearts;&#x41;&lt;"); });
    for (auto& thread : threads)
        thread.join();
    // The expected literal is split because "A" is a hex digit and would otherwise be read as part
    // of the \xA5 escape.
    for (const auto& result : results)
        EXPECT_EQ("\xE2\x99\xA5"
                  "A<",
                  result);
}
