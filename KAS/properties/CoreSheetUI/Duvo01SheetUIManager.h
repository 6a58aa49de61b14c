#pragma once
// "duvo01": a setting whose value is a monochrome card picture. The user picks a 1-bit BMP of the declared
// size; its pixel rows (bottom row first, as the file stores them, a 0 bit black) become the setting's
// value as Base64 text, and the stored picture is previewed.
#include "EditorSheetUIBase.h"

#include <QByteArray>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

class Duvo01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Duvo01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Duvo01SheetUIManager() override;
    Duvo01SheetUIManager(const Duvo01SheetUIManager&) = delete;
    Duvo01SheetUIManager& operator=(const Duvo01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;

public:
    bool Initialize() override;

private slots:
    void ButtonClicked();

private:
    int RowSize() const { return (realImageWidth_ + 31) / 32 * 4; }
    // The pixel rows of a 1-bit BMP file of the declared size, a 0 bit black; false when the file is refused.
    bool ReadPixelRows(const QString& path, QByteArray* rows);
    void ShowRefusal();
    void ShowPreview();

    QGridLayout* outerLayout_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* preview_ = nullptr;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString buttonTextID_;
    int buttonMinWitdth_ = 0;
    QString textID1_;
    QString textID2_;
    QString textID3_;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    int realImageWidth_ = 0;
    int realImageHeight_ = 0;
};
