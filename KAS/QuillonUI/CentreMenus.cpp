/*
 * Builds the centre window's menu bar and the printer list's context menu, and runs the commands
 * behind them. Create makes the actions and menus without texts; Translate fills these in and can
 * run again after a language change. Much of the content comes from numbered configuration keys,
 * and what a handler needs later travels in the action's data, whose layout the building and
 * reading methods share. Bar actions work through signals, while the context menu acts on the
 * entry that its loop returns. Commands go through CommandRunner, and several wait for an exit
 * code and report failure in a message box.
 */
#include "CentreMenus.h"

#include "IAppConfigManager.h"
#include "IMenuPopups.h"
#include "IMessageBoxes.h"
#include "IPrinterViewHost.h"
#include "IResourceLanguageManager.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Host/ConfigFunctions.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "SystemHelpers.h"

#include <QAction>
#include <QFileInfo>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTreeView>

#include <algorithm>

namespace quillonUI1 {

namespace {
// A language action's name in its own language.
constexpr const char* kOwnNameProperty = "ownName";
const QString kChkSwUpd = QStringLiteral("ChkSwUpd");
// The update-check switch retries the centre's pipe for about 9 s before it gives up.
constexpr uint32_t kUpdateSwitchWaitMs = 30000;
// The service program waits for the service to reach its state; it is given a minute.
constexpr uint32_t kServiceCommandWaitMs = 60000;
// The button watcher sets one event and ends at once.
constexpr uint32_t kButtonWatchWaitMs = 10000;

// Absent or malformed text counts as 0: both "" and "12x" give 0. A missing count thus makes an
// empty loop, and a missing flag is off.
int ToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// The shield is only an icon on the entry; the action itself behaves the same with or without it.
// The parent owns the action.
QAction* Action(QWidget* parent, bool shield) {
    auto* action = new QAction(parent);
    if (shield) {
        action->setIcon(parent->style()->standardIcon(QStyle::SP_VistaShield));
    }
    return action;
}

// Draws the picture entries (a picture and a text that ends in a tab: the name a screen reader reads, with no
// shortcut) at the picture's own size, to the right of the menu's icon column, without their text: the picture
// is the button. Every other entry is drawn as the style draws it.
class PictureMenuStyle : public QProxyStyle {
public:
    // Widens a picture entry to hold indent, picture and margins. With an icon column of 20 and a
    // picture of 100 x 32, the indent is 20 + 9 = 29, so the entry is at least 29 + 100 + 6 = 135
    // wide and 32 + 6 = 38 high.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize picture = item != nullptr && type == CT_MenuItem ? PictureSize(*item) : QSize();
        if (!picture.isValid()) {
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        // The base style measures a copy without text and with no content width, so the hidden
        // text reserves no room. expandedTo then keeps the larger value in each dimension.
        QStyleOptionMenuItem bare(*item);
        bare.text.clear();
        return QProxyStyle::sizeFromContents(type, &bare, QSize(0, size.height()), widget)
            .expandedTo(QSize(Indent(*item) + picture.width() + 2 * kMargin, picture.height() + 2 * kMargin));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize picture = item != nullptr && element == CE_MenuItem ? PictureSize(*item) : QSize();
        if (!picture.isValid()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The entry's frame and highlight, then the picture.
        QStyleOptionMenuItem frame(*item);
        // With icon and text removed, the base style paints just the entry's background and
        // selection; otherwise it would also draw the picture small in the icon column.
        frame.icon = QIcon();
        frame.text.clear();
        QProxyStyle::drawControl(element, &frame, painter, widget);
        // Centres the picture vertically: in an entry 38 high, a picture 32 high starts 3 below
        // the top.
        const QRect place(item->rect.left() + Indent(*item),
                          item->rect.top() + (item->rect.height() - picture.height()) / 2, picture.width(),
                          picture.height());
        // visualRect mirrors the place in a right-to-left layout, so the indent is then counted
        // from the right edge.
        painter->drawPixmap(visualRect(item->direction, item->rect, place), item->icon.pixmap(picture));
    }

private:
    static constexpr int kMargin = 3;

    // An invalid size is the answer for "not a picture entry", and both overrides then leave the
    // work to the base style. Separators and submenus fail the type test, ordinary entries lack
    // the closing tab, and a picture that could not be loaded leaves a null icon, so that such a
    // button falls back to its text.
    static QSize PictureSize(const QStyleOptionMenuItem& item) {
        if (item.menuItemType != QStyleOptionMenuItem::Normal || !item.text.endsWith(QLatin1Char('\t')) ||
            item.icon.isNull()) {
            return QSize();
        }
        const QList<QSize> sizes = item.icon.availableSizes();
        return sizes.isEmpty() ? QSize() : sizes.first();
    }

    // The icon column counts as at least 16 wide: without icons the indent is 16 + 9 = 25.
    // Measuring and drawing both use this value, which keeps the picture inside its entry.
    static int Indent(const QStyleOptionMenuItem& item) { return std::max(item.maxIconWidth, 16) + 3 * kMargin; }
};
} // namespace

// The window is the QObject parent and deletes this object. The driver map is held by pointer, so
// entries added to it later are seen by ExecuteProperties, and it has to outlive the menus.
CentreMenus::CentreMenus(ITransversalServicesProvider* servicesProvider, QMainWindow* window, QTreeView* printerView,
                         PrinterItemModel* printerModel, const QMap<QString, int>* driverAppIds, IPrinterViewHost* host)
    : QObject(window), servicesProvider_(servicesProvider), window_(window), printerView_(printerView),
      printerModel_(printerModel), driverAppIds_(driverAppIds), host_(host), commands_(servicesProvider) {}

CentreMenus::~CentreMenus() = default;

QString CentreMenus::Config(const QString& key) const {
    return servicesProvider_->GetAppConfigManager()->GetConfigValue(key);
}

int CentreMenus::ConfigInt(const QString& key) const {
    return ToInt(Config(key));
}

// Looks the text up in the language set at the time of the call. Texts already placed in menus do
// not follow a change until Translate runs.
QString CentreMenus::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

// The actions have to exist before the menu bar that takes them in. Run this before the other
// methods, as they use the actions and menus without a null test, except for the optional entries
// menu.
void CentreMenus::Create() {
    CreateActions();
    CreateMenuBar();
    printerView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(printerView_, &QWidget::customContextMenuRequested, this, &CentreMenus::ShowTreeContextMenu);
}

void CentreMenus::CreateActions() {
    pictureMenuStyle_ = std::make_unique<PictureMenuStyle>();
    startServiceAction_ = Action(window_, true);
    stopServiceAction_ = Action(window_, true);
    enableUpdateCheckAction_ = Action(window_, true);
    disableUpdateCheckAction_ = Action(window_, true);
    quitAction_ = Action(window_, false);
    aboutAction_ = Action(window_, false);
    propertiesAction_ = Action(window_, false);
    superviseOnAction_ = Action(window_, true);
    superviseOffAction_ = Action(window_, true);
    // These actions are made once and reused: BuildPrinterMenu gives them new text, picture and
    // data each time an event is shown.
    for (QAction*& button : eventButtonActions_) {
        button = Action(window_, false);
    }
    // Properties, supervision and the event buttons get no connection here. ShowTreeContextMenu
    // handles them from the menu's result, and connecting them as well would run their commands
    // twice.
    connect(startServiceAction_, &QAction::triggered, this, [this] { RunServiceCommand(true); });
    connect(stopServiceAction_, &QAction::triggered, this, [this] { RunServiceCommand(false); });
    connect(enableUpdateCheckAction_, &QAction::triggered, this, [this] { SwitchUpdateCheck(true); });
    connect(disableUpdateCheckAction_, &QAction::triggered, this, [this] { SwitchUpdateCheck(false); });
    // Closes the window instead of ending the event loop directly, so the window's own close
    // handling takes part.
    connect(quitAction_, &QAction::triggered, window_, &QWidget::close);
    connect(aboutAction_, &QAction::triggered, this, &CentreMenus::About);
}

void CentreMenus::CreateMenuBar() {
    menu1_ = new QMenu(window_);
    window_->menuBar()->addMenu(menu1_);
    menu2_ = new QMenu(window_);
    menu1_->addMenu(menu2_);
    CreateLanguageMenu();
    menu1_->addSeparator();
    menu3_ = new QMenu(window_);
    menu1_->addMenu(menu3_);
    menu3_->addAction(startServiceAction_);
    menu3_->addAction(stopServiceAction_);
    // When the setting is off, both actions exist but are in no menu, and UpdateUpdateCheck leaves
    // them alone.
    if (ConfigInt(QStringLiteral("CheckForSWUpdateSvc")) != 0) {
        menu3_->addAction(enableUpdateCheckAction_);
        menu3_->addAction(disableUpdateCheckAction_);
    }
    menu1_->addSeparator();
    menu1_->addAction(quitAction_);
    // Stays null when no entries are configured; Translate and UpdateRights test for that.
    entriesMenu_ = nullptr;
    CreateMenu1Entries();
    window_->menuBar()->addAction(aboutAction_);
}

// Reads the keys Lang1, IDLang1 and so on up to NbLang, counting from 1. The action group is
// exclusive by default, so one language at a time is ticked.
void CentreMenus::CreateLanguageMenu() {
    languageGroup_ = new QActionGroup(window_);
    connect(languageGroup_, &QActionGroup::triggered, this, &CentreMenus::SwitchLanguage);
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    const QString current = config->GetParamValue(QStringLiteral("LanguageID"));
    const QString messages = config->GetAppDirPath() + Config(QStringLiteral("MessagePath"));
    const int count = ConfigInt(QStringLiteral("NbLang"));
    for (int i = 1; i <= count; ++i) {
        auto* action = new QAction(window_);
        action->setCheckable(true);
        const QString code = Config(QStringLiteral("Lang%1").arg(i));
        const QString textId = Config(QStringLiteral("IDLang%1").arg(i));
        // The data is "code:textId", for example "fr:105". CheckLanguage and SwitchLanguage use
        // the part before the colon, Translate the part after it.
        action->setData(code + QLatin1Char(':') + textId);
        // Each language is listed under its own name, from its own texts ("Français", "العربية"): whoever
        // lands in a language they cannot read finds theirs. Without that text it is named in the current one.
        QMap<QString, QString> own;
        // The message path is a template whose "%1" stands for the language code. The replacement
        // works on a copy, because the template is needed again for the next language.
        if (!code.isEmpty() && ReadXmlDataFile(QString(messages).replace(QStringLiteral("%1"), code), own)) {
            action->setProperty(kOwnNameProperty, own.value(textId));
        }
        menu2_->addAction(action);
        languageGroup_->addAction(action);
        // setChecked does not emit triggered, so ticking the current language here does not start
        // SwitchLanguage.
        action->setChecked(code == current);
    }
}

void CentreMenus::CreateMenu1Entries() {
    const int count = ConfigInt(QStringLiteral("NbMenu1Entries"));
    if (count <= 0) {
        return;
    }
    entriesMenu_ = new QMenu(window_);
    window_->menuBar()->addMenu(entriesMenu_);
    entriesGroup_ = new QActionGroup(window_);
    // Entries are commands, not choices: none stays checked.
    entriesGroup_->setExclusive(false);
    connect(entriesGroup_, &QActionGroup::triggered, this, &CentreMenus::Menu1Action);
    for (int i = 1; i <= count; ++i) {
        const QString message = Config(QStringLiteral("Menu1Entry_IDMes_%1").arg(i));
        // The message ID "0" stands for a separator, which gets no data. A missing ID is an empty
        // text and still makes an entry.
        if (message == QLatin1String("0")) {
            entriesMenu_->addSeparator();
            continue;
        }
        const QString admin = Config(QStringLiteral("Menu1Entry_IDAdm_%1").arg(i));
        QAction* action = Action(window_, ToInt(admin) != 0);
        // The order is fixed: Menu1Action reads the application at 0, Translate the message at 1
        // and UpdateRights the rights flag at 2.
        action->setData(QStringList{Config(QStringLiteral("Menu1Entry_IDApp_%1").arg(i)), message, admin});
        entriesMenu_->addAction(action);
        entriesGroup_->addAction(action);
    }
}

// Sets each text anew from the current language, so it can be repeated. It needs the menus that
// Create made.
void CentreMenus::Translate() {
    menu1_->setTitle(Text(QStringLiteral("101")));
    menu2_->setTitle(Text(QStringLiteral("103")));
    menu3_->setTitle(Text(QStringLiteral("116")));
    if (entriesMenu_ != nullptr) {
        entriesMenu_->setTitle(Text(QStringLiteral("144")));
        for (QAction* action : entriesMenu_->actions()) {
            if (!action->isSeparator()) {
                action->setText(Text(action->data().toStringList().value(1)));
            }
        }
    }
    const std::pair<QAction*, const char*> texts[] = {
        {startServiceAction_, "117"},       {stopServiceAction_, "118"}, {enableUpdateCheckAction_, "167"},
        {disableUpdateCheckAction_, "168"}, {quitAction_, "115"},        {aboutAction_, "102"},
        {propertiesAction_, "132"},         {superviseOnAction_, "147"}, {superviseOffAction_, "148"}};
    for (const auto& each : texts) {
        each.first->setText(Text(QString::fromLatin1(each.second)));
    }
    for (QAction* action : menu2_->actions()) {
        const QString data = action->data().toString();
        const QString ownName = action->property(kOwnNameProperty).toString();
        // For "fr:105" this looks up text 105. Without a colon indexOf gives -1, and the whole
        // data is taken as the ID.
        action->setText(ownName.isEmpty() ? Text(data.mid(data.indexOf(QLatin1Char(':')) + 1)) : ownName);
    }
}

// An installed service shows exactly one of the two commands, start or stop; one that is not
// installed shows neither. Missing rights only grey the command out, so the service's state can
// still be read from it.
void CentreMenus::ShowServiceCommands(bool installed, bool running, bool allowed) {
    startServiceAction_->setVisible(installed && !running);
    stopServiceAction_->setVisible(installed && running);
    startServiceAction_->setEnabled(allowed);
    stopServiceAction_->setEnabled(allowed);
}

void CentreMenus::UpdateUpdateCheck(bool running, bool allowed) {
    if (ConfigInt(QStringLiteral("CheckForSWUpdateSvc")) == 0) {
        return;
    }
    uint32_t status = 0;
    // Only a value that was read and equals 1 counts as on. A missing key or a failed read shows
    // the command to enable the check.
    const bool on = QueryRegistryDword(platform::registry::Root::LocalMachine,
                                       Config(QStringLiteral("AppRegPathQLS")) + QLatin1Char('\\') + kChkSwUpd,
                                       QStringLiteral("runStatus"), &status) &&
                    status == 1;
    enableUpdateCheckAction_->setVisible(!on);
    disableUpdateCheckAction_->setVisible(on);
    const bool enabled = running && allowed;
    enableUpdateCheckAction_->setEnabled(enabled);
    disableUpdateCheckAction_->setEnabled(enabled);
}

void CentreMenus::UpdateRights(bool rightsNeeded, bool allowed) {
    if (entriesMenu_ != nullptr) {
        for (QAction* action : entriesMenu_->actions()) {
            // The flag is compared as text: an entry marked exactly "0" stays usable by everybody,
            // while other entries need allowed once rights are needed at all.
            const bool wanted = !rightsNeeded || action->isSeparator() ||
                                action->data().toStringList().value(2) == QLatin1String("0") || allowed;
            if (action->isEnabled() != wanted) {
                action->setEnabled(wanted);
            }
        }
    }
    // Supervision depends on allowed alone, even when rightsNeeded is false.
    for (QAction* action : {superviseOnAction_, superviseOffAction_}) {
        if (action->isEnabled() != allowed) {
            action->setEnabled(allowed);
        }
    }
}

void CentreMenus::CheckLanguage(const QString& code) {
    for (QAction* action : languageGroup_->actions()) {
        // The colon is part of the comparison, so "en" does not match an entry such as
        // "en-US:104". An unknown code leaves the tick where it was.
        if (action->data().toString().startsWith(code + QLatin1Char(':'))) {
            action->setChecked(true);
            break;
        }
    }
}

CentreMenus::CommandLine CentreMenus::ExpandApplication(const QString& applicationId, const QString& printerId,
                                                        const QString& printerName, const QString& eventId,
                                                        const QString& button1, const QString& button2,
                                                        const QString& button3, const QString* ownParameters) {
    return commands_.ExpandApplication(applicationId, printerId, printerName, eventId, button1, button2, button3,
                                       ownParameters);
}

// "10" and "11" are the application IDs of the start and the stop command. The menu actions drop
// the return value, so the message box is the only sign of failure there.
bool CentreMenus::RunServiceCommand(bool start) {
    // The service program tells by its exit code whether the service started or stopped: a person who asked
    // for it learns when it did not happen.
    const bool done = commands_.RunAndWaitForExit(
        commands_.ExpandApplication(start ? QStringLiteral("10") : QStringLiteral("11")), kServiceCommandWaitMs);
    if (!done) {
        MessageBoxes().Show(window_, QMessageBox::Critical, Text(QStringLiteral("100")),
                            Text(start ? QStringLiteral("170") : QStringLiteral("171")), QMessageBox::Ok,
                            QMessageBox::Ok);
    }
    return done;
}

bool CentreMenus::SwitchUpdateCheck(bool enable) {
    // Enabling with the ID "7" gives the parameters 1 "7". The number is filled in first and the
    // text last, so a "%1" inside the text is not taken for a placeholder. ExecuteSupervision
    // builds its parameters the same way.
    const QString parameters = QStringLiteral("%1 \"%2\"")
                                   .arg(enable ? 1 : 0)
                                   .arg(CommandRunner::EscapeQuoted(Config(QStringLiteral("AppUniqueID"))));
    const CommandLine command = commands_.ExpandApplication(QStringLiteral("32"), {}, {}, {}, {}, {}, {}, &parameters);
    // The switch program tells by its exit code whether the centre took the switch: a person who asked for it
    // learns when it did not happen.
    const bool done = commands_.RunAndWaitForExit(command, kUpdateSwitchWaitMs);
    if (!done) {
        MessageBoxes().Show(window_, QMessageBox::Critical, Text(QStringLiteral("100")), Text(QStringLiteral("169")),
                            QMessageBox::Ok, QMessageBox::Ok);
    }
    return done;
}

void CentreMenus::ExecuteSupervision(QString printerName, bool enable) {
    // The name is a copy: the row it came from may go while the command runs.
    const QString parameters =
        QStringLiteral("%1 \"%2\"").arg(enable ? 1 : 0).arg(CommandRunner::EscapeQuoted(printerName));
    commands_.RunWithWaitDialog(commands_.ExpandApplication(QStringLiteral("9"), {}, {}, {}, {}, {}, {}, &parameters),
                                false);
}

// Chooses the entries by the printer's status message: 200 offers only switching supervision on,
// 284 only switching it off, and others offer properties, switching off and, if there is one, the
// event's submenu. A row with the ID "0" gets no entries. The caller owns both menus and must keep
// them alive while the menu is open, since addMenu does not take eventMenu over.
void CentreMenus::BuildPrinterMenu(const QModelIndex& index, QMenu* menu, QMenu* eventMenu) {
    PrinterItem* item = printerModel_->GetItem(index);
    if (item == nullptr || item->GetPrinterID() == QLatin1String("0")) {
        return;
    }
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    if (message == 200) {
        menu->addAction(superviseOnAction_);
        return;
    }
    if (message == 284) {
        menu->addAction(superviseOffAction_);
        return;
    }
    menu->addAction(propertiesAction_);
    menu->addSeparator();
    menu->addAction(superviseOffAction_);
    const PrinterEventInfo event = item->GetEvent();
    // Without an event, eventMenu stays empty and is not attached.
    if (event.present == 0) {
        return;
    }
    menu->addSeparator();
    // The texts of the event are templates: the program folder, the language, the printer and the event's own
    // numbers fill them in (a missing button gives an empty tag).
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    auto* resources = static_cast<IResourceLanguageManager*>(servicesProvider_->GetResourceManager());
    // Elsewhere relative paths are joined directly onto this folder; the templates get it without
    // its last character.
    QString dir = config->GetAppDirPath();
    dir.chop(1);
    const QString language = config->GetParamValue(QStringLiteral("LanguageID"));
    const QString printerId = item->GetPrinterID();
    const QString printerName = item->GetPrinterName();
    const auto number = [](int value) { return QString::number(value); };
    const auto expand = [&](const QString& text) {
        return ExpandCommandTemplate(text, dir, language, printerId, printerName, number(event.eventID),
                                     number(event.buttonID1), number(event.buttonID2), number(event.buttonID3));
    };
    // The text of an ID, else that of the default event message (whose ID is itself a template).
    const auto eventText = [&](int id) {
        const QString text = Text(number(id));
        // The two cases expand at different points. A text that was found is itself the template;
        // in the fallback, expanding the configured value yields the ID to look up, and the text
        // found is returned unchanged.
        return text.isEmpty() ? Text(expand(Config(QStringLiteral("IDDefEveMes")))) : expand(text);
    };
    const auto picture = [&](int id) {
        // Pictures are chosen by ID and language. One that cannot be loaded gives a null icon, and
        // the menu style then draws a button's text in its place.
        return QIcon(QPixmap(ToForwardSlashes(
            resources->GetLanguageResource(IResourceLanguageManager::kEventImage, number(id), language))));
    };
    // An event uses two consecutive text IDs: event 1000 takes its title from text 1000 and its
    // explanation from text 1001.
    eventMenu->setTitle(eventText(event.eventID));
    eventMenu->setIcon(QIcon(host_->GetCriticityIcon(level)));
    // The first entry explains the event beside its picture; choosing it does nothing.
    eventMenu->addAction(picture(event.eventID), eventText(event.eventID + 1));
    eventMenu->addSeparator();
    const int buttons[3] = {event.buttonID1, event.buttonID2, event.buttonID3};
    for (int i = 0; i < 3; ++i) {
        // -1 marks a button the event does not have. The others keep their slot, so button 3 still
        // uses the third action and the third application when button 2 is missing.
        if (buttons[i] == -1) {
            continue;
        }
        // The picture is the button; its text shows as the tooltip and is the entry's name for a screen reader
        // (the tab marks a picture entry to the menu's style).
        QAction* action = eventButtonActions_[i];
        action->setText(Text(number(buttons[i])) + QLatin1Char('\t'));
        action->setIcon(picture(buttons[i]));
        action->setToolTip(Text(number(buttons[i])));
        const int application = i == 0 ? event.applicationID1 : i == 1 ? event.applicationID2 : event.applicationID3;
        // These seven strings are read by position in ShowTreeContextMenu, which also recognises a
        // button by their count. A change in number or order has to be made in both places.
        action->setData(QStringList{number(application), printerId, printerName, number(event.eventID),
                                    number(event.buttonID1), number(event.buttonID2), number(event.buttonID3)});
        eventMenu->addAction(action);
    }
    // QMenu shows no tooltips unless told to. setStyle does not take ownership, so the style is
    // kept as a member and outlives this short-lived menu.
    eventMenu->setToolTipsVisible(true);
    eventMenu->setStyle(pictureMenuStyle_.get());
    menu->addMenu(eventMenu);
}

// Opens the menu for the row under the pointer and carries out the choice; a click beside the rows
// does nothing. The menus live on the stack, but the actions that are compared below belong to the
// window and remain valid.
void CentreMenus::ShowTreeContextMenu(const QPoint& pos) {
    const QModelIndex index = printerView_->indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    QMenu menu;
    QMenu eventMenu;
    BuildPrinterMenu(index, &menu, &eventMenu);
    // The ID is copied before the menu opens, because the item may be gone by the time the menu
    // closes. It is the key for finding the printer again.
    const QString printerId = printerModel_->GetItem(index)->GetPrinterID();
    QAction* chosen = MenuPopups().Exec(&menu, printerView_->viewport()->mapToGlobal(pos));
    if (chosen == nullptr) {
        return;
    }
    // The menu's loop lets notifications in: the list may have changed, or emptied when the centre restarted,
    // while the menu was open. The choice applies to the printer only while it is still listed.
    PrinterItem* item = printerModel_->FindItem(printerId);
    if (item == nullptr) {
        return;
    }
    const QString printerName = item->GetPrinterName();
    if (chosen == superviseOnAction_ || chosen == superviseOffAction_) {
        ExecuteSupervision(printerName, chosen == superviseOnAction_);
    } else if (chosen == propertiesAction_) {
        ExecuteProperties(printerId, item->GetDriverType(), printerName);
    } else {
        const QStringList data = chosen->data().toStringList();
        // The entry that explains the event carries no data, so its list is empty and choosing it
        // ends here. Only a button has seven values.
        if (data.size() == 7) {
            ExecutePopupAction(ToInt(data.at(0)), data.at(1), data.at(2), item->GetDriverTypeName(), data.at(3),
                               data.at(4), data.at(5), data.at(6));
        }
    }
}

// Finds the properties program through the driver type. A type the map does not hold gives 0, the
// default of QMap for int, so application "0" is then looked up.
void CentreMenus::ExecuteProperties(const QString& printerId, int printerType, const QString& printerName) {
    const QString application = QString::number(driverAppIds_->value(QString::number(printerType)));
    CommandRunner::Run(ExpandApplication(application, printerId, printerName), false);
}

// Runs the program behind an event button. The name test uses the file name up to its first dot
// and is case-sensitive: "bin/ButtonWatch.exe" gives "ButtonWatch" and is waited for, up to 10 s,
// while any other name is started without waiting for its result.
void CentreMenus::ExecutePopupAction(int idApp, const QString& printerID, const QString& printerName,
                                     const QString& printerDrvTypeName, const QString& idEvent,
                                     const QString& idButton1, const QString& idButton2, const QString& idButton3) {
    CommandLine command =
        ExpandApplication(QString::number(idApp), printerID, printerName, idEvent, idButton1, idButton2, idButton3);
    // The driver type is filled in here, after the general expansion, which is not given it. In
    // the parameters it is escaped for use between quotes.
    command.program.replace(QStringLiteral("%ID_DRVTYPE%"), printerDrvTypeName);
    command.parameters.replace(QStringLiteral("%ID_DRVTYPE%"), CommandRunner::EscapeQuoted(printerDrvTypeName));
    // An event's button reaches the centre through the button watcher, which tells by its exit code whether the
    // press got there: a person who pressed it learns when it did not. Other entries start their program.
    if (QFileInfo(CommandRunner::UnquotedProgram(command)).baseName() != QLatin1String("ButtonWatch")) {
        CommandRunner::Run(command, false);
        return;
    }
    if (!commands_.RunAndWaitForExit(command, kButtonWatchWaitMs)) {
        MessageBoxes().Show(window_, QMessageBox::Critical, Text(QStringLiteral("100")), Text(QStringLiteral("172")),
                            QMessageBox::Ok, QMessageBox::Ok);
    }
}

// Text 141 is the link's target and text 138 its visible label. The version is read anew each time
// the box is opened, so it follows an update made while the program runs.
QString CentreMenus::AboutText() const {
    const QString version = ReadDisplayVersion(Config(QStringLiteral("SetupRegPath")));
    return QStringLiteral("<h2>") + Text(QStringLiteral("140")) + QStringLiteral("</h2>") +
           QStringLiteral("<p><center>") + version + QStringLiteral("</center>") + QStringLiteral("<p><center>") +
           Text(QStringLiteral("139")) + QStringLiteral("</center>") +
           QStringLiteral("<p align=\"center\" style=\"margin-top:5px; margin-bottom:0px; margin-left:0px; "
                          "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><a href=\"") +
           Text(QStringLiteral("141")) +
           QStringLiteral("\"><span style=\" font-size:8pt; text-decoration: underline; color:#0000ff;\">") +
           Text(QStringLiteral("138")) + QStringLiteral("</span></a></p>");
}

void CentreMenus::About() {
    MessageBoxes().Show(window_, QMessageBox::Information, Text(QStringLiteral("102")), AboutText(), QMessageBox::Ok,
                        QMessageBox::Ok);
}

// The resources switch first and the signal comes last, so a listener that calls Translate already
// finds the new texts. Saving in between makes the choice last beyond this run.
void CentreMenus::SwitchLanguage(QAction* action) {
    const QString data = action->data().toString();
    const int colon = data.indexOf(QLatin1Char(':'));
    // "fr:105" gives "fr"; data without a colon is taken whole.
    const QString code = colon < 0 ? data : data.left(colon);
    servicesProvider_->GetResourceManager()->SetLanguage(code);
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    config->SetParamValue(QStringLiteral("LanguageID"), code);
    config->SaveLanguage();
    emit LanguageChosen();
}

void CentreMenus::Menu1Action(QAction* action) {
    // Passing through ToInt normalises the ID: "007" becomes "7", and an empty or non-numeric one
    // becomes "0".
    const QString application = QString::number(ToInt(action->data().toStringList().value(0)));
    // The printer selected in the list is the one a tool works on when its entry names "%ID_IMPR%" or
    // "%NOM_IMPR%" (the cleaning wizard then starts on it rather than on its printer selection).
    QString printerId;
    QString printerName;
    const PrinterItem* item = printerModel_->GetItem(printerView_->currentIndex());
    // With no current row, or one with the ID "0", both values stay empty and the tool starts
    // without a printer.
    if (item != nullptr && item->GetPrinterID() != QLatin1String("0")) {
        printerId = item->GetPrinterID();
        printerName = item->GetPrinterName();
    }
    CommandRunner::Run(ExpandApplication(application, printerId, printerName), false);
}

} // namespace quillonUI1
