#pragma once
// The centre window's details panel: the selected printer's picture and name over the detail grid (ribbon,
// range, label, type and the remaining-ribbon gauge), the button that opens and collapses the panel, and the
// criticity levels and status icons that decide what it shows. GUI thread only.
#include <QFrame>
#include <QMap>
#include <QString>

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;

namespace quillonUI1 {

class PrinterItem;
struct RibbonInfo;

class PrinterDetailsPanel : public QFrame {
    Q_OBJECT

public:
    // The least height of the panel (and of the list beside it).
    static constexpr int kMinimumHeight = 198;

    // driverImageIds maps a driver type (decimal text) to its picture's image ID; neither it nor the host
    // context is owned, both outlive the panel.
    PrinterDetailsPanel(ITransversalServicesProvider* servicesProvider, const QMap<QString, int>* driverImageIds);

    // Shows the details (open) or only the button (collapsed).
    void ApplyState(bool shown);
    // Fills the panel for the printer (the root item: an empty panel).
    void ShowPrinter(const PrinterItem& item);
    // The button's tooltip and the captions in the current language.
    void TranslateTexts(bool shown);
    // The background, the button's arrow and the captions' alignment for the language's direction.
    void TranslateLook(bool rightToLeft, bool shown);

    // Levels -1 and 1 up to "RangeCri1" of the settings hide the ribbon information.
    static bool IsCriticalLevel(ITransversalServicesProvider* servicesProvider, int level);
    // The status icon's path of a level, by the settings' ranges.
    static QString GetCriticityIcon(ITransversalServicesProvider* servicesProvider, int level);

    // Where the language is right to left, a text in a right-to-left script keeps the left alignment (the
    // layout mirrors it) and any other text is aligned right.
    static void AlignText(QLabel* label, bool rightToLeft);

    QToolButton* OpenCloseButton() const { return openCloseButton_; }
    QLabel* PrinterNameLabel() const { return printerNameLabel_; }
    QLabel* ValueLabel(int row) const { return row >= 1 && row <= 4 ? valueLabels_[row - 1] : nullptr; }
    QProgressBar* RibbonProgressBar() const { return ribbonProgressBar_; }

signals:
    // What the panel shows changed: it may need another width.
    void Changed();

private:
    QString Config(const QString& key) const;
    QString Text(const QString& id) const;
    // The ribbon label the printer reports, in the current language where the message files know it.
    QString RibbonLabelText(const QString& label) const;
    void CreateLabels();
    void CreateLayouts();
    void ShowRibbon(const PrinterItem& item, const RibbonInfo& ribbon);
    void HideBar();

    ITransversalServicesProvider* servicesProvider_;
    const QMap<QString, int>* driverImageIds_;
    bool ribbonProgressHidden_ = true;
    QToolButton* openCloseButton_ = nullptr;
    QLabel* printerImageLabel_ = nullptr;
    QLabel* printerNameLabel_ = nullptr;
    QLabel* detailsTitleLabel_ = nullptr;
    QLabel* captionLabels_[4] = {};
    QLabel* valueLabels_[4] = {};
    QLabel* ribbonCaptionLabel_ = nullptr;
    QProgressBar* ribbonProgressBar_ = nullptr;
    QGridLayout* detailsLayout_ = nullptr;
    QGridLayout* headerLayout_ = nullptr;
    QGridLayout* infoLayout_ = nullptr;
};

} // namespace quillonUI1
