/*
 * Lets the user pick a black and white bitmap of one fixed size, and stores its pixel rows as
 * encoded text. A click leads from the file dialog through ReadPixelRows, which checks the file
 * and strips its headers, to the encoder, and then emits the new value. The way back is
 * OnRefreshSheet, which has ShowPreview decode value_ into a picture. Both ways rely on the same
 * layout: rows of RowSize() bytes in file order, with a 0 bit meaning black. updating_ blocks
 * clicks while a refresh sets the widgets.
 */
#include "Duvo01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "KyvBase.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <cstdlib>

namespace {

constexpr const char16_t* kClass = u"Duvo01SheetUIManager";
constexpr int kHeadersSize = 54;    // file header and information header
constexpr int kFileHeaderSize = 14; // the information header starts here
const char* const kSignatures[] = {"BM", "BA", "CI", "CP", "IC", "PT"};

// Puts four bytes together with the lowest first, so 36 00 00 00 (hex) gives 54. The casts to
// unsigned char keep bytes from 0x80 up from spreading their sign into the higher bits. The caller
// must make sure that at + 3 lies within data.
quint32 Read32(const QByteArray& data, int at) {
    return static_cast<quint32>(static_cast<unsigned char>(data.at(at))) |
           static_cast<quint32>(static_cast<unsigned char>(data.at(at + 1))) << 8 |
           static_cast<quint32>(static_cast<unsigned char>(data.at(at + 2))) << 16 |
           static_cast<quint32>(static_cast<unsigned char>(data.at(at + 3))) << 24;
}

// Lowest byte first as well: 01 00 gives 1.
quint16 Read16(const QByteArray& data, int at) {
    return static_cast<quint16>(static_cast<unsigned char>(data.at(at)) | static_cast<unsigned char>(data.at(at + 1))
                                                                              << 8);
}

} // namespace

Duvo01SheetUIManager::Duvo01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                           QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool(sheetui::setting::kShowBindState);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    allowedValues_ = parameters.Text(sheetui::setting::kAllowedValues);
    defaultValue_ = parameters.Text(sheetui::setting::kDefaultValue);
    buttonTextID_ = parameters.Text(sheetui::control::kButtonTextID);
    buttonMinWitdth_ = parameters.Int(sheetui::duvo01::kButtonMinWitdth);
    textID1_ = parameters.NumberedText(sheetui::text::kTextID, 1);
    textID2_ = parameters.NumberedText(sheetui::text::kTextID, 2);
    textID3_ = parameters.NumberedText(sheetui::text::kTextID, 3);
    hasTitle_ = parameters.Bool(sheetui::text::kHasTitle);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    titleMinWidth_ = parameters.Int(sheetui::text::kTitleMinWidth);
    // The exact pixel size a chosen file must have, also used to rebuild the preview. Initialize
    // refuses to build the sheet if either is 0.
    realImageWidth_ = parameters.Int(sheetui::duvo01::kRealImageWidth);
    realImageHeight_ = parameters.Int(sheetui::duvo01::kRealImageHeight);
}

