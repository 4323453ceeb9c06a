/*
 * The small rules behind the client dialog, worked out from the arguments and without touching a
 * window. ClassLabels is the one piece with state: Rebuild must run on a class list before
 * ClassIndexOf can translate a button of that list. The tile functions share the constants below,
 * so tile numbers, tile counts and page numbers have to change together. EnsureClassSettings is
 * the one function here that reads or writes the store.
 */
#include "workspace/ClientDlgRules.h"

#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "foundation/DeploymentSettings.h"
#include "webclient/WebAppLinks.h"

namespace {

constexpr int kTeacherTileCount = 5;
constexpr int kOtherTileCount = 3;
constexpr int kTeachTile = 0;
constexpr int kClassManagementTile = 4;
// Longer names are cut so that the online mark still fits beside the picture.
constexpr size_t kLongestFullName = 6;
constexpr size_t kShortenedNameLength = 4;

} // namespace

void ClassLabels::Rebuild(const ClassList& classes)
{
    labels.clear();
    for (size_t i = 0; i < classes.size(); ++i) {
        const ClassInfo& info = *classes[i];
        const std::wstring label = Utils::Utf8ToWide(info.njmc + "级\n" + info.classname);
        bool seen = false;
        for (const std::wstring& existing : labels)
            seen = seen || existing == label;
        if (seen)
            continue;
        labels.push_back(label);
        // i counts skipped duplicates too, so button and class numbers can differ: for classes A,
        // A, B, button 1 leads to class 2.
        classIndex[label] = static_cast<int>(i);
    }
}

int ClassLabels::ClassIndexOf(int labelIndex) const
{
    if (labelIndex < 0 || labelIndex >= static_cast<int>(labels.size()))
        return -1;
    // at() finds an entry because Rebuild stores one for each label it adds.
    return classIndex.at(labels[labelIndex]);
}

int LauncherTileCount(int userType)
{
    return userType == WebAppLinks::kTeacher ? kTeacherTileCount : kOtherTileCount;
}

bool IsLauncherTileEnabled(int userType, int tileIndex, bool online, int dutyMark)
{
    if (tileIndex < 0 || tileIndex >= LauncherTileCount(userType))
        return false;
    const bool teacher = userType == WebAppLinks::kTeacher;
    if (!online)
        return teacher && tileIndex == kTeachTile;
    return !(teacher && tileIndex == kClassManagementTile && dutyMark != 2);
}

int LauncherPageOfTile(int userType, int tileIndex)
{
    // Teacher pages start after the teach tile, so tile 1 opens page 0 and tile 4 page 3; a
    // student's tile number is its page number.
    if (userType == WebAppLinks::kTeacher)
        return tileIndex > kTeachTile && tileIndex < kTeacherTileCount ? tileIndex - 1 : -1;
    if (userType == WebAppLinks::kStudent)
        return tileIndex >= 0 && tileIndex < kOtherTileCount ? tileIndex : -1;
    return -1;
}

std::wstring ClientDisplayName(const UserInfo& user, bool online)
{
    // Widened before measuring, so the cut cannot split a UTF-8 sequence. Six characters stay
    // whole; seven become four and the dots.
    std::wstring name = Utils::Utf8ToWide(user.realname.empty() ? user.username : user.realname);
    if (name.size() > kLongestFullName)
        name = name.substr(0, kShortenedNameLength) + L"...";
    return name + (online ? L"(在线)" : L"(离线)");
}

int ClassDutyMark(const ClassList& classes)
{
    for (const auto& info : classes) {
        if (info->duty == "2")
            return 2;
    }
    return 1;
}

void EnsureClassSettings(CDbManager& store, const ClassList& classes)
{
    for (const auto& info : classes) {
        // Made anew for each class, so nothing loaded for one class is saved for the next.
        ClassSettings settings;
        if (store.LoadClassSettings(info->bjid, settings))
            continue;
        settings.cardip = DeploymentSettings::kDefaultCardIp;
        settings.cardport = DeploymentSettings::kDefaultCardPort;
        store.SaveClassSettings(settings, info->bjid);
    }
}
