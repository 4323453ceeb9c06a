// The frame both device links share: frames split at any byte still arrive whole, and after anything
// bad the reader finds the next good frame.

#include "platform/devicelink/DeviceFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using DeviceLink::CFrameReader;
using DeviceLink::EncodeFrame;
using DeviceLink::Frame;

namespace {

std::vector<std::string> ReadAll(CFrameReader& reader)
{
    std::vector<std::string> payloads;
    Frame frame;
    while (reader.Next(frame))
        payloads.push_back(std::to_string(frame.type) + ":" + frame.payload);
    return payloads;
}

TEST(DeviceFrameTest, FramesFedOneByteAtATimeArriveWholeAndInOrder)
{
    const std::string stream = EncodeFrame(1, "first") + EncodeFrame(2, std::string("\xA5\x5A\x00", 3)) +
        EncodeFrame(3, "") + EncodeFrame(4, std::string(300, 'x'));
    CFrameReader reader(1000);
    std::vector<std::string> got;
    for (char byte : stream) {
        reader.Feed(&byte, 1);
        const std::vector<std::string> more = ReadAll(reader);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(
        got,
        (std::vector<std::string>{"1:first", std::string("2:\xA5\x5A\x00", 5), "3:", "4:" + std::string(300, 'x')}));
    EXPECT_EQ(reader.Dropped(), 0u);
}

TEST(DeviceFrameTest, AfterAnythingBadTheNextGoodFrameIsFound)
{
    std::string badChecksum = EncodeFrame(1, "bad");
    badChecksum.back() = static_cast<char>(badChecksum.back() + 1);
    // A frame whose announced length is over the limit, with a good frame inside what it would cover.
    const std::string overlong = std::string("\xA5\x5A\x01\xFF\x00", 5);
    struct Case {
        const char* what;
        std::string bad;
    };
    const Case cases[] = {
        {"noise", "noise"},
        {"a broken checksum", badChecksum},
        {"an overlong length", overlong},
        {"a lone sync byte", "\xA5"},
        {"sync bytes in the wrong order", "\x5A\xA5"},
        {"a header cut short", std::string("\xA5\x5A\x01", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFrameReader reader(64);
        const std::string stream = EncodeFrame(1, "before") + c.bad + EncodeFrame(1, "after");
        reader.Feed(stream.data(), stream.size());
        EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"1:before", "1:after"}));
        EXPECT_GT(reader.Dropped(), 0u);
    }
}

} // namespace
