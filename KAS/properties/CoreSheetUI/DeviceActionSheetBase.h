#pragma once
// What the device-action sheets share: the top widget, the answer of the last request, whether the sheet is
// active (the main UI state, and no device error where the sheet acts on the printer), the user right it
// needs, the stay-on-top rule of its boxes, its texts and its push buttons.
#include "DeviceActionSupport.h"
#include "SheetUIManagerBase.h"

#include <QPushButton>
#include <QSizePolicy>
#include <QString>

#include <cstdint>
#include <functional>

class QGridLayout;
class QLabel;

namespace sheetui {

class SheetUIParameters;

// The optional text and picture areas of a device-action sheet.
struct ActionAreas {
    bool hasTextArea = false;
    int textAreaMinWidth = 0;
    int textAreaMinHeight = 0;
    QString textAreaID;
    bool hasImageArea = false;
    int imageAreaMinWidth = 0;
    int imageAreaMinHeight = 0;
    QString imageAreaID;

    void Read(const SheetUIParameters& parameters);
    // The picture area: centred, at least its minimum size, showing the image imageAreaID when there is an area.
    QLabel* MakeImageArea(ITransversalServicesProvider* context) const;
    // The areas there are on the first row of layout (side by side when both, else across three columns),
    // with a 5-pixel row below them.
    void Place(QGridLayout* layout, QLabel* textArea, QLabel* imageArea) const;
    // Deletes the areas that were never placed in a layout (they have no parent).
    static void DeleteUnplaced(QLabel* textArea, QLabel* imageArea);
};

class DeviceActionSheetBase : public SheetUIManagerBase {
public:
    ~DeviceActionSheetBase() override;

    // Once, when HasCompleteParameters: the top widget, then BuildWidgets.
    bool Initialize() override;
    // Keeps the answer of the last request.
    void OnSetValue(QString value) override;
    // Active again or no more: MainUIStateChanged follows; nothing when it stays as it was.
    void OnChangeMainUIState(bool state) override;
    QWidget* GetWidget() override;

protected:
    // Reads the top widget's parameters, "isMinResMode", "isFixedMinResManaged" and "minUserRight" (full
    // printer access when absent); active unless the printer reports a device error.
    DeviceActionSheetBase(ITransversalServicesProvider* context, const char16_t* className,
                          const SheetUIParameters& parameters);

    // The parameters the sheet cannot do without are there.
    virtual bool HasCompleteParameters() const = 0;
    // Fills the top widget, made already; once.
    virtual void BuildWidgets() = 0;
    // After active_ changed; wasActive is what it was before.
    virtual void MainUIStateChanged(bool wasActive) = 0;
    // False for a sheet whose action needs no printer: its active state ignores the device error.
    virtual bool ActsOnPrinter() const { return true; }

    QString Tr(const QString& id) const;
    // True when each key of the comma-separated list, in order up to the first that fails, passes present.
    static bool AllPresent(const QString& keyList, const std::function<bool(const QString&)>& present);
    // Warning boxes stay on top in the minimal-resolution mode that manages it.
    bool StayOnTop() const { return isMinResMode_ && isFixedMinResManaged_; }
    // A push button 23 high at the most, of minimum width minWidth, never the default button.
    QPushButton* MakeButton(int minWidth, QSizePolicy::Policy horizontal = QSizePolicy::MinimumExpanding) const;
    // The same, its clicks calling the action slot through ConnectAction.
    template <typename Sheet>
    QPushButton* MakeButton(int minWidth, void (Sheet::*slot)(),
                            QSizePolicy::Policy horizontal = QSizePolicy::MinimumExpanding) {
        QPushButton* button = MakeButton(minWidth, horizontal);
        ConnectAction(button, &QPushButton::clicked, slot);
        return button;
    }
    // Every emission of signal by sender calls the action slot within the running-action guard (RunAction).
    template <typename Sender, typename Signal, typename Sheet>
    void ConnectAction(Sender* sender, Signal signal, void (Sheet::*slot)()) {
        sheetui::ConnectAction(sender, signal, static_cast<Sheet*>(this), slot);
    }

    bool active_ = true;
    QString value_;
    bool refreshing_ = false;
    // The top widget; the sheet deletes it in its own destructor, where the slots its widgets may still call
    // as they go are intact.
    QWidget* rootWidget_ = nullptr;
    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    uint32_t minUserRight_ = 0;
};

} // namespace sheetui
