/*
 * Checks the scrambled token that signs a user in to the web pages, and the page links that carry
 * it. Scrambling combines the text with a repeating key, writes the bytes as hex and encodes that
 * as Base64; Unscramble undoes these steps so that a test can read a token's contents. The link
 * tests use a made-up token with awkward characters to check the escaping and the pages given to
 * each user type.
 */
#include "webclient/WebAppLinks.h"
#include "webclient/WebApiClient.h"

#include "foundation/AppInfo.h"
#include "foundation/Base64.h"
#include "foundation/FormEncoding.h"

#include <gtest/gtest.h>

namespace {

// The reverse of the scramble, as the web site does it.
std::string Unscramble(const std::string& token)
{
    std::string base64;
    for (char c : token) {
        if (c != '\r' && c != '\n')
            base64 += c;
    }
    // A character's position in this string is its six-bit value.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string hex;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : base64) {
        if (c == '=')
            break;
        // Six bits come in per character and a byte leaves once eight are there. For "QU", 16 and
        // 20 give 0x414 in 12 bits; shifting by 4 yields 0x41, 'A', and 4 bits stay for the next
        // byte.
        buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            hex += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    const unsigned char key[8] = {0x5a, 0x1c, 0x93, 0xe0, 0xb4, 0x7d, 0x2f, 0x68};
    std::string text;
    // Two hex digits make one byte, so i / 2 is the byte's index, and the key starts again after
    // eight bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16) ^ key[(i / 2) % 8]);
    return text;
}

} // namespace

TEST(RedirectTokenTest, ScrambleIsBase64OfHexOfTheKeyedBytes)
{
    // 'a'^0x5a, 'b'^0x1c, 'c'^0x93 = 3b 7e f0.
    EXPECT_EQ(Base64().Encode("3b7ef0", 6), WebApiClient::ScrambleText(3, "abc"));
    EXPECT_EQ("abc", Unscramble(WebApiClient::ScrambleText(3, "abc")));
    // A byte of 0x80 and above after the key is still two digits.
    EXPECT_EQ(Base64().Encode("f0", 2), WebApiClient::ScrambleText(1, "\xaa"));
    // The count never reads past the text.
    EXPECT_EQ(WebApiClient::ScrambleText(3, "abc"), WebApiClient::ScrambleText(50, "abc"));
    EXPECT_EQ("", WebApiClient::ScrambleText(-1, "abc"));
}

TEST(RedirectTokenTest, LongTextsBreakTheBase64LineAfter76Characters)
{
    // 28 bytes give 56 hex digits and 76 Base64 characters, exactly one full line. With 29 bytes
    // it is 58 digits and 80 characters, so a break follows the 76th.
    EXPECT_EQ(std::string::npos, WebApiClient::ScrambleText(28, std::string(28, 'x')).find("\r\n"));
    EXPECT_EQ(76u, WebApiClient::ScrambleText(29, std::string(29, 'x')).find("\r\n"));
}

TEST(RedirectTokenTest, TokenCarriesTheAccessTokenAndVersion)
{
    // Declared before the client, which is given its address, so that it outlives the client.
    UserInfo user;
    user.access_token = "b0d9f4d7c64c2e1df463474c99830a71f8426263";
    WebApiClient client(&user);
    EXPECT_EQ("Token=" + user.access_token + "&Version=" + Utils::GetAppVersion(),
              Unscramble(client.MakeRedirectToken()));
}

TEST(WebAppLinksTest, PagesFollowTheUserTypeWithTheTokenEncoded)
{
    // Holds '+', '/', '=' and a line break, which must not reach the address unescaped.
    const std::string token = "QUJD+/=\r\nRA==";
    WebAppLinks links;
    links.userType = WebAppLinks::kTeacher;
    links.Build("http://www.olvix.cn", token);
    ASSERT_EQ(4u, links.urls.size());
    EXPECT_EQ("http://www.olvix.cn/Client/User/redirect/url/L2luZGV4LnBocD9zPS9Db3Vyc2UvVGVhY2hlci9pbmRleA==?token=" +
                  Utils::EscapeUrlValue(token),
              links.urls[0]);
    for (const std::string& url : links.urls) {
        EXPECT_EQ(std::string::npos, url.find("\r\n"));
        EXPECT_EQ(std::string::npos, url.find('+'));
    }
    // The second and fourth paths end in a line feed once decoded.
    EXPECT_NE(std::string::npos, links.urls[1].find("L2luZGV4LnBocD9zPS9NYXRlcmlhbC9JbmRleC9pbmRleAo="));
    EXPECT_NE(std::string::npos, links.urls[3].find("L2luZGV4LnBocD9zPS9NYW5hZ2VyL0NsYXNzL2luZGV4Cg=="));

    // The same object is built again for each type, so the counts going from 4 to 3 to none show
    // that Build replaces the earlier links.
    links.userType = WebAppLinks::kStudent;
    links.Build("http://www.olvix.cn", token);
    EXPECT_EQ(3u, links.urls.size());
    links.userType = 1;
    links.Build("http://www.olvix.cn", token);
    EXPECT_TRUE(links.urls.empty());
}
