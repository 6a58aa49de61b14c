#pragma once
// The three pages of the lamination: the laminator check, the card count with the lamination run (its three
// status checkpoints and its two card commands), and the closing page.
#include "CleaningFamilyPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

#include <QWidget>

#include <cstdint>

class QGridLayout;
class QLabel;
class QSpinBox;

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kStepLaminatorCheck = "71"; // "Laminator check"
constexpr const char* kStepCards = "72";          // "Cards to laminate"
constexpr const char* kStepEnd = "73";            // "End of lamination"

} // namespace text

// The three checkpoints of a lamination run and the first condition each finds in a raw status.
enum class Checkpoint { Warranty, BeforeLamination, AfterLamination };
struct CheckpointCondition {
    const char* name = nullptr; // log name; null: nothing to report
    int warningId = 0;
};
CheckpointCondition FirstCondition(Checkpoint checkpoint, const uint8_t* status);

class Page1UI : public PageWebView {
    Q_OBJECT
public:
    using PageWebView::PageWebView;
};

class Page3UI : public PageWebView {
    Q_OBJECT
public:
    using PageWebView::PageWebView;
};

// The card count: a heading, a line above and a line below a spin box of 1 to 9999 cards.
class Page2UI : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QWidget* getWidget() override { return this; }
    QSpinBox* SpinBox() const { return spin_; }

signals:
    void cardsnumberSelected(bool state);

public slots:
    void retranslateUI();
    void onTextEdited();
    void onInitActionPageUI();

private:
    QString Text(const QString& id) const;

    QGridLayout* outer_ = nullptr;
    QGridLayout* spinGrid_ = nullptr;
    QGridLayout* middle_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* upper_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QLabel* lower_ = nullptr;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    MainWizardFrameUI* frame_;
};

class Page1K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

class Page2K : public CleaningFamilyPage {
    Q_OBJECT
public:
    // waitLimitSeconds: how long the run waits for the end of one lamination before it gives up.
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
           int waitLimitSeconds);
    void initActionPage() override;

    // The card loop: 0 every card laminated, 1 stopped (reported; the layer may be gone).
    int laminating(std::unique_ptr<IMCommLayer>& layer, const QString& printerName);
    // 0 pass, 1 stop (reported, printer cleaned where it could be), 2 repeat.
    int checkFlagsForWarranty(std::unique_ptr<IMCommLayer>& layer, const QString& printerName);
    int checkFlagsBeforeLamination(std::unique_ptr<IMCommLayer>& layer, const QString& printerName);
    int checkFlagsAfterLamination(std::unique_ptr<IMCommLayer>& layer, const QString& printerName);
    // "Si": 0 answered; 1 failed (cleaned, layer gone, error 17).
    int insertDuvo(std::unique_ptr<IMCommLayer>& layer);
    // "Scs": always 1; the layer is gone when the command failed.
    int cleanPrinterLaminator(std::unique_ptr<IMCommLayer>& layer);

signals:
    void initActionPageUI();

public slots:
    void onCardsnumberSelected(bool state);

protected:
    bool applyAction() override;

private:
    int Check(Checkpoint checkpoint, const char16_t* operation, std::unique_ptr<IMCommLayer>& layer,
              const QString& printerName);
    int Warn(const CheckpointCondition& condition, const char16_t* operation, std::unique_ptr<IMCommLayer>& layer,
             const QString& printerName);
    int RunFailure(std::unique_ptr<IMCommLayer>& layer, const char* tag, int errorId);
    void SetProgress();
    // Repeats the warranty checkpoint while it asks for it, then inserts the next card; 0 or 1.
    int WarrantyThenInsert(std::unique_ptr<IMCommLayer>& layer, const QString& printerName, const char* tag);

    int currentCard_ = 1;
    int waitLimitMs_;
};

class Page3K : public PrinterPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

} // namespace wizard
