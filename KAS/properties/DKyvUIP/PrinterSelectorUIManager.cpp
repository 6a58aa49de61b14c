/*
 * Lets the user pick one of the spooler's local printers and announces the choice as a printer
 * item. Initialize builds the widgets; LoadUI then reads the driver entries from the
 * configuration, has GetSupportedPrinters filter the spooler's list, creates one item per printer
 * and fills the combo box from the items. Combo entry k stands for items_[k - 1], because entry 0
 * is the placeholder, and both the fill and the announcement rely on that shift. LoadUI, ResetUI,
 * a choice and a refresh first ask OperationRunning, since clearing the list deletes items that a
 * running operation may still read.
 */
#include "PrinterSelectorUIManager.h"

#include "../Host/ConfigFunctions.h"
#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "IPrinterItemManager.h"
#include "../Include/IResourceManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/IWaitDialogHelperManager.h"
#include "../Include/LogLevel.h"
#include "ParamList.h"
#include "PrinterItemManager.h"
#include "../Host/WaitDialogFactory.h"
#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <new>
#include <vector>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;
using quillonUI1::kLevelWarning;

std::unique_ptr<IPrinterSelectorUIManager> BuildPrinterSelectorUIManager(ITransversalServicesProvider* context,
                                                                         const QStringList& names,
                                                                         const QStringList& values) {
    return std::unique_ptr<IPrinterSelectorUIManager>(new (std::nothrow)
                                                          PrinterSelectorUIManager(context, names, values));
}

bool GetSupportedPrinters(QMap<QString, QString>& printers, bool allPorts, bool usbPorts, bool tcpPorts,
                          QStringList drivers) {
    // Clears the thread's error code so that the test below does not read one left by an earlier
    // call.
    platform::SetLastError(0);
    uint32_t needed = 0;
    uint32_t returned = 0;
    // Asks for the size alone: with no buffer the call normally fails with the insufficient-buffer
    // code and puts the byte count in needed. Success here means there is nothing to list; a
    // failure with another code, or with a count of 0, ends the search.
    if (!platform::EnumPrintersW(platform::PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) &&
        (platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0)) {
        return false;
    }
    // The strings of the records lie in this same buffer behind the records, so it must live until
    // the loop has copied them into QStrings.
    std::vector<uint8_t> buffer(needed, 0);
    if (needed > 0 &&
        !platform::EnumPrintersW(platform::PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
        return false;
    }
    // The TCP/IP monitor's ports matter only when not every port is allowed: a failed listing then hides
    // nothing.
    QStringList tcpMonitorPorts;
    if (!allPorts && !ListTcpMonitorPorts(tcpMonitorPorts)) {
        return false;
    }
    const auto* records = reinterpret_cast<const platform::PRINTER_INFO_2W*>(buffer.data());
    // needed is tested too because the size query may have succeeded with 0 bytes; the buffer is
    // then empty and there is no record to read.
    for (uint32_t i = 0; needed > 0 && i < returned; ++i) {
        const platform::PRINTER_INFO_2W& record = records[i];
        // Both names are required: the driver name is what is matched, and the printer name
        // becomes the key of the map. A missing port name is tolerated, and such a printer is
        // taken only when allPorts is set.
        if (record.pDriverName == nullptr || record.pPrinterName == nullptr) {
            continue;
        }
        const QString driver = QString::fromUtf16(record.pDriverName);
        if (!drivers.contains(driver)) {
            continue;
        }
        const QString port = record.pPortName != nullptr ? QString::fromUtf16(record.pPortName) : QString();
        // Example with allPorts false and the other two true: "USB001" is taken by its prefix, a
        // port the TCP/IP monitor lists is taken by its name, and "LPT1:" is left out unless the
        // monitor lists it. The prefix test is case-sensitive.
        const bool take = allPorts || (tcpPorts && record.pPortName != nullptr && tcpMonitorPorts.contains(port)) ||
                          (usbPorts && record.pPortName != nullptr && port.startsWith(QStringLiteral("USB")));
        if (take) {
            printers.insert(QString::fromUtf16(record.pPrinterName), driver);
        }
    }
    return true;
}

PrinterSelectorUIManager::PrinterSelectorUIManager(ITransversalServicesProvider* context, const QStringList& names,
                                                   const QStringList& values)
    : context_(context) {
    if (quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [Creating] {%s}", kLevelInfo,
                    u"PrinterSelectorUIManager::PrinterSelectorUIManager");
    }
    // The built-in width stays when the parameter is absent. A value that is not a number becomes
    // 0, as toInt returns 0 for it.
    if (paramlist::Has(names, QStringLiteral("PrnSelMinWidth"))) {
        minimumWidth_ = paramlist::Value(names, values, QStringLiteral("PrnSelMinWidth")).toInt();
    }
    buttonImageId_ = paramlist::Value(names, values, QStringLiteral("PrnSelBtnImageID"), buttonImageId_);
    textId1_ = paramlist::Value(names, values, QStringLiteral("PrnSelTextID1"), textId1_);
    textId2_ = paramlist::Value(names, values, QStringLiteral("PrnSelTextID2"), textId2_);
}

