#pragma once
// What the device-action widgets ask of the user and of the desktop, behind one small interface: warning
// boxes, file dialogs and program or address starts. The plug-in uses real Qt dialogs and the shell; tests
// (and a dialog started with KYV_DKYVUIP_SCRIPTED_BOXES set) use a scripted one that records each call and
// answers as told. GUI thread only.
#include <QString>
#include <QStringList>

class QWidget;

class ISheetUIInteraction {
public:
    virtual ~ISheetUIInteraction() = default;
    // A modal warning box without parent, one accept button; stayOnTop keeps it above other windows.
    virtual void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) = 0;
    // The chosen file, or an empty text when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& filter) = 0;
    // Starts a program with its arguments (each one argument, no shell); true when it started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens a document or an address with the desktop's handler; true when it was handed over.
    virtual bool OpenAddress(const QString& address) = 0;
};

// The real dialogs and starts.
class QtSheetUIInteraction : public ISheetUIInteraction {
public:
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override;
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    bool OpenAddress(const QString& address) override;
};

// Records every call as a line ("warning|title|text|button[|on top]", "open|filter", "save|filter",
// "run|program|arg|arg...", "address|text") and answers with the file names queued in files (empty when none
// is left) and with startResult; with echo each line also goes to the standard output.
class ScriptedSheetUIInteraction : public ISheetUIInteraction {
public:
    explicit ScriptedSheetUIInteraction(bool echo = false) : echo_(echo) {}
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override;
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    bool OpenAddress(const QString& address) override;

    QStringList shown;
    QStringList files;
    bool startResult = true;

private:
    void Record(const QString& line);
    QString NextFile();
    bool echo_;
};

namespace sheetui {
// The interaction in use: the one installed, else the scripted one with echo when the environment asks for
// it, else the Qt one.
ISheetUIInteraction* Interaction();
// Installs another interaction (tests); null goes back to the default. The caller keeps ownership.
void SetInteraction(ISheetUIInteraction* interaction);
} // namespace sheetui
