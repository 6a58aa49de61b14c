#pragma once
// "supervisedribbon01": what the supervision knows of the inserted ribbon, four text lines and a progress bar
// under a bold title, read with request 1003 at each refresh and from a small icon button. From the button,
// when the driver's ribbon mode is on, request 1004 makes the service reload the driver settings.
#include "SheetUIManagerBase.h"
#include "ShownRefresh.h"

class ITransversalServicesProvider;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

class SupervisedRibbon01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    SupervisedRibbon01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~SupervisedRibbon01SheetUIManager() override;
    SupervisedRibbon01SheetUIManager(const SupervisedRibbon01SheetUIManager&) = delete;
    SupervisedRibbon01SheetUIManager& operator=(const SupervisedRibbon01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    // Reads the printer once the sheet is on display (ShownRefresh): at once when it is, else when its page is
    // first shown.
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ButtonClicked();

private:
    // The refresh's body: the printer read, once the sheet is on display.
    void RefreshFromPrinter();
    void CreateUI();
    void AlignLabel(QLabel* label);
    void ShowRemaining(bool shown);
    bool ReadRibbonInformation(bool isAtStart);

    bool dialogUsable_ = true;
    QString value_;
    bool refreshing_ = false;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[12];
    QString imageID_ = QStringLiteral("0");
    int label1MinWidth_ = 0;
    int label2MinWidth_ = 0;
    int internalLeftSpacing_ = 0;

    QWidget* rootWidget_ = nullptr;
    sheetui::ShownRefresh shownRefresh_; // the refresh waiting for the sheet to be shown
    QGridLayout* grid_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* captionLabels_[5] = {};
    QLabel* valueLabels_[4] = {};
    QPushButton* button_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};