PrinterSelectorUIManager::~PrinterSelectorUIManager() {
    if (quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [Destructing] {%s}", kLevelInfo,
                    u"PrinterSelectorUIManager::~PrinterSelectorUIManager");
    }
    // Must come before the widget is deleted: ClearItems still uses the combo box, which is a
    // child of widget_ and goes with it.
    ClearItems();
    delete widget_;
}

bool PrinterSelectorUIManager::Initialize() {
    const char16_t* method = u"PrinterSelectorUIManager::Initialize";
    // The constructor and destructor accept a null context_, but it has to be set from here on.
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    // The image identifier starts as "0" and both text identifiers start empty, so this demands
    // that the parameters have supplied all three. On failure state_ stays 0, no widget exists and
    // LoadUI refuses to run.
    if (buttonImageId_ == QStringLiteral("0") || textId1_.isEmpty() || textId2_.isEmpty()) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    if (widget_ == nullptr) {
        widget_ = new QWidget();
        widget_->setStyleSheet(QString());
        layout_ = new QHBoxLayout(widget_);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);

        comboBox_ = new QComboBox(widget_);
        comboBox_->setMinimumSize(minimumWidth_, 22);
        comboBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        comboBox_->setStyleSheet(QString());
        // Entry 0 is the placeholder for no printer. It starts blank; OnTranslateUI gives it its
        // text.
        comboBox_->insertItem(0, QString());

        refreshButton_ = new QPushButton(widget_);
        refreshButton_->setMinimumSize(24, 24);
        refreshButton_->setMaximumSize(24, 24);
        refreshButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        refreshButton_->setAutoDefault(false);
        refreshButton_->setDefault(false);
        refreshButton_->setStyleSheet(QString());
        // The icon is looked up this once, so the resource manager must be able to deliver images
        // before Initialize is called.
        refreshButton_->setIcon(QIcon(
            ToForwardSlashes(context_->GetResourceManager()->GetResource(IResourceManager::kImage, buttonImageId_))));
        connect(refreshButton_, &QPushButton::clicked, this,
                &PrinterSelectorUIManager::OnRefreshPrintersPushButtonClicked);

        // The combo box, the button and the layout all belong to widget_, so deleting widget_
        // frees them as well.
        layout_->addWidget(comboBox_);
        layout_->addSpacing(1);
        layout_->addWidget(refreshButton_);
    }
    state_ = 1;
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

