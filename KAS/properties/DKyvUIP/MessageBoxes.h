#pragma once
// The host's message boxes behind one small interface: the program shows real Qt boxes; tests (and a
// program started with a scripted seam) record each box and answer with its default button.
#include <QString>
#include <QStringList>

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // A modal warning box with one button; stayOnTop keeps it above other windows.
    virtual void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) = 0;
    // A modal error box with an OK button.
    virtual void Critical(const QString& title, const QString& text) = 0;
};

// The real boxes (QMessageBox, run modally).
class QtMessageBoxes : public IMessageBoxes {
public:
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override;
    void Critical(const QString& title, const QString& text) override;
};

// Records every box as "<kind>|<title>|<text>|<button>" and answers at once; optionally echoes each line to
// the standard output (the program's scripted seam).
class ScriptedMessageBoxes : public IMessageBoxes {
public:
    explicit ScriptedMessageBoxes(bool echo = false) : echo_(echo) {}
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override;
    void Critical(const QString& title, const QString& text) override;

    QStringList shown;

private:
    void Record(const QString& line);
    bool echo_;
};
