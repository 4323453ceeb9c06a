#pragma once

// The popups that belong to a lesson rather than to one window (resource list, race, random pick), one
// each per lesson key, and the one photo-projection popup of the process. Whichever frame shows such a
// popup adopts it as its child while it is shown. The stores are changed on the UI thread and read by the
// classroom server thread too, so they are locked, and a lookup hands out its own reference. Another
// thread's reference is lent: when the UI thread forgets the popup meanwhile, the last release still
// destroys it on the UI thread.

#include <memory>
#include <string>

class CPopupDlg;
class PopupFrame;

enum class CoursePopupKind { kResList = 0, kRace = 1, kRandom = 2 };

// The entry of the frame's lesson key, or empty.
std::shared_ptr<CPopupDlg> FindCoursePopup(const PopupFrame* frame, CoursePopupKind kind);
std::shared_ptr<CPopupDlg> FindCoursePopup(const std::string& courseKey, CoursePopupKind kind);
// Keeps `popup` for the lesson unless the lesson has one of that kind already; false then.
bool StoreCoursePopup(const std::string& courseKey, CoursePopupKind kind, const std::shared_ptr<CPopupDlg>& popup);
// Erases the lesson from all three stores.
void ForgetCoursePopups(const std::string& courseKey);

// The projection popup and its command id; empty (id 0) until the first frame made it.
std::shared_ptr<CPopupDlg> GetProjectionPopup(int* id = nullptr);
void SetProjectionPopup(const std::shared_ptr<CPopupDlg>& popup, int id);
