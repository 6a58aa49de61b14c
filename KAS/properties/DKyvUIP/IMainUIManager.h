#pragma once
// The host's main dialog, seen by the application object.
#include <QDialog>

class IMainUIManager : public QDialog {
    Q_OBJECT

public:
    IMainUIManager() : QDialog(nullptr) {}
    ~IMainUIManager() override = default;
};
