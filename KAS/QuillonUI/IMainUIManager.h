#pragma once
// The centre's main window as the application object sees it.
#include <QMainWindow>

namespace quillonUI1 {

class IMainUIManager : public QMainWindow {
    Q_OBJECT

public:
    IMainUIManager() : QMainWindow(nullptr) {}
    ~IMainUIManager() override = default;

    // Builds the window; singleInstance is the application's single-instance flag. True at once when done.
    virtual bool Initialize(bool singleInstance) = 0;
    // Shows the window once initialised.
    virtual void Show() = 0;
    // Brings the window to the front, restoring it when minimised (other state flags kept).
    virtual void Activate() = 0;
};

} // namespace quillonUI1