bool PrinterSelectorUIManager::LoadUI(const QString& printerName) {
    const char16_t* method = u"PrinterSelectorUIManager::LoadUI";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [LoadUI] {%s}", kLevelInfo, method);
    }
    if (state_ != 1) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [LoadUI] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    if (OperationRunning()) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [LoadUI] [busy] {%s}", kLevelWarning, method);
        }
        return false;
    }
    // Comes after both refusals, so that a refused call leaves the present list and its items
    // untouched.
    ClearItems();
    IAppConfigManager* config = context_->GetAppConfigManager();
    // A missing count means no driver entry; a count that is not a number of entries is refused as well.
    const QString driverCountText = config->GetConfigValue(QStringLiteral("NbDriver"));
    bool isNumber = false;
    int driverCount = driverCountText.toInt(&isNumber);
    // "3" gives 3 entries; "abc" fails to convert and "-2" is negative, so both are logged and
    // count as 0. An empty text also fails to convert but gives 0 without an error entry. With 0
    // entries no driver matches, and the list holds just the placeholder.
    if (!driverCountText.isEmpty() && (!isNumber || driverCount < 0)) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [LoadUI] [NbDriver: \"%s\" is not a number of driver "
                        u"entries, 0 taken] {%s}",
                        kLevelError, driverCountText.toStdU16String(), method);
        }
        driverCount = 0;
    }
    QStringList drivers;
    // The configuration numbers its driver entries from 1, so the last key read is the one that
    // ends in driverCount.
    for (int i = 1; i <= driverCount; ++i) {
        drivers.append(config->GetConfigValue(QStringLiteral("Driver_Type_%1").arg(i)));
    }
    // Only the exact text "0" restricts the ports; any other value, an empty one included, allows
    // all of them. When restricted, USB ports and TCP/IP monitor ports still count, as the two
    // true arguments below say.
    const bool allPorts = config->GetConfigValue(QStringLiteral("EnableAllPrnPort")) != QStringLiteral("0");
    QMap<QString, QString> printers;
    // A failed listing is not an error for LoadUI: the list stays empty, the placeholder is
    // announced and the result is still true.
    if (GetSupportedPrinters(printers, allPorts, true, true, drivers)) {
        // QMap iterates in key order, so the items, and with them the combo entries, are sorted by
        // printer name.
        for (auto printer = printers.cbegin(); printer != printers.cend(); ++printer) {
            QString modelPath;
            QString modelFileName;
            QString settingsFileName;
            QString ribbonFileName;
            QString driverTypeId;
            for (int j = 1; j <= driverCount; ++j) {
                // The first entry with this driver wins; a later entry for the same driver is not
                // reached because of the break.
                if (config->GetConfigValue(QStringLiteral("Driver_Type_%1").arg(j)) == printer.value()) {
                    modelPath = config->GetConfigValue(QStringLiteral("Driver_ModelPath_%1").arg(j));
                    modelFileName = config->GetConfigValue(QStringLiteral("Driver_ModelFileName_%1").arg(j));
                    settingsFileName = config->GetConfigValue(QStringLiteral("Driver_SettingsFileName_%1").arg(j));
                    ribbonFileName = config->GetConfigValue(QStringLiteral("Driver_RibbonFileName_%1").arg(j));
                    driverTypeId = config->GetConfigValue(QStringLiteral("Driver_TypeID_%1").arg(j));
                    break;
                }
            }
            QString fullModelPath;
            if (!modelFileName.isEmpty() && !settingsFileName.isEmpty()) {
                // The three parts are joined without adding separators, so the directory and the
                // model path must bring their own. The settings file name only has to be
                // non-empty; the file itself is not looked for.
                const QString joined = config->GetAppDirPath() + modelPath + modelFileName;
                // The slashes are replaced in a temporary copy for the existence test; the item
                // keeps the path as it was joined. If the file does not exist, the item is still
                // listed, with an empty full path.
                if (QFileInfo::exists(QString(joined).replace(QLatin1Char('\\'), QLatin1Char('/')))) {
                    fullModelPath = joined;
                }
            }
            // The list owns its items (deleted when it is filled again and with the selector).
            items_.append(BuildPrinterItemManager(printer.key(), modelPath, modelFileName, settingsFileName,
                                                  ribbonFileName, fullModelPath, driverTypeId)
                              .release());
        }
    }
    FillComboBox(printerName);
    // QComboBox emits activated only for a choice by the user, so the entry selected by
    // FillComboBox has to be announced by hand.
    OnChangePrinter(comboBox_->currentIndex());
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [LoadUI] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

// Leaves the widgets and state_ as they are, so LoadUI can fill the list again without another
// Initialize.
void PrinterSelectorUIManager::ResetUI() {
    if (state_ != 1 || OperationRunning()) {
        return;
    }
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [ResetUI] {%s}", kLevelInfo,
                    u"PrinterSelectorUIManager::ResetUI");
    }
    ClearItems();
}

QWidget* PrinterSelectorUIManager::GetWidget() {
    return widget_;
}

