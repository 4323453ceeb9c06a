#pragma once

// What the lesson window shows, as the classroom server's thread reads it: copies that the UI thread
// makes and publishes with the controller's view (classroomserver/ClassroomView.h), never the window's
// own records.

#include "datastore/CourseResInfo.h"

#include <memory>
#include <string>
#include <vector>

// One row of the lesson window's resource area.
struct ShownRow {
    CourseResInfo res;
    // The exercise may join the exercise group now (as one of the shown lesson's).
    bool canAddToGroup = false;
    // The position in the exercise group of the row's own record; -1 when the group does not hold it
    // (another record that names the same exercise is not it).
    int groupIndex = -1;
};

// What the lesson window shows, as copies made on the UI thread.
struct LessonWindowState {
    // The lesson whose rows these are, and its title (UTF-8); empty while none is shown or the rows
    // are rebuilt.
    std::string lessonId;
    std::string lessonTitle;
    // In display order.
    std::vector<ShownRow> rows;
    // The shown lesson's answer statistics have arrived.
    bool answersLoaded = false;
    // The exercise group: its records in group order, whether its panel shows and whether its window
    // and tab are open (its exercises then stay as they are).
    std::vector<CourseResPtr> group;
    bool groupMode = false;
    bool groupOpened = false;
    // How many of the classroom server's posted group changes the window has taken, in the order they
    // were posted; the later ones still wait in its queue.
    unsigned remoteGroupChanges = 0;
};
