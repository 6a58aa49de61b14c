#pragma once
// Where the centre window's context menus pop up: Qt's menu in the program, a scripted chooser in tests
// (it records the menu and answers with the action a test chose). GUI thread.
#include <QPoint>

class QAction;
class QMenu;

namespace quillonUI1 {

class IMenuPopups {
public:
    virtual ~IMenuPopups() = default;
    // Shows the menu at the global position and waits; the chosen action, null when none was.
    virtual QAction* Exec(QMenu* menu, const QPoint& globalPos) = 0;
};

// The popups this process uses; never null.
IMenuPopups& MenuPopups();
// Replaces them (tests); null restores Qt's. The object stays the caller's.
void SetMenuPopups(IMenuPopups* popups);

} // namespace quillonUI1
