#pragma once
// The centre window's menus: the actions of the menu bar (the service, the update check, the language, the
// configured entries, the about box) and the printer's context menu with its choices (properties, supervision,
// the buttons of a pending event). Each choice starts its program through the command runner. The actions are
// the window's children; GUI thread only.
#include "CommandRunner.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class ITransversalServicesProvider;
class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QModelIndex;
class QPoint;
class QProxyStyle;
class QTreeView;

namespace quillonUI1 {

class IPrinterViewHost;
class PrinterItemModel;

class CentreMenus : public QObject {
    Q_OBJECT

public:
    using CommandLine = CommandRunner::CommandLine;

    // None of the objects is owned; all outlive the menus. driverAppIds maps a driver type (decimal text) to
    // the application ID of its properties program; host gives the status icons.
    CentreMenus(ITransversalServicesProvider* servicesProvider, QMainWindow* window, QTreeView* printerView,
                PrinterItemModel* printerModel, const QMap<QString, int>* driverAppIds, IPrinterViewHost* host);
    ~CentreMenus() override;

    // Makes the actions, the menus of the menu bar and the list's context menu.
    void Create();
    // The menus' and actions' texts in the current language.
    void Translate();
    // Offers the service commands for an installed service only: its start while it is stopped, its stop while
    // it runs. allowed says whether the user may run the commands that need rights.
    void ShowServiceCommands(bool installed, bool running, bool allowed);
    // Offers the update check's switch that the centre's registry state calls for, enabled while the service
    // runs (when the settings offer the update check at all).
    void UpdateUpdateCheck(bool running, bool allowed);
    // Enables the configured entries and the supervision choices by the rights they need.
    void UpdateRights(bool rightsNeeded, bool allowed);
    // Checks the language action of the code.
    void CheckLanguage(const QString& code);

    // The context menu of a printer as ShowTreeContextMenu builds it (the caller owns both menus); empty for
    // the root. eventMenu receives the buttons of a pending event.
    void BuildPrinterMenu(const QModelIndex& index, QMenu* menu, QMenu* eventMenu);

    // An application entry once expanded, as the command runner expands it.
    CommandLine ExpandApplication(const QString& applicationId, const QString& printerId = QString(),
                                  const QString& printerName = QString(), const QString& eventId = QString(),
                                  const QString& button1 = QString(), const QString& button2 = QString(),
                                  const QString& button3 = QString(), const QString* ownParameters = nullptr);
    // Runs the service program's start (or stop) and waits for its exit code; an error box when it failed.
    bool RunServiceCommand(bool start);
    // Runs the update-check switch program and waits for its answer; an error box when it did not switch.
    bool SwitchUpdateCheck(bool enable);
    // The about box's rich text.
    QString AboutText() const;

    QMenu* MainMenu() const { return menu1_; }
    QMenu* LanguageMenu() const { return menu2_; }
    QMenu* ServiceMenu() const { return menu3_; }
    QMenu* EntriesMenu() const { return entriesMenu_; }
    QAction* StartServiceAction() const { return startServiceAction_; }
    QAction* StopServiceAction() const { return stopServiceAction_; }
    QAction* EnableUpdateCheckAction() const { return enableUpdateCheckAction_; }
    QAction* DisableUpdateCheckAction() const { return disableUpdateCheckAction_; }
    QAction* SuperviseOnAction() const { return superviseOnAction_; }
    QAction* SuperviseOffAction() const { return superviseOffAction_; }
    QAction* PropertiesAction() const { return propertiesAction_; }

signals:
    // A language was chosen and stored: the window applies it.
    void LanguageChosen();

public slots:
    void ShowTreeContextMenu(const QPoint& pos);
    // Starts the properties program of the printer's driver type (its application ID in the driver table).
    void ExecuteProperties(const QString& printerId, int printerType, const QString& printerName);
    // Starts an event button's application with the event's values; "%ID_DRVTYPE%" becomes the type name.
    void ExecutePopupAction(int idApp, const QString& printerID, const QString& printerName,
                            const QString& printerDrvTypeName, const QString& idEvent, const QString& idButton1,
                            const QString& idButton2, const QString& idButton3);
    // Switches the supervision of the printer on or off behind the wait dialog.
    void ExecuteSupervision(QString printerName, bool enable);
    void About();
    void SwitchLanguage(QAction* action);
    void Menu1Action(QAction* action);

private:
    QString Config(const QString& key) const;
    int ConfigInt(const QString& key) const;
    QString Text(const QString& id) const;
    void CreateActions();
    void CreateMenuBar();
    void CreateLanguageMenu();
    void CreateMenu1Entries();

    ITransversalServicesProvider* servicesProvider_;
    QMainWindow* window_;
    QTreeView* printerView_;
    PrinterItemModel* printerModel_;
    const QMap<QString, int>* driverAppIds_;
    IPrinterViewHost* host_;
    CommandRunner commands_;
    QMenu* menu1_ = nullptr;
    QMenu* menu2_ = nullptr;
    QMenu* menu3_ = nullptr;
    QMenu* entriesMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QActionGroup* entriesGroup_ = nullptr;
    QAction* startServiceAction_ = nullptr;
    QAction* stopServiceAction_ = nullptr;
    QAction* enableUpdateCheckAction_ = nullptr;
    QAction* disableUpdateCheckAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* propertiesAction_ = nullptr;
    QAction* superviseOnAction_ = nullptr;
    QAction* superviseOffAction_ = nullptr;
    QAction* eventButtonActions_[3] = {};
    // How the event submenu draws its button pictures.
    std::unique_ptr<QProxyStyle> pictureMenuStyle_;
};

} // namespace quillonUI1