// The widgets and layouts belong to topWidget_ once its layout is set, so this one delete frees
// them all; it does nothing if no widget was built.
Duvo01SheetUIManager::~Duvo01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Duvo01SheetUIManager::Initialize() {
    // The checks come before any widget is made, so a refused sheet leaves topWidget_ null, which
    // the translate and refresh slots test for.
    return InitializeOnce([this] {
        if (buttonTextID_.isEmpty() || textID1_.isEmpty() || textID2_.isEmpty() || textID3_.isEmpty() ||
            realImageWidth_ == 0 || realImageHeight_ == 0 || (hasTitle_ && titleTextID_.isEmpty())) {
            return false;
        }
        topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
        CreateBindCheckBox();
        bindCheckBox_->setObjectName(QStringLiteral("BindCheckBox"));
        title_ = new QLabel();
        title_->setObjectName(QStringLiteral("Title"));
        // The check box and its gap are taken out of the title's width, so the row stays equally
        // wide with or without them. With a title width of 120 and a check box of 20, the title
        // gets 120 - 24 = 96.
        const int titleWidth = titleMinWidth_ - (showBindState_ ? bindCheckBox_->minimumWidth() + 4 : 0);
        title_->setMinimumWidth(titleWidth);
        title_->setMaximumHeight(16);
        title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (!defaultTextColor_.isEmpty()) {
            title_->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
        }
        button_ = new QPushButton();
        button_->setObjectName(QStringLiteral("Button"));
        button_->setMaximumHeight(23);
        // The button gets what the margins and title leave over: for a width of 300, margins of 10
        // each and a title of 96, that is 300 - 10 - 10 - 100 = 180. The 4 is the gap column set
        // below.
        button_->setMinimumWidth(buttonMinWitdth_ - leftSpacing_ - rightSpacing_ - (hasTitle_ ? titleWidth + 4 : 0));
        button_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        connect(button_, &QPushButton::clicked, this, &Duvo01SheetUIManager::ButtonClicked);
        preview_ = new QLabel();
        preview_->setObjectName(QStringLiteral("Preview"));
        preview_->setFixedSize(110, 64);
        preview_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        preview_->setScaledContents(true);
        preview_->setStyleSheet(
            QStringLiteral("QLabel {background-color: white; border-width: 1px; border-color: black; "
                           "border-style: solid; border-radius: 5; padding: 0px}"));
        // Columns 0, 2 and 4 hold check box, title and button. Columns 1 and 3 are gaps that get a
        // width only if the part before them is shown, and column 5 takes the spare room.
        auto* inner = new QGridLayout();
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        inner->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
        inner->addWidget(title_, 0, 2, Qt::AlignVCenter);
        inner->addWidget(button_, 0, 4, Qt::AlignVCenter);
        if (showBindState_) {
            inner->setColumnMinimumWidth(1, 4);
        }
        if (hasTitle_) {
            inner->setColumnMinimumWidth(3, 4);
        }
        inner->setColumnStretch(5, 1);
        outerLayout_ = new QGridLayout();
        outerLayout_->setSpacing(0);
        ApplySpacing(outerLayout_);
        outerLayout_->addLayout(inner, 0, 0, Qt::AlignTop);
        outerLayout_->setColumnMinimumWidth(1, 4);
        outerLayout_->addWidget(preview_, 0, 2, Qt::AlignTop);
        outerLayout_->setColumnStretch(3, 1);
        topWidget_->setLayout(outerLayout_);
        // Both are built even when hidden, so the other methods can use them without null checks.
        // Hiding waits until the layout has given them a parent.
        bindCheckBox_->setVisible(showBindState_);
        title_->setVisible(hasTitle_);
        return true;
    });
}

void Duvo01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (topWidget_ == nullptr) {
        return;
    }
    title_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    button_->setText(sheetui::Text(context_, buttonTextID_));
    ApplySpacing(outerLayout_);
    // QLabel mirrors the alignment by the direction of its own text, so both cases end at the
    // right edge.
    if (sheetui::IsRightToLeft(context_)) {
        title_->setAlignment(title_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        title_->setAlignment(Qt::AlignLeft);
    }
}

// Used for a refused file and for a failed encoding alike. Without a printer item the title simply
// starts with " - ".
void Duvo01SheetUIManager::ShowRefusal() {
    auto* item = sheetui::PrinterItem(context_);
    sheetui::ShowWarningBox((item != nullptr ? item->GetPrinterName() : QString()) + QStringLiteral(" - ") +
                                sheetui::Text(context_, textID1_),
                            sheetui::Text(context_, textID2_), sheetui::Text(context_, textID3_),
                            isMinResMode_ && isFixedMinResManaged_);
}

// The header is checked against the file itself: the pixel data must start after the headers and end with
// the file, and the first palette entry is read where the information header ends, before the pixel data.
bool Duvo01SheetUIManager::ReadPixelRows(const QString& path, QByteArray* rows) {
    // Qt decodes the whole picture first, which settles size and depth. It may also accept other
    // image formats, so the raw bytes are checked separately below.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() != realImageWidth_ || image.height() != realImageHeight_ ||
        image.depth() != 1) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray data = file.readAll();
    // The fixed positions read below, up to byte 29, are valid only after this check.
    if (data.size() < kHeadersSize) {
        return false;
    }
    bool signed_ = false;
    for (const char* signature : kSignatures) {
        signed_ = signed_ || (data.at(0) == signature[0] && data.at(1) == signature[1]);
    }
    if (!signed_) {
        return false;
    }
    const quint32 offset = Read32(data, 10);
    const quint32 infoSize = Read32(data, kFileHeaderSize);
    const int planes = Read16(data, 26);
    const int bitsPerPixel = Read16(data, 28);
    // Taken as 64 bits so that the size products below are computed in 64 bits too.
    const qint64 rowSize = RowSize();
    // The offset is compared with the file size before it is used for anything else. The remainder
    // must fit exactly: with a height of 64 and 16 bytes per row, 64 * 16 = 1024 bytes have to
    // follow the offset, no more and no less.
    if (offset < static_cast<quint32>(kHeadersSize) || offset > static_cast<quint32>(data.size()) ||
        planes * bitsPerPixel != 1 || data.size() - static_cast<qint64>(offset) != realImageHeight_ * rowSize) {
        return false;
    }
    // With an information header of 40 bytes the palette starts at 14 + 40 = 54, so its first
    // colour is in bytes 54 to 56 and the pixels may start at 57 at the earliest. The 64-bit sum
    // cannot overflow, however large the size in the file is.
    const qint64 palette = kFileHeaderSize + static_cast<qint64>(infoSize);
    if (palette + 3 > offset) {
        return false;
    }
    // The first palette entry is the colour of a 0 bit. If it is not pure black the bits are
    // flipped, so that 0 means black in the stored rows, as ShowPreview's colour table expects.
    if (data.at(static_cast<int>(palette)) != 0 || data.at(static_cast<int>(palette) + 1) != 0 ||
        data.at(static_cast<int>(palette) + 2) != 0) {
        Log(u"WARNING", u"ButtonClicked] [Invert bitmap data", u"ButtonClicked");
        // Rounds up to whole bytes: 100 pixels take (100 + 7) / 8 = 13. Only these are flipped;
        // the fill bytes up to the row size stay as they are.
        const int pixelBytes = (realImageWidth_ + 7) / 8;
        for (int row = 0; row < realImageHeight_; ++row) {
            char* start = data.data() + offset + row * rowSize;
            for (int i = 0; i < pixelBytes; ++i) {
                start[i] = static_cast<char>(~start[i]);
            }
        }
    }
    *rows = data.mid(static_cast<int>(offset));
    return true;
}

