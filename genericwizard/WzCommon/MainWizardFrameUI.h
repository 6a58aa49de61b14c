#pragma once
// The one window of a wizard: banner, step tree, page stack and the Help, Previous, Next and Abort buttons.
// Initialize reads the command line and the settings, decides which printer the wizard serves and how to
// reach it, creates the shared services and the pages, and from then on keeps banner, steps and buttons in
// step with the current page. GUI thread only.
#include "IWizardFrame.h"
#include "WizardContext.h"
#include "WizardPageEntry.h"
#include "WizardShellOptions.h"
#include "WizardUtils.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <memory>

class IResourceManager;
class ITransversalServicesProvider;
class IWaitDialogHelperManager;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace wizard {

class ILogger;
class IWizardActionPageIterator;

class MainWizardFrameUI : public QDialog, public IWizardFrame {
    Q_OBJECT
public:
    static constexpr int kMaxPrinterNameLength = 120;
    // The program's exit code after the window closed: the wizard came to its end or the user closed it, or
    // it was ended by an error or by a run that stopped.
    static constexpr int kExitDone = 0;
    static constexpr int kExitFailed = 2;

    // settings stays the caller's; the frame writes "PrnName" into it. Only stores its arguments.
    MainWizardFrameUI(ILogger* logger, const QStringList& arguments, const QString& appPath, SettingsMap* settings,
                      QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWizardFrameUI() override;

    // False: do not start (no printer named while the printer-selection page is off).
    bool Initialize();
    // The wizard's differences from the default shell; before Initialize.
    void SetShellOptions(const WizardShellOptions& options) { options_ = options; }
    // The same options one by one: the page counts with and without the printer-selection page, and a wizard
    // that serves no printer.
    void SetPageCounts(int withSelection, int withoutSelection) {
        options_.pagesWithSelection = withSelection;
        options_.pagesWithoutSelection = withoutSelection;
    }
    void SetWithoutPrinter(bool on) { options_.withoutPrinter = on; }

    QWidget* FrameWidget() override { return this; }
    SettingsMap* GetSettings() const override { return settings_; }
    QString GetAppPath() const override { return appPath_; }
    QTreeWidget* GetStepTree() const { return stepTree_; }
    DriverMap GetDriverTypes() const { return driverTypes_; }
    QMap<int, int> GetCleaningTypes() const { return cleaningTypes_; }
    QMap<int, int> GetForceEntries() const { return forceEntries_; }
    QMap<int, QString> GetForceEntryCmds() const { return forceEntryCmds_; }

    // For checks and screenshots.
    WizardContext& Context() { return context_; }
    IWizardActionPageIterator* Iterator() const { return iterator_.get(); }
    ITransversalServicesProvider* Services() const { return services_.get(); }
    IWaitDialogHelperManager* WaitManager() const { return waitManager_.get(); }
    IResourceManager* Resources() const { return resources_.get(); }
    int PageCount() const { return pageCount_; }
    WizardPageEntry* Pages() const { return pages_.get(); }
    int CurrentIndex() const { return currentIndex_; }
    QStackedWidget* PageStack() const { return pageStack_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* PreviousButton() const { return previous_; }
    QPushButton* AbortButton() const { return abort_; }
    QPushButton* HelpButton() const { return help_; }
    QLabel* SubtitleLabel() const { return subtitle_; }
    QLabel* TitleLabel() const { return title_; }
    QHBoxLayout* ButtonBar() const { return buttonBar_; }
    QString Language() const { return language_.value("LanguageID"); }
    // The user's settings of the suite under an organisation ("AppRegPath"), application "KAS": the file the
    // centre window and the properties dialog keep the language in, so that every program shows the one the
    // user chose.
    static QString UserSettingsFile(const QString& organisation);
    int ExitCode() const { return exitCode_; }
    // The text of page i's title as the step list and the banner show it.
    QString PageTitle(int i) const;

signals:
    void refreshUI();

public slots:
    void refresh();
    void onSpecialRefreshUI();
    void onNextClicked();
    void onPreviousClicked();
    void onAbortClicked();
    void onNextDone(QWidget* view);
    void onPreviousDone(QWidget* view);
    void onAbortDone();
    void quit();
    void onHelpClicked();
    // Ends the wizard with that exit code: at once, or as soon as the page's work has finished.
    void EndWizard(int exitCode);

protected:
    // Escape and the title bar's close button are held while a page works.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Sizes the step list's rows to their wrapped texts.
    void FitStepRows();
    bool ActionRunning() const;
    void CloseIfPending();
    void ReadParameters(const QStringList& arguments);
    void LoadLanguage();
    // False when the wizard's pages could not be built (its page list then says why).
    bool CreateWidgets();
    void CreateStepTree();
    void ShowView(QWidget* view);
    void retranslateUI();
    QString Text(const QString& id) const;
    QString ImagePath(const QString& id) const;
    int SettingInt(const QString& key) const;

    ILogger* logger_;
    WizardShellOptions options_;
    std::unique_ptr<IWizardActionPageIterator> iterator_;
    int pageCount_ = 0;
    std::unique_ptr<WizardPageEntry[]> pages_;
    int currentIndex_ = 0;
    WizardContext context_;
    QStringList arguments_;
    std::unique_ptr<ITransversalServicesProvider> services_;
    std::unique_ptr<IWaitDialogHelperManager> waitManager_;
    std::unique_ptr<IResourceManager> resources_;
    SettingsMap* settings_;
    QMap<QString, QString> language_;
    int driverCount_ = 0;
    DriverMap driverTypes_;
    QMap<int, int> cleaningTypes_;
    QMap<int, int> forceEntries_;
    QMap<int, QString> forceEntryCmds_;
    QString appPath_;
    QHBoxLayout* buttonBar_ = nullptr;
    QHBoxLayout* subtitleRow_ = nullptr;
    QTreeWidget* stepTree_ = nullptr;
    QStackedWidget* pageStack_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* abort_ = nullptr;
    QPushButton* help_ = nullptr;
    QLabel* banner_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    int exitCode_ = kExitDone;
    bool closePending_ = false;
};

} // namespace wizard
