// Sign-in, the user's base data and reminder count, and the version check.

#include "webclient/WebApiClient.h"

#include "datastore/DbManager.h"
#include "datastore/ListedOnce.h"
#include "foundation/Base64.h"
#include "foundation/FormEncoding.h"
#include "webclient/ReplyReader.h"
#include "webclient/RunModeConfig.h"

#include <cstdlib>

namespace {

// The application identity sent with every sign-in.
const char kClientId[] = "olvix_pc";
const char kClientSecret[] = "8c51658a63c7f0673a70773cf355fa43";

// Login reads the reply by this table and TakeSignedInUser copies by it, so an entry added here
// reaches the controller's record as well.
const WebReply::KeyField<UserInfo> kSignInKeys[] = {
    {"uid", &UserInfo::uid},
    {"username", &UserInfo::username},
    {"realname", &UserInfo::realname},
    {"identitytype", &UserInfo::identitytype},
    {"sex", &UserInfo::sex},
    {"email", &UserInfo::email},
    {"telephone", &UserInfo::telephone},
    {"create_time", &UserInfo::create_time},
    {"update_time", &UserInfo::update_time},
    {"access_token", &UserInfo::access_token},
    {"expires_in", &UserInfo::expires_in},
    {"refresh_token", &UserInfo::refresh_token},
    {"face", &UserInfo::face},
    {"face_md5", &UserInfo::face_md5},
    {"verification", &UserInfo::verification},
};

// The uid and the classes are not listed: ReadSchools sets the first from its argument and reads
// the second from the nested "class" list.
const WebReply::KeyField<SchoolInfo> kSchoolKeys[] = {
    {"id", &SchoolInfo::id},     {"xxmc", &SchoolInfo::xxmc}, {"xxxz", &SchoolInfo::xxxz},
    {"gzxz", &SchoolInfo::gzxz}, {"czxz", &SchoolInfo::czxz}, {"area", &SchoolInfo::area},
};

const WebReply::KeyField<ClassInfo> kClassKeys[] = {
    {"classname", &ClassInfo::classname},
    {"njmc", &ClassInfo::njmc},
    {"bjid", &ClassInfo::bjid},
    {"uid", &ClassInfo::uid},
    {"type", &ClassInfo::type},
    {"bjbm", &ClassInfo::bjbm},
    {"identitytype", &ClassInfo::identitytype},
    {"schoolid", &ClassInfo::schoolid},
    {"gradeid", &ClassInfo::gradeid},
    {"xd", &ClassInfo::xd},
    {"duty", &ClassInfo::duty},
    {"xdtitle", &ClassInfo::xdtitle},
};

// The size is left out because the table fills text fields only; CheckVersion converts it
// separately.
const WebReply::KeyField<UpdateAttachment> kAttachmentKeys[] = {
    {"url", &UpdateAttachment::url},
    {"package", &UpdateAttachment::package},
    {"id", &UpdateAttachment::id},
    {"download", &UpdateAttachment::download},
    {"hash", &UpdateAttachment::hash},
    {"ext", &UpdateAttachment::ext},
    {"name", &UpdateAttachment::name},
    {"mime", &UpdateAttachment::mime},
    {"upload_time", &UpdateAttachment::upload_time},
};

// Reads the whole tree of schools and classes first and removes repeats afterwards. A member of
// the wrong type throws, so the caller gets either the full list or none.
SchoolList ReadSchools(const Json::Value& reply, const std::string& userId)
{
    SchoolList schools;
    for (const Json::Value* element : WebReply::Elements(reply["school"])) {
        auto school = std::make_shared<SchoolInfo>();
        WebReply::FillByKeys(*element, kSchoolKeys, *school);
        school->uid = userId;
        for (const Json::Value* classElement : WebReply::Elements((*element)["class"])) {
            auto cls = std::make_shared<ClassInfo>();
            WebReply::FillByKeys(*classElement, kClassKeys, *cls);
            school->classes.push_back(cls);
        }
        schools.push_back(school);
    }
    // A school or class the reply names twice is one: the teacher chooses among them and the store
    // keeps them.
    SchoolList once = OneEach(schools, &SchoolInfo::id);
    // Repeats are removed within each school, so a bjid listed under two different schools stays
    // in both.
    for (const auto& school : once)
        school->classes = OneEach(school->classes, &ClassInfo::bjid);
    return once;
}

} // namespace

bool WebApiClient::Login(const std::string& loginUrl, const std::string& account, const std::string& password,
                         UserInfo& user)
{
    const std::string encoded = Base64().Encode(password.data(), static_cast<int>(password.size()));
    const std::string body = Utils::EncodeFormFields({
        {"account", account},
        {"password", encoded},
        {"client_id", kClientId},
        {"client_secret", kClientSecret},
        {"decrypt", "b64"},
        {"force", "0"},
    });
    // The sign-in goes out without the session headers, which it is to give.
    Json::Value reply;
    if (!SendRequest(loginUrl, &body, reply, "登录失败", false, kMethodPost))
        return false;
    // Read into a local record first: a member of the wrong type throws partway through the table,
    // and the caller's record must not be left half filled.
    UserInfo signedIn;
    if (!RunGuarded([&] {
            WebReply::FillByKeys(reply, kSignInKeys, signedIn);
            return true;
        }))
        return false;
    // Copies only the table's fields, so the rest of the caller's record, such as schools and num,
    // keeps its values.
    for (const auto& key : kSignInKeys)
        user.*(key.field) = signedIn.*(key.field);
    return true;
}

