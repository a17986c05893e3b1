#pragma once
// The record window's controls as a screen reader and the keyboard meet
// them: each box captioned by its label, named and described.

class QString;
class QWidget;

namespace tivolan::record {

// Links the captions of the window below `central` to their boxes and names
// every control that has no caption of its own. Run once the window is built.
void nameRecordControls(QWidget *central);

// The activity lists are named after the activities, which change.
void nameActivityLists(QWidget *central, const QString &activityA, const QString &activityB);

} // namespace tivolan::record
