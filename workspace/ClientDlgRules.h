#pragma once

// The decisions of the client dialog and its two views that do not need a window: the class buttons'
// labels, which launcher tiles are enabled, the shortened teacher name and the class-settings rows a
// school's classes get on first use.

#include "datastore/DbRecords.h"

#include <map>
#include <string>
#include <vector>

class CDbManager;

// The class buttons: one label per distinct "grade级\nclass", in class-list order; a later class with
// the same label gets no button and its label keeps selecting the first one.
struct ClassLabels {
    std::vector<std::wstring> labels;
    // label -> index in the school's class list
    std::map<std::wstring, int> classIndex;

    void Rebuild(const ClassList& classes);
    // The class-list index of button `labelIndex`; -1 outside the labels.
    int ClassIndexOf(int labelIndex) const;
};

// Tiles of the launcher: five for a teacher (user type 2), three for anyone else.
int LauncherTileCount(int userType);
// Online every tile but a teacher's class-management tile without duty 2; offline only a teacher's
// teach tile. Other user types have no enabled tile offline.
bool IsLauncherTileEnabled(int userType, int tileIndex, bool online, int dutyMark);
// The launcher page a tile opens; -1 for the teach tile, an unknown user type or a tile outside the list.
int LauncherPageOfTile(int userType, int tileIndex);

// `realname`, or `username` when that is empty; over 6 characters its first 4 and "..."; then "(在线)"
// or "(离线)". Characters, not bytes: the names are Chinese.
std::wstring ClientDisplayName(const UserInfo& user, bool online);

// 2 when any class has duty "2", else 1.
int ClassDutyMark(const ClassList& classes);

// Saves the default base-station row for every class that has none; existing rows stay as they are.
void EnsureClassSettings(CDbManager& store, const ClassList& classes);