// Closing the dialog without a file changes nothing and shows no message, while a file that does
// not pass brings up the refusal box.
void Duvo01SheetUIManager::ButtonClicked() {
    if (updating_) {
        return;
    }
    const QString path = sheetui::AskOpenFileName(topWidget_, QStringLiteral("(*.bmp)"));
    if (path.isEmpty()) {
        return;
    }
    QByteArray rows;
    if (!ReadPixelRows(path, &rows)) {
        ShowRefusal();
        return;
    }
    int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(rows.constData());
    // The first call passes no buffer and only asks for the size; the second one fills the buffer.
    // rows must stay unchanged in between, since bytes points into it.
    KyvBase_EncodeBinary(bytes, static_cast<unsigned>(rows.size()), nullptr, &size);
    if (size <= 0) {
        ShowRefusal();
        return;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (text == nullptr) {
        return;
    }
    KyvBase_EncodeBinary(bytes, static_cast<unsigned>(rows.size()), &text, &size);
    value_ = QString::fromLatin1(text);
    // fromLatin1 has made its own copy, so the buffer can go.
    std::free(text);
    // The preview is not redrawn here; that happens in OnRefreshSheet.
    emit SignalSetValue(value_);
}

// A stored value shorter than the picture needs clears the preview.
void Duvo01SheetUIManager::ShowPreview() {
    const QByteArray text = value_.toLatin1();
    int size = 0;
    // As with the encoder, a call without a buffer gives the size first. A size of 0 or less
    // leaves rows empty and so ends in a cleared preview.
    KyvBase_DecodeBinary(text.constData(), nullptr, &size);
    QByteArray rows(size > 0 ? size : 0, '\0');
    if (size > 0) {
        auto* buffer = reinterpret_cast<unsigned char*>(rows.data());
        KyvBase_DecodeBinary(text.constData(), &buffer, &size);
        // Cuts the array to the length the second call reports, so the check below counts only
        // decoded bytes.
        rows.truncate(size);
    }
    const int rowSize = RowSize();
    if (rows.isEmpty() || rows.size() < realImageHeight_ * rowSize) {
        preview_->clear();
        return;
    }
    // This QImage uses the memory of rows without copying it, so rows must live until the mirrored
    // copy has been made.
    QImage image(reinterpret_cast<const uchar*>(rows.constData()), realImageWidth_, realImageHeight_, rowSize,
                 QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The rows are stored bottom row first, as in the bitmap file, so the picture is flipped top
    // to bottom before it is scaled to the label.
    preview_->setPixmap(QPixmap::fromImage(image.mirrored(false, true)).scaled(preview_->size()));
}

// Takes uiState_, bindState_ and value_ over into the widgets. Only state 2 is editable; 1 and 3
// show the value greyed out, and any other state clears and disables the sheet.
void Duvo01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (topWidget_ == nullptr) {
        return;
    }
    updating_ = true;
    if (uiState_ >= 1 && uiState_ <= 3) {
        const bool editable = uiState_ == 2;
        title_->setEnabled(editable);
        preview_->setEnabled(editable);
        bindCheckBox_->setEnabled(editable);
        bindCheckBox_->setChecked(bindState_);
        // The button needs both an editable state and a set bind state. Without the latter no
        // picture is shown, even if value_ holds one.
        if (bindState_) {
            button_->setEnabled(editable);
            ShowPreview();
        } else {
            button_->setEnabled(false);
            preview_->clear();
        }
    } else {
        title_->setEnabled(false);
        preview_->setEnabled(false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
        preview_->clear();
        button_->setEnabled(false);
    }
    updating_ = false;
}