void PrinterSelectorUIManager::OnTranslateUI() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [OnTranslateUI] {%s}", kLevelDebug,
                    u"PrinterSelectorUIManager::OnTranslateUI");
    }
    if (widget_ == nullptr) {
        return;
    }
    IResourceManager* resources = context_->GetResourceManager();
    const QString placeholder = resources->GetResource(IResourceManager::kText, textId1_);
    comboBox_->setItemText(0, placeholder);
    // The tip repeats the selected printer's name; with entry 0 selected it takes the new
    // placeholder text directly.
    comboBox_->setToolTip(comboBox_->currentIndex() != 0 ? comboBox_->currentText() : placeholder);
    // The button shows an icon alone: its tip is also what a screen reader says.
    refreshButton_->setToolTip(resources->GetResource(IResourceManager::kText, textId2_));
    refreshButton_->setAccessibleName(refreshButton_->toolTip());
}

void PrinterSelectorUIManager::OnChangeMainUIState(bool state) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [PrinterSelectorUIManager] [OnChangeMainUIState] {%s}", kLevelDebug,
                    u"PrinterSelectorUIManager::OnChangeMainUIState");
    }
    if (widget_ == nullptr) {
        return;
    }
    comboBox_->setEnabled(state);
    refreshButton_->setEnabled(state);
}

void PrinterSelectorUIManager::OnChangePrinter(int index) {
    if (OperationRunning()) {
        if (quillonUI1::ILogger* logger = context_->GetLogger()) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [OnChangePrinter] [busy] {%s}", kLevelWarning,
                        u"PrinterSelectorUIManager::OnChangePrinter");
        }
        if (comboBox_ != nullptr) {
            // Puts the display back to the entry that listeners already know. setCurrentIndex does
            // not emit activated, so this does not call the slot again.
            comboBox_->setCurrentIndex(announcedIndex_);
        }
        return;
    }
    // Recorded before the signal goes out, so that a listener that starts an operation at once
    // finds the right entry to go back to.
    announcedIndex_ = index;
    // With 5 items, index 3 announces items_[2]; index 0, -1 (nothing selected) and 6 announce
    // null. The item remains the selector's property.
    emit SignalChangePrinter(index >= 1 && index <= items_.size() ? items_.at(index - 1) : nullptr);
}

void PrinterSelectorUIManager::OnRefreshPrintersPushButtonClicked() {
    if (OperationRunning()) {
        if (quillonUI1::ILogger* logger = context_->GetLogger()) {
            logger->Log(u"[%s] [PrinterSelectorUIManager] [OnRefreshPrintersPushButtonClicked] [busy] {%s}",
                        kLevelWarning, u"PrinterSelectorUIManager::OnRefreshPrintersPushButtonClicked");
        }
        return;
    }
    // A refresh does not try to keep the previous choice: the empty name asks for no particular
    // printer.
    LoadUI(QString());
    emit SignalChangePrinter(nullptr);
}

void PrinterSelectorUIManager::ClearItems() {
    if (comboBox_ != nullptr) {
        // FillComboBox connects this signal anew at each fill. Without the disconnect the
        // connections would add up, and after the second fill one choice would be announced twice.
        disconnect(comboBox_, QOverload<int>::of(&QComboBox::activated), nullptr, nullptr);
        comboBox_->clear();
        comboBox_->insertItem(0, QString());
    }
    // qDeleteAll deletes the objects but leaves their pointers in the list, so the list must be
    // cleared right after it.
    qDeleteAll(items_);
    items_.clear();
    announcedIndex_ = 0;
}

bool PrinterSelectorUIManager::OperationRunning() const {
    // Every operation of the dialog and of its pages runs behind the program's one wait dialog.
    auto* wait = static_cast<IWaitDialogHelperManager*>(context_->GetHelper(QStringLiteral("WaitDialogHelper")));
    auto* helper = dynamic_cast<WaitDialogHelperManager*>(wait);
    // A missing helper, or one that is not a WaitDialogHelperManager, counts as no operation
    // running.
    return helper != nullptr && helper->IsActive();
}

// Expects a combo box that holds just the placeholder, as ClearItems leaves it; otherwise the
// entries would no longer line up with items_. If no item has the given name, entry 0 stays
// selected.
void PrinterSelectorUIManager::FillComboBox(const QString& printerName) {
    for (int k = 1; k <= items_.size(); ++k) {
        const QString name = items_.at(k - 1)->GetPrinterName();
        comboBox_->insertItem(k, name);
        if (name == printerName) {
            comboBox_->setCurrentIndex(k);
        }
    }
    connect(comboBox_, QOverload<int>::of(&QComboBox::activated), this, &PrinterSelectorUIManager::OnChangePrinter);
}
