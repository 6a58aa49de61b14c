#pragma once
// What the standby sheets share: the parameters of the standby delay and of the layout, the standby row (its
// check box, label and spin box) with its title and note, the read, apply and default buttons, the framed
// requests (wait dialog, failure box), the rights that enable the editors, and the main UI state that
// follows the printer's device error with the apply button's state remembered while the sheet is disabled.
// Delays travel in seconds and are edited in whole minutes.
#include "SheetUIManagerBase.h"
#include "ShownRefresh.h"

#include <QSizePolicy>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace sheetui {

class SheetUIParameters;

class StandbySheetUIBase : public SheetUIManagerBase {
public:
    ~StandbySheetUIBase() override;

    // The texts of the buttons and of the standby row, the margins, the labels aligned by the direction of the
    // language and of their own texts; then TranslateMore.
    void OnTranslateUI() override;
    // The labels and the read and default buttons enabled as permitted, nothing to apply, then the settings
    // read; unread, the editors show nothing and stay disabled. All of it once the sheet is on display
    // (ShownRefresh): at once when it is, else when its page is first shown.
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    // Keeps the answer of the last request.
    void OnSetValue(QString value) override;
    // The state joined with the printer's device error (none without a printer item). On a change once built,
    // the apply button's state is remembered when the sheet was enabled, then FollowMainUIState enables the
    // controls.
    void OnChangeMainUIState(bool state) override;
    QWidget* GetWidget() override;

protected:
    // Reads the parameters both sheets have (textID1 to textID16, textMinWidth1 to textMinWidth6).
    StandbySheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                       const SheetUIParameters& parameters);

    // The sheet's read request (isAtStart at a refresh) and write request; true when answered and shown.
    virtual bool ReadStandbySettings(bool isAtStart) = 0;
    virtual bool WriteStandbySettings() = 0;
    // Enables the controls for the new main UI state; permitted as Permitted() gives.
    virtual void FollowMainUIState(bool permitted) = 0;
    // The texts of what the sheet has beyond the standby row.
    virtual void TranslateMore() {}
    // The delay and note labels enabled or not.
    virtual void SetLabelsEnabled(bool enabled);
    // The editors when the settings could not be read: unchecked, empty and disabled.
    virtual void ShowUnread();
    // The refresh's body: the printer read, once the sheet is on display.
    void RefreshFromPrinter();

    // The top widget, the group box, the standby row's widgets and the three buttons, with the buttons and
    // the standby spin box connected.
    void CreateStandbyWidgets();
    QLabel* MakeLabel(const char* name, int minWidth, int minHeight, QSizePolicy::Policy horizontal,
                      QSizePolicy::Policy vertical) const;
    QCheckBox* MakeCheckBox(const char* name, int minWidth, QSizePolicy::Policy horizontal) const;
    QSpinBox* MakeSpinBox(const char* name, int minimum, int maximum) const;
    // Check box, label and spin box in a row.
    static QHBoxLayout* MakeDelayRow(QCheckBox* box, QLabel* label, QSpinBox* spin);
    // Apply, then default and read, centred.
    QHBoxLayout* MakeButtonRow() const;
    // A new grid of the group box: its margins and spacing, the title column of the labels.
    QGridLayout* MakeGrid() const;
    void AddTitle(QGridLayout* grid, QLabel* title, int row) const;
    // The grid into the group box, the group box into the top widget; margins; the default button hidden.
    void FinishUI(QGridLayout* grid);
    // Title, delay and note labels aligned: leading unless the language reads right to left and the label's
    // own text does not.
    void AlignLabels(QLabel* title, QLabel* delay, QLabel* note) const;

    // The sheet is enabled and the user has minUserRight.
    bool Permitted();
    QString PrinterName();
    // The read request (function) with the sleep mode's default state and value; true with the five answered
    // values (sleep on, sleep delay, standby on, standby delay, all off) when all five came.
    bool RequestSettings(int function, bool isAtStart, const QString& sleepModeState, const QString& sleepModeValue,
                         QString (&values)[5]);
    // The write request (function): the printer name, then the numbered values from 1.
    bool SendSettings(int function, const QStringList& values);
    // Wait dialog around the operation, the failure box when it fails; its result.
    bool RunFramed(const std::function<bool()>& operation);
    // The read and apply buttons: a framed read or write that, done, leaves nothing to apply.
    void Button1Clicked();
    void Button2Clicked();
    void ManageSpinBoxValueChange(int value);

    static QString Flag(bool on);
    // Decimal seconds to whole minutes, truncating; 0 for a text that is no number.
    static int Minutes(const QString& seconds);

    bool uiEnabled_ = true;
    QString lastReply_;
    bool refreshInProgress_ = false;
    bool applyWasEnabled_ = false;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[16];
    int internalLeftSpacing_ = 0;
    int internalBottomSpacing1_ = 0;
    int internalBottomSpacing2_ = 0;
    int itemMinWidth_ = 0;
    int textMinWidth_[6] = {};
    int buttonMinWidth_ = 0;
    int textMinHeight_ = 0;
    int minStandby_ = 0;
    int maxStandby_ = 0;
    bool standbyDefaultState_ = false;
    QString standbyDefaultValue_;
    uint32_t minUserRight_ = 983052;

    // The top widget; the sheet deletes it in its own destructor, where the slots its widgets may still call
    // as they go are intact.
    QWidget* rootWidget_ = nullptr;
    ShownRefresh shownRefresh_; // the refresh waiting for the sheet to be shown
    QGridLayout* rootLayout_ = nullptr;
    QGroupBox* mainGroupBox_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QLabel* standbyTitleLabel_ = nullptr;
    QLabel* standbyDelayLabel_ = nullptr;
    QLabel* standbyNoteLabel_ = nullptr;
    QSpinBox* standbySpinBox_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
};

} // namespace sheetui
