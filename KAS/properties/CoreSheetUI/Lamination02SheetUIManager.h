#pragma once
// "lamination02": the laminator status panel: the laminator's status line (5003), its information in a
// framed container (5004), three values in the chosen unit (5005), and its report saved to a text file (5006).
#include "SheetUIManagerBase.h"
#include "ShownRefresh.h"

#include <QMap>

class ITransversalServicesProvider;
class ISettingsTranslationHelperManager;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

class Lamination02SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Lamination02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Lamination02SheetUIManager() override;
    Lamination02SheetUIManager(const Lamination02SheetUIManager&) = delete;
    Lamination02SheetUIManager& operator=(const Lamination02SheetUIManager&) = delete;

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
    void Button1Clicked();
    void Button2Clicked();
    void Button3Clicked();
    void ManageComboBox1IndexChanged(int index);
    void ManageComboBox2IndexChanged(int index);

private:
    bool CheckParameters() const;
    void BuildUI();
    // The steps of BuildUI, in its order: the controls above and inside the white panel, then their layouts.
    void CreateHeader();
    void CreateContainer();
    QHBoxLayout* CreateHeaderRow(bool rightToLeft) const;
    QGridLayout* CreateStatusGrid() const;
    QGridLayout* CreatePictureRow() const;
    QGridLayout* CreateDataGrid() const;
    QString LabelStyle() const;
    QString ImagePath(const QString& id) const;
    QLabel* MakeLabel(const QString& name, bool isBold) const;
    QPushButton* MakeRefreshButton(const char* name) const;
    QComboBox* MakeSelector(const char* name) const;
    void FillValueMaps();
    void UpdateTexts();
    void Refresh();
    int RefreshStatus();
    int RefreshInformation();
    bool ChangeUnit();
    bool SaveReport(const QString& fileName);
    int GetUIState() const { return uiEnabled_ ? 2 : 0; }
    void ApplyMainUIState(bool enabled);
    // Sends a request; true with the decoded answer when it was answered (entries: not empty either).
    bool Exchange(int function, const QVector<QPair<QString, QString>>& pairs, bool entries, QString* decoded);
    // The pairs of an answer when they are exactly "1" to count; false otherwise.
    static bool ReadPairs(const QString& decoded, int count, QStringList* values);
    void ShowMessage(const QString& text);
    void BeginWait();
    void EndWait();

    int state_ = 0;
    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    bool uiEnabled_ = false;
    QString exchange_;
    bool busy_ = false;
    bool informationValid_ = false;
    QMap<int, QString> laminatorValues_;
    QMap<int, QString> unitValues_;
    QString statusPictureID_;
    QString statusTextID_;
    QString measures_[3];

    QWidget* panel_ = nullptr;
    sheetui::ShownRefresh shownRefresh_; // the refresh waiting for the sheet to be shown
    QGridLayout* mainGrid_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QGridLayout* statusGrid_ = nullptr;
    QGridLayout* containerGrid_ = nullptr;
    QGridLayout* pictureRow_ = nullptr;
    QGridLayout* dataGrid_ = nullptr;
    QWidget* dataWidget_ = nullptr;
    QPushButton* statusButton_ = nullptr;
    QPushButton* informationButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* rowLabels_[9] = {};
    QLabel* container_ = nullptr;
    QLabel* statusPicture_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* valueLabels_[7] = {};
    QComboBox* laminatorSelector_ = nullptr;
    QComboBox* unitSelector_ = nullptr;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[20];
    QString imageID1_;
    QString imageID2_;
    int textWidth1_ = 0;
    int textWidth2_ = 0;
    int textMinWidth_[4] = {};
    int image1Width_ = 0;
    int image1Height_ = 0;
    int image2Width_ = 0;
    int image2Height_ = 0;
    int buttonMinWidth_ = 0;
    int containerWidth_ = 0;
    int containerHeight_ = 0;
    int containerTopSpacing_ = 0;
    int containerBottomSpacing_ = 0;
    int containerLeftSpacing_ = 0;
    int containerRightSpacing_ = 0;
    int statusLeftSpacing_ = 0;
    bool isImage2Scaled_ = false;
    QString statusImageID_;
    QString statusTextIDDefault_;
    bool standAloneFuncMode_ = false;

    QString laminatorList_;
    QString laminatorDefault_;
    QString unitList_;
    QString unitDefault_;
};
