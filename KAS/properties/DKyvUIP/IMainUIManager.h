#pragma once
// The host's main dialog, seen by the application object.
#include <QDialog>
#include <QString>

class IMainUIManager : public QDialog {
    Q_OBJECT

public:
    IMainUIManager() : QDialog(nullptr) {}
    ~IMainUIManager() override = default;

    // Builds the dialog for the printer named (possibly empty); single hides the printer choice.
    virtual bool Initialize(bool single, QString printerName) = 0;
    // Shows the dialog (modeless) once initialised.
    virtual void Show() = 0;
    // Restores and raises the dialog once initialised.
    virtual void Activate() = 0;
};
