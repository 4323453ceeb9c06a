#pragma once

// The launcher's links into the web application: each page is entered through the redirect address
// "/Client/User/redirect/url/" + the page path in Base64 + "?token=" + the redirect token.

#include <string>
#include <vector>

// Tile pictures and page titles of the launcher view, in tile order.
extern const wchar_t* const kTeacherTileImages[5];
extern const wchar_t* const kStudentTileImages[3];
extern const wchar_t* const kTeacherPageTitles[4];
// What each tile does, as its picture names it: the tiles' tooltips, so that a new user finds the one that
// chooses the class (the teacher's first).
extern const wchar_t* const kTeacherTileNames[5];
extern const wchar_t* const kStudentTileNames[3];

class WebAppLinks {
public:
    enum UserType : int {
        kTeacher = 2,
        kStudent = 3,
    };

    // Rebuilds the list for the user type: four teacher pages, three student pages, none for any
    // other type. The token is percent-encoded: its Base64 text holds '+', '/', '=' and line breaks.
    void Build(const std::string& linkBase, const std::string& redirectToken);

    std::vector<std::string> urls;
    // The signed-in user's identitytype as a number.
    int userType = 0;
    // 2 when the teacher has duty "2" in one of the classes, else 1; read by the launcher view only.
    int dutyMark = 1;
};
