#pragma once
// "lamination01": the lamination settings of a laminator attached to the printer (laminator, mode,
// notification, card type, four coefficients, position, alternate option), read with request 5000, written
// with 5001, the coefficients of a standard card type asked with 5002; and the user's own card-type
// profiles, kept in a file of the common application-data folder. This class is the widget: its controls,
// their rules and its slots; the requests and their answers are LaminationProtocol's, the profile file
// LaminationProfileStore's.
#include "LaminationProfileStore.h"
#include "LaminationProtocol.h"
#include "SheetUIManagerBase.h"
#include "ShownRefresh.h"

#include <QMap>

#include <cstdint>
#include <functional>

class ITransversalServicesProvider;
class ISettingsTranslationHelperManager;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class Lamination01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Lamination01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Lamination01SheetUIManager() override;
    Lamination01SheetUIManager(const Lamination01SheetUIManager&) = delete;
    Lamination01SheetUIManager& operator=(const Lamination01SheetUIManager&) = delete;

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
    void Button4Clicked();
    void Button5Clicked();
    void Button6Clicked();
    void ManageComboBox1IndexChanged(int index);
    void ManageComboBox2IndexChanged(int index);
    void ManageComboBox3IndexChanged(int index);
    void ManageCheckBoxToggled(bool checked);

private:
    // The refresh's body: the printer read, once the sheet is on display.
    void RefreshFromPrinter();
    struct SliderModel {
        int minimum;
        int maximum;
        QString inputMask;
    };
    struct SliderRow {
        QLabel* rowLabel = nullptr;
        QLabel* minLabel = nullptr;
        QSlider* slider = nullptr;
        QLabel* maxLabel = nullptr;
        QLineEdit* lineEdit = nullptr;
    };

    bool IsValid() const;
    void CreateUI();
    // The steps of CreateUI, in its order.
    void CreateLabels();
    void CreateCombosAndCheckBoxes();
    void CreateButtons();
    void CreateGroupBoxes();
    QGridLayout* CreateSideGrid(QGridLayout* speedRow, QGridLayout* temperatureRow) const;
    QHBoxLayout* CreateTitleRow() const;
    QGridLayout* CreateMainGrid(QGridLayout* positionRow) const;
    void ConnectControls();
    QString LabelStyle() const;
    QString CheckStyle() const;
    QString GroupStyle() const;
    QLabel* MakeLabel(const char* name, bool isBold, int fixedWidth) const;
    QGridLayout* CreateSliderRow(int row);
    void SetMargins();
    void SetSliderRowEnabled(int row, bool enabled);
    void SliderValueChanged(int row, int value);
    void SliderLineEditChanged(int row);
    bool Permitted();
    QString HelpLink();
    int StandardDuvoTypeCount() const { return duvoTypeValues_.size(); }
    // One function request through the value channel (lastReply_); true with the answer text when one came.
    bool SendRequest(int function, const QVector<sheetfunction::Parameter>& parameters, QString* answer);
    void BuildValueLists();
    int ReadLaminatorSettings(bool atRefresh);
    int WriteLaminatorSettings();
    void RequestDuvoTypeDefaults();
    // Wait dialog around operation; its status.
    int RunFramed(const std::function<int()>& operation);
    void ShowFailure(const QString& text);
    void LoadCustomDuvoTypes();
    void SaveCustomDuvoTypes();
    QString ModeValue(int index) const { return modeValues_.value(index); }

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    bool uiEnabled_ = false;
    QString lastReply_;
    bool refreshInProgress_ = false;
    bool laminatorReady_ = false;
    bool applyWasEnabled_ = false;
    int currentLaminatorIndex_ = 0;
    QMap<int, QString> laminatorValues_;
    QMap<int, QString> modeValues_;
    QMap<int, QString> duvoTypeValues_;
    LaminationProfileStore customDuvoTypes_;
    lamination::LaminationProtocol protocol_;
    QString filmType_;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[40];
    // textID41, optional: the refusal of a card-type name the profile file cannot hold.
    QString refusedNameTextID_;
    QString imageID_;
    QString dialogImageID1_;
    QString dialogImageID2_;
    int dialogWidth_ = 0;
    int dialogHeight_ = 0;
    int dialogMinTextHeight_ = 0;
    QString dialogValidator_;
    int textWidth_[4] = {};
    int lineEditWidth_ = 0;
    int itemMinWidth_[4] = {};
    int textMinWidth_[3] = {};
    int buttonMinWidth_ = 0;
    QString customDuvoTypeFilename_;
    uint32_t minUserRight_ = 983052;
    int itemWidth1_ = 0;
    bool standAloneFuncMode_ = false;

    // The value model.
    QString laminatorList_;
    QString laminatorDefault_;
    QString modeList_;
    QString modeDefault_;
    bool notificationDefault_ = true;
    QString duvoTypeList_;
    QString duvoTypeDefault_;
    SliderModel sliderModels_[5];
    int positionDefault_ = 10;
    bool alternateDefault_ = true;

    QWidget* rootWidget_ = nullptr;
    sheetui::ShownRefresh shownRefresh_; // the refresh waiting for the sheet to be shown
    QGridLayout* rootLayout_ = nullptr;
    QGridLayout* row5Layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QComboBox* comboBox1_ = nullptr;
    QPushButton* button6_ = nullptr;
    QGroupBox* mainGroupBox_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QComboBox* comboBox2_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QLabel* sectionLabel_ = nullptr;
    QLabel* helpLinkLabel_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QLabel* infoValueLabel_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QLabel* duvoTypeLabel_ = nullptr;
    QComboBox* comboBox3_ = nullptr;
    QPushButton* button4_ = nullptr;
    QPushButton* button5_ = nullptr;
    QGroupBox* firstSideGroupBox_ = nullptr;
    QGroupBox* secondSideGroupBox_ = nullptr;
    SliderRow rows_[5];
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
};
