#pragma once
// The pages of the smart-card encoder test: introduction with the printer check, the reader, the station,
// the test mode with the test run, the results and the closing page.
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kHelpMore = "51";         // more.html
constexpr const char* kStepIntroduction = "71"; // "Introduction"
constexpr const char* kStepReader = "72";       // "Reader"
constexpr const char* kStepStation = "73";      // "Station"
constexpr const char* kStepTest = "74";         // "Test"
constexpr const char* kStepResults = "75";      // "Results"
constexpr const char* kStepEnd = "76";          // "End"

} // namespace text

class PCSCDuvo;

class Page1UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page6UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};

// A view of labels and widgets in a column, its first label red; texts by identifier on every retranslation.
class ColumnView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    ColumnView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, WizardContext* context);
    QWidget* getWidget() override { return this; }

public slots:
    virtual void retranslateUI();

protected:
    QLabel* AddLabel(const QString& textId, bool red = false);
    QRadioButton* AddOption(QButtonGroup* group, const QString& textId, int id);
    QString Text(const QString& id) const;

    ITransversalServicesProvider* services_;
    WizardContext* context_;
    std::vector<std::pair<QWidget*, QString>> texts_;
};

// The reader list: a placeholder, then the PC/SC readers; a refresh button.
class Page2UI : public ColumnView {
    Q_OBJECT
public:
    Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QComboBox* ReaderComboBox() const { return combo_; }
    QPushButton* RefreshButton() const { return refresh_; }

signals:
    void printerSelected(bool state);

public slots:
    void retranslateUI() override;
    void ManageRefreshPushButton();
    void PrinterComboBoxIndexChanged(int index);
    void onInitActionPageUI();

private:
    void LoadReaders();

    QComboBox* combo_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStringList names_;
};

class Page3UI : public ColumnView {
    Q_OBJECT
public:
    Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QButtonGroup* Group() const { return group_; }

public slots:
    void RadioButtonClicked(int id);

private:
    QButtonGroup* group_ = nullptr;
};

class Page4UI : public ColumnView {
    Q_OBJECT
public:
    Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QButtonGroup* Group() const { return group_; }

public slots:
    void RadioButtonClicked(int id);

private:
    QButtonGroup* group_ = nullptr;
};

class Page5UI : public ColumnView {
    Q_OBJECT
public:
    Page5UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QLineEdit* PassField() const { return pass_; }
    QLineEdit* FailField() const { return fail_; }

public slots:
    void onInitActionPageUI();

private:
    QLineEdit* pass_ = nullptr;
    QLineEdit* fail_ = nullptr;
};

class Page1K : public PrinterPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

class Page2K : public PrinterPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

signals:
    void initActionPageUI();

public slots:
    void onSelectedPrinter(bool state);

protected:
    bool applyAction() override;
};

class Page3K : public InfoPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

// The test run: moves cards into the station and asks the reader whether each answers.
class Page4K : public PrinterPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

    // 0 a card is in the printer, 1 stop (reported or declined; the layer gone), 2 retry.
    int checkEmptyDuvo(std::unique_ptr<IMCommLayer>& layer, int warningId);
    bool testSomeCards(std::unique_ptr<IMCommLayer>& layer, int count);
    bool testSameDuvo(std::unique_ptr<IMCommLayer>& layer, int count);

    struct MoveStep;

protected:
    bool applyAction() override;

private:
    enum class Move { Accepted, Refused, WriteFailed, ReadFailed };
    Move Exchange(IMCommLayer& layer, const char* command, uint32_t timeoutMs);
    const char* StationCommand() const;
    // Logs the label, closes and releases the layer, raises the error; false.
    bool Stop(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const char* label, int errorId);
    // One card move; on failure stops (ejecting first where the step says) and gives false.
    bool RunMove(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const MoveStep& step);
    // Asks the reader whether the card in the station answers and counts the answer; without a reader ejects
    // the card and stops with the label.
    bool AskCard(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const char* noReaderLabel);
    // A PC/SC object initialised, or null (the caller stops).
    std::unique_ptr<PCSCDuvo> Reader();
    void Count(bool answered);
};

class Page5K : public PrinterPage {
    Q_OBJECT
public:
    Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    void startAction() override;

signals:
    void initActionPageUI();
};

class Page6K : public InfoPage {
    Q_OBJECT
public:
    Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
