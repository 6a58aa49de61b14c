/*
 * Declares one Qt sheet whose per-track widgets sit in parallel three-element arrays, so one index
 * picks the parts of one track. The button slots take no arguments, while the public request
 * methods take the tracks and texts as parameters and report through a bool and a results array.
 * Widget pointers start as null, and the inline accessors hand them out as they are.
 */
#pragma once
// "magprompting01": the magnetic encoder test. Three tracks, each with a check box, a data field and a
// result field; buttons to eject and clear the card (2101), write the checked tracks (2105 with replies, or
// 2052 then a RAW encoding job without) and read them back (2104).
#include "DeviceActionSheetBase.h"

#include <QStringList>

#include <cstdint>
#include <functional>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class MagPrompting01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    MagPrompting01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~MagPrompting01SheetUIManager() override;
    MagPrompting01SheetUIManager(const MagPrompting01SheetUIManager&) = delete;
    MagPrompting01SheetUIManager& operator=(const MagPrompting01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void Button1Clicked();
    void Button2Clicked();
    void Button3Clicked();
    void ManageCheckBoxToggled(bool on);
    void ManageCheckBoxT1Toggled(bool on);
    void ManageCheckBoxT2Toggled(bool on);
    void ManageCheckBoxT3Toggled(bool on);

public:
    bool EjectClear();
    bool SyncMagneticSettings();
    // C++ passes results as a plain pointer, so the compiler does not check its size; the caller
    // must supply room for three strings.
    bool ReadTracks(bool read1, bool read2, bool read3, QString results[3]);
    bool WriteTracks(bool write1, bool write2, bool write3, const QString& data1, const QString& data2,
                     const QString& data3, QString results[3]);
    bool SendRawSpoolJob(bool write1, bool write2, bool write3, const QString& data1, const QString& data2,
                         const QString& data3);
    bool CheckOption(const QString& key);
    // Being static, this uses no sheet state and can be called without an object; the two lists
    // are handed back through the references.
    static void ParseAnswer(const QString& text, QStringList& names, QStringList& values);

    QCheckBox* ReplyCheckBox() const { return replyBox_; }
    // The index is not checked here or in the two accessors below: 0 to 2 are valid, and 3 would
    // read past the array. The pointer is null as long as no widget has been stored.
    QCheckBox* TrackBox(int n) const { return trackBoxes_[n]; }
    QLineEdit* DataField(int n) const { return dataFields_[n]; }
    QLineEdit* ResultField(int n) const { return resultFields_[n]; }
    QPushButton* WriteButton() const { return writeButton_; }
    QPushButton* ReadButton() const { return readButton_; }

private:
    bool HasCompleteParameters() const override;
    void MainUIStateChanged(bool wasActive) override;
    void BuildWidgets() override;
    void ApplyEnabled();
    void AlignResults();
    void WithWait(const std::function<void()>& action);

    bool optionsConfirmed_ = false;
    QGridLayout* layout_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QLabel* trackLabels_[3] = {};
    QLineEdit* dataFields_[3] = {};
    QLineEdit* resultFields_[3] = {};
    QPushButton* ejectButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QCheckBox* replyBox_ = nullptr;
    QCheckBox* trackBoxes_[3] = {};

    bool hasDirectCommunication_ = true;
    // Valid indexes run from 0 to 14.
    QString textID_[15];
    // This width and the ones below have usable starting values, so they hold until something
    // assigns them.
    int labelMinWidth_ = 60;
    int lineEditMinWidth_ = 282;
    int button1MinWidth_ = 100;
    int button2MinWidth_ = 120;
    int button3MinWidth_ = 120;
    bool hasOptionChecking_ = false;
    QString optionCheckingInfoKeyIDList_;
};
