#pragma once
// Opens the sheets' links that name a file instead of an address, as the model's help links do
// ("help/%ID_DRVTYPE%/index"). Qt hands a clicked link without a scheme to the handler of the empty scheme;
// this one looks the file up below the program folder, where the build lays the model's data, rather than in
// the working folder of whoever started the dialog, and hands it to the desktop. GUI thread only.
#include <QObject>
#include <QString>

#include <functional>

class ITransversalServicesProvider;
class QUrl;

class RelativeLinkOpener : public QObject {
    Q_OBJECT

public:
    // Hands a file to the desktop; true when it was handed over.
    using OpenFunction = std::function<bool(const QString& file)>;

    // context gives the program folder and the logger (not owned; may be null). Without open, files go to
    // the shell's "open" (the desktop's opener).
    explicit RelativeLinkOpener(ITransversalServicesProvider* context, OpenFunction open = {});
    // Uninstalls when this opener is the installed one.
    ~RelativeLinkOpener() override;
    RelativeLinkOpener(const RelativeLinkOpener&) = delete;
    RelativeLinkOpener& operator=(const RelativeLinkOpener&) = delete;

    // Makes this opener the handler of links without a scheme, in place of any other, until Uninstall or its
    // destruction.
    void Install();
    // Removes the handler when this opener is the installed one; nothing otherwise.
    void Uninstall();

    // The file that a link without a scheme names: a relative path below programFolder (either separator), an
    // absolute path as it stands; a name without suffix that is no file names its ".html" page. Query and
    // fragment are not part of the name. Empty when there is no such file, when the link has a scheme or when
    // a relative path leaves the folder ("..").
    static QString FileOf(const QString& programFolder, const QUrl& link);

public slots:
    // The handler: opens the link's file, or logs a warning when it names none.
    void Open(const QUrl& link);

private:
    QString ProgramFolder() const;

    ITransversalServicesProvider* context_;
    OpenFunction open_;
};
