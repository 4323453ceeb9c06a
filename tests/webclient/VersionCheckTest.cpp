/*
 * Asks the service for the current installer through CheckVersion and through CheckVersionAndWait,
 * and checks the record they fill. The same record is passed in repeatedly, since a caller may
 * reuse one and nothing of an earlier reply may remain in it.
 */
#include "tests/support/ServiceFixture.h"

#include "foundation/FileHash.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "webclient/Starters.h"

using namespace ServiceTesting;

namespace {

class VersionCheckTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }
};

} // namespace

TEST_F(VersionCheckTest, ReplyGivesTheInstallerWhoseDigestMatchesTheFile)
{
    UpdateInfo update;
    ASSERT_TRUE(m_client->CheckVersion(update)) << m_client->GetLastErrorText();
    EXPECT_FALSE(update.force);
    EXPECT_EQ("2.1.0.8", update.version);
    EXPECT_EQ("9001", update.attach_id);
    ASSERT_EQ(1u, update.attachments.size());
    const UpdateAttachment& installer = update.attachments[0];
    EXPECT_EQ("ClientSetup.exe", installer.name);
    EXPECT_EQ(307264, installer.size);

    const std::wstring path = m_folder.File(L"ClientSetup.exe");
    // Zero means the download succeeded; the digest is then taken from the saved file, so address,
    // content and announced hash must all agree.
    ASSERT_EQ(0, Utils::HttpDownloadFile(std::string(), installer.url, Utils::WideToAnsi(path), nullptr));
    EXPECT_EQ(installer.hash, Utils::GetFileEtag(path));
}

TEST_F(VersionCheckTest, EachCheckStartsFromAnEmptyResult)
{
    UpdateInfo update;
    ASSERT_TRUE(m_client->CheckVersion(update));
    ASSERT_TRUE(m_client->CheckVersion(update));
    // Two attachments here would mean the second reply was added to the first.
    EXPECT_EQ(1u, update.attachments.size());

    for (const char* mode : {"error", "malformed", "bad_shape"}) {
        SCOPED_TRACE(mode);
        Fault("/Version/check", mode, 1);
        // Set by hand so that the false expected below can only come from the call resetting it.
        update.force = true;
        EXPECT_FALSE(m_client->CheckVersion(update));
        EXPECT_TRUE(update.attachments.empty());
        EXPECT_FALSE(update.force);
        EXPECT_EQ("", update.version);
    }
}

TEST_F(VersionCheckTest, CheckVersionAndWaitFillsTheCallersRecord)
{
    UpdateInfo update;
    CheckVersionAndWait(*m_client, update);
    ASSERT_EQ(1u, update.attachments.size());

    Fault("/Version/check", "drop", 1);
    // The call's result is not looked at here: failure shows as an empty attachment list and the
    // client's last error text.
    CheckVersionAndWait(*m_client, update);
    EXPECT_TRUE(update.attachments.empty());
    EXPECT_EQ(Ansi("获取更新信息失败，请检查网络连接！"), m_client->GetLastErrorText());
}
