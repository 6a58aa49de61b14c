/*
 * Declares the view half of the printer selection, which reports through two signals and hands the
 * details over in the shared WizardContext. The widgets are Qt children of the view, while the
 * frame, services, logger and context are borrowed pointers that must outlive its use of them.
 */
#pragma once
// The printer-selection view: the supported printers (USB and TCP/IP ports, listed drivers) in a combo box
// after an empty entry, with a refresh button.
#include "IWizardActionPageUI.h"
#include "WizardUtils.h"

#include <QWidget>

class ITransversalServicesProvider;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
struct WizardContext;

namespace wizard {

class ILogger;
class MainWizardFrameUI;

class Page0UI : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    Page0UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);

    QWidget* getWidget() override { return this; }
    QComboBox* PrinterComboBox() const { return combo_; }
    QPushButton* RefreshButton() const { return refresh_; }

signals:
    // True once the context holds the chosen printer, false for the empty entry and after each
    // reload.
    void printerSelected(bool state);
    void SpecialRefreshUI();

public slots:
    void retranslateUI();
    // Rebuilds the list and drops the current choice.
    void LoadSettings();
    void PrinterComboBoxIndexChanged(int index);
    void ManageRefreshPushButton();

private:
    QString Text(const QString& id) const;

    QGridLayout* outer_ = nullptr;
    QGridLayout* comboRow_ = nullptr;
    QGridLayout* inner_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* upper_ = nullptr;
    QLabel* lower_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* refresh_ = nullptr;
    PrinterMap printers_;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    // Must not be null: the constructor already writes through it by way of LoadSettings.
    WizardContext* context_;
    MainWizardFrameUI* frame_;
};

} // namespace wizard