// Needs the uid and identitytype that Login filled in. On failure the record is left as it was and
// nothing is saved.
bool WebApiClient::QueryUserBaseInfo(UserInfo& user)
{
    const std::string url = Utils::AppendQuery(GetApiBase() + "/User/baseinfo",
                                               {
                                                   {"uid", user.uid},
                                                   {"identitytype", user.identitytype},
                                               });
    // Collected in locals because ReadSchools can still throw after the three texts have been
    // read; the record is changed only once the whole reply has proved readable.
    std::string face, faceMd5, verification;
    SchoolList schools;
    const bool read = Exchange(kMethodGet, url, nullptr, "获取用户详细信息失败", [&](const Json::Value& reply) {
        face = WebReply::Text(reply, "face");
        faceMd5 = WebReply::Text(reply, "face_md5");
        verification = WebReply::Text(reply, "verification");
        schools = ReadSchools(reply, user.uid);
        return true;
    });
    if (!read)
        return false;
    user.face = face;
    user.face_md5 = faceMd5;
    user.verification = verification;
    user.schools = schools;
    Store().SaveUser(user);
    // Asked for after the save, so the new count is not part of what SaveUser was given. A failed
    // count gives "" and does not fail the request.
    user.num = QueryRemindCount(user.uid);
    return true;
}

std::string WebApiClient::QueryRemindCount(const std::string& uid)
{
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Message/remind", {{"uid", uid}});
    std::string count;
    // The result is not looked at: after a failure count is still empty, which the caller cannot
    // tell from a reply without "num".
    Exchange(kMethodGet, url, nullptr, nullptr, [&](const Json::Value& reply) {
        count = WebReply::Text(reply, "num");
        return true;
    });
    return count;
}

bool WebApiClient::CheckVersion(UpdateInfo& info)
{
    // Cleared at once, so a failed check does not leave the attachments of an earlier one behind.
    info = UpdateInfo();
    UpdateInfo checked;
    const bool read = Exchange(
        kMethodGet, GetApiBase() + "/Version/check", nullptr, "获取更新信息失败", [&](const Json::Value& reply) {
            checked.force = WebReply::Text(reply, "force") == "1";
            checked.create_time = WebReply::Text(reply, "create_time");
            checked.remark = WebReply::Text(reply, "remark");
            checked.version = WebReply::Text(reply, "version");
            checked.attach_id = WebReply::Text(reply, "attach_id");
            for (const Json::Value* element : WebReply::Elements(reply["data"])) {
                UpdateAttachment attachment;
                WebReply::FillByKeys(*element, kAttachmentKeys, attachment);
                // atol takes the leading digits: "2048" gives 2048, while a missing size, read as
                // "", gives 0.
                attachment.size = static_cast<int>(std::atol(WebReply::Text(*element, "size").c_str()));
                checked.attachments.push_back(attachment);
            }
            return true;
        });
    if (!read)
        return false;
    info = checked;
    // True means at least one attachment is offered. A good reply with an empty "data" also
    // returns false, but info then holds its version and remark, whereas after a failed request
    // info is blank.
    return !info.attachments.empty();
}

// Runs a whole attempt: addresses, Login, session headers, base data. The user's data goes into
// the block alone, from where TakeSignedInUser carries it to the controller's record.
bool WebApiClient::RunSignIn(LoginThreadParam& block)
{
    ForgetThreadError();
    RunModeConfig config;
    {
        // Both bases change under one lock, so a thread that reads them under it does not pair the
        // API of one deployment with the pages of another. The file is read anew at each attempt,
        // so an edit takes effect at the next sign-in.
        Utils::ScopedLock guard(m_lock);
        config.Load(m_runModeFile);
        m_apiBase = config.GetApiBase();
        m_linkBase = config.GetLinkBase();
    }
    // A block used again must not keep the uid of an earlier attempt, since TakeSignedInUser takes
    // a filled uid as a sign-in the service accepted.
    block.user = UserInfo();
    bool signedIn = Login(config.GetLoginUrl(), block.account, block.password, block.user);
    if (signedIn) {
        // Has to come before the base data is asked for, as that request already belongs to the
        // new session.
        SetSessionHeaders(block.user.access_token);
        signedIn = QueryUserBaseInfo(block.user);
    }
    // Only this attempt's own failure: a reply that was not JSON leaves none, and the dialog then
    // shows its general text rather than a message left by some other request.
    if (!signedIn)
        block.error = GetThreadErrorText();
    return signedIn;
}

// Has three outcomes. With an empty uid nothing is copied. When Login succeeded but the base data
// failed, uid is set and signedIn is false: the sign-in fields, the new token among them, are
// taken, while schools and num stay. After a full sign-in those two are replaced as well.
void WebApiClient::TakeSignedInUser(const LoginThreadParam& block, bool signedIn)
{
    // A sign-in refused took nothing; the rest of the record (the class chosen) stays in any case.
    if (!m_user || block.user.uid.empty())
        return;
    for (const auto& key : kSignInKeys)
        (*m_user).*(key.field) = block.user.*(key.field);
    if (!signedIn)
        return;
    m_user->schools = block.user.schools;
    m_user->num = block.user.num;
}
