// The card-image chooser: which BMP files it takes, the stored pixel rows (inverted for a white-first
// palette, padding kept), the preview, the states and the bind check box.
#include "DeviceSheetTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 648;
constexpr int kHeight = 4;
constexpr int kRowSize = 84; // (648 + 31) / 32 * 4

// Writes the low byte first, as BMP headers require: a file size of 398 (0x18E) is stored as 8E 01
// 00 00. The array must already reach at + 3.
void Put32(QByteArray& data, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        data[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// The pixel rows of the test picture: a pattern per row, padding bytes 0xA5 so that they are seen.
QByteArray Rows(int width) {
    // Rows are padded to four bytes. Widths 648 and 649 both give 84, with 81 and 82 pixel bytes,
    // so the picture that is one pixel too wide has the same file size as a fitting one and
    // differs in its width field.
    const int rowSize = (width + 31) / 32 * 4;
    QByteArray rows;
    for (int row = 0; row < kHeight; ++row) {
        for (int i = 0; i < rowSize; ++i) {
            rows.append(i < (width + 7) / 8 ? static_cast<char>(row * 16 + i) : static_cast<char>(0xA5));
        }
    }
    return rows;
}

// A 1-bit BMP file (40-byte information header, two palette entries) with the first entry black or white.
QByteArray Bmp(int width, bool whiteFirst, const QByteArray& rows) {
    // 62 is the 14-byte file header, the 40-byte information header and two palette entries of 4
    // bytes. The pixel rows start right behind it, hence the offset 62 below.
    QByteArray data(62, '\0');
    data[0] = 'B';
    data[1] = 'M';
    Put32(data, 2, static_cast<quint32>(62 + rows.size()));
    Put32(data, 10, 62);
    Put32(data, 14, 40);
    Put32(data, 18, static_cast<quint32>(width));
    Put32(data, 22, kHeight);
    // One plane and one bit per pixel. Both are two-byte fields whose high byte stays zero.
    data[26] = 1;
    data[28] = 1;
    Put32(data, 34, static_cast<quint32>(rows.size()));
    Put32(data, 46, 2);
    const char black[4] = {0, 0, 0, 0};
    const char white[4] = {'\xff', '\xff', '\xff', 0};
    // Entry 0 is at 54 and entry 1 at 58. Swapping them turns the meaning of every pixel bit round
    // while the rows stay the same.
    for (int i = 0; i < 4; ++i) {
        data[54 + i] = whiteFirst ? white[i] : black[i];
        data[58 + i] = whiteFirst ? black[i] : white[i];
    }
    return data + rows;
}

// Prepares a chooser for pictures of 648 by 4 pixels, with the file dialog replaced by one that
// returns the path in chosen. An empty path stands for a cancelled dialog.
class DuvoFixture : public devicesheettest::DeviceSheetFixture {
protected:
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        host.resources.texts.insert("D1", "Card image");
        host.resources.texts.insert("D2", "This picture cannot be used");
        host.resources.texts.insert("D3", "Close");
        previousOpen = sheetui::SetOpenFileNameDialog([this](QWidget*, const QString& filter) {
            // The dialog is noted in the same list as the warnings, so a click that is accepted
            // leaves one entry and a refused one leaves two.
            boxes << "open " + filter;
            return chosen;
        });
        chooser = Make("duvo01", {"buttonTextID", "D1", "textID1", "D1", "textID2", "D2", "textID3", "D3",
                                  "realImageWidth", QString::number(kWidth), "realImageHeight",
                                  QString::number(kHeight), "showBindState", "true", "minWidth", "300"});
        ASSERT_TRUE(chooser->Initialize());
    }
    void TearDown() override {
        sheetui::SetOpenFileNameDialog(previousOpen);
        DeviceSheetFixture::TearDown();
    }
    // The file is closed when the function returns, so the whole content is on disk before the
    // chooser opens it.
    QString Write(const char* name, const QByteArray& data) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QTemporaryDir folder;
    QString chosen;
    ISheetUIManager* chooser = nullptr;
    sheetui::OpenFileNameFunction previousOpen;
};

TEST_F(DuvoFixture, ChosenFilesAndTheStoredRows) {
    QSignalSpy values(chooser, &ISheetUIManager::SignalSetValue);
    // Has the right size, so only its colour depth can be the reason for refusing it.
    QImage colour(kWidth, kHeight, QImage::Format_RGB888);
    colour.fill(Qt::white);
    const QString colourPath = folder.filePath("colour.bmp");
    ASSERT_TRUE(colour.save(colourPath, "BMP"));
    QByteArray truncated = Bmp(kWidth, false, Rows(kWidth));
    // The header still announces 336 pixel bytes, but only 335 follow.
    truncated.chop(1);
    QByteArray farOffset = Bmp(kWidth, false, Rows(kWidth));
    // The whole file has 398 bytes, so an offset of 100000 points far behind its end.
    Put32(farOffset, 10, 100000);
    struct Case {
        const char* what;
        QString path;
        bool taken;
    };
    const Case cases[] = {
        {"24-bit", colourPath, false},
        {"one pixel wider", Write("wide.bmp", Bmp(kWidth + 1, false, Rows(kWidth + 1))), false},
        {"pixel data cut short", Write("short.bmp", truncated), false},
        {"pixel offset past the end", Write("far.bmp", farOffset), false},
        {"black first", Write("black.bmp", Bmp(kWidth, false, Rows(kWidth))), true},
    };
    for (const Case& c : cases) {
        boxes.clear();
        chosen = c.path;
        Find<QPushButton>("Button")->click();
        EXPECT_EQ(boxes.size(), c.taken ? 1 : 2) << c.what;
        if (!c.taken) {
            EXPECT_EQ(boxes.last(), "Card P1 - Card image|This picture cannot be used|Close") << c.what;
        }
    }
    // Five files were chosen and one was taken, so a refused file must not have emitted a value.
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(QByteArray::fromBase64(values.at(0).at(0).toString().toLatin1()), Rows(kWidth)); // none inverted
    // White first: the 81 pixel bytes of every row inverted, the 3 padding bytes kept.
    chosen = Write("white.bmp", Bmp(kWidth, true, Rows(kWidth)));
    Find<QPushButton>("Button")->click();
    ASSERT_EQ(values.count(), 2);
    const QByteArray stored = QByteArray::fromBase64(values.at(1).at(0).toString().toLatin1());
    const QByteArray original = Rows(kWidth);
    ASSERT_EQ(stored.size(), kHeight * kRowSize);
    int inverted = 0;
    for (int i = 0; i < stored.size(); ++i) {
        // A byte never equals its own complement, so each byte falls into exactly one branch. The
        // position checks then prove that inversion stops at byte 81 of each 84-byte row.
        if (stored.at(i) == static_cast<char>(~original.at(i))) {
            ++inverted;
            EXPECT_LT(i % kRowSize, 81) << i;
        } else {
            EXPECT_EQ(stored.at(i), original.at(i)) << i;
            EXPECT_GE(i % kRowSize, 81) << i;
        }
    }
    // 81 * 4 = 324 bytes. Without this total, a picture left wholly uninverted would be reported
    // only by the position checks.
    EXPECT_EQ(inverted, 81 * kHeight);
    // Logged once for the two pictures taken, as the black-first one needs no inversion.
    EXPECT_EQ(host.logger.Count("[Duvo01SheetUIManager] [ButtonClicked] [Invert bitmap data]"), 1u);
    // Cancelled: nothing.
    chosen.clear();
    boxes.clear();
    Find<QPushButton>("Button")->click();
    // Only the dialog's entry: cancelling brings no warning and emits no value.
    EXPECT_EQ(boxes, QStringList{"open (*.bmp)"});
    EXPECT_EQ(values.count(), 2);
}

TEST_F(DuvoFixture, PreviewStatesAndBinding) {
    QSignalSpy binds(chooser, &ISheetUIManager::SignalBindChange);
    QByteArray rows(kHeight * kRowSize, '\0'); // all black
    chooser->OnSetValue(QString::fromLatin1(rows.toBase64()));
    struct Case {
        int uiState;
        bool bound;
        bool preview;
        bool editable;
    };
    // The preview needs a bound value and a state other than 0, and the button needs state 2 as
    // well as the binding. The check box depends on state 2 alone, so an unbound value can be
    // bound again.
    for (const Case& c : {Case{2, true, true, true}, Case{1, true, true, false}, Case{3, true, true, false},
                          Case{2, false, false, false}, Case{0, true, false, false}}) {
        chooser->OnSetBindState(c.bound);
        chooser->OnChangeUIState(c.uiState);
        // The binding and the state are set first, and the refresh then brings the controls in
        // line with both.
        chooser->OnRefreshSheet(true, "", 0, {});
        EXPECT_EQ(!Find<QLabel>("Preview")->pixmap(Qt::ReturnByValue).isNull(), c.preview) << c.uiState << c.bound;
        EXPECT_EQ(Find<QPushButton>("Button")->isEnabled(), c.editable && c.bound) << c.uiState << c.bound;
        EXPECT_EQ(Find<QCheckBox>("BindCheckBox")->isEnabled(), c.uiState == 2);
    }
    EXPECT_EQ(binds.count(), 0); // refreshes emit nothing
    // A black picture previews black; a value shorter than the picture clears the preview.
    chooser->OnSetBindState(true);
    chooser->OnChangeUIState(2);
    chooser->OnRefreshSheet(true, "", 0, {});
    const QImage preview = Find<QLabel>("Preview")->pixmap(Qt::ReturnByValue).toImage();
    // The centre is sampled to stay clear of the edges of the preview.
    EXPECT_EQ(QColor(preview.pixel(preview.width() / 2, preview.height() / 2)), QColor(Qt::black));
    // One row of 84 bytes where the picture needs 4 * 84 = 336.
    chooser->OnSetValue(QString::fromLatin1(rows.left(kRowSize).toBase64()));
    chooser->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(Find<QLabel>("Preview")->pixmap(Qt::ReturnByValue).isNull());
    // Changing the box itself, unlike OnSetBindState and the refreshes above, is reported, once
    // and with the new state.
    Find<QCheckBox>("BindCheckBox")->setChecked(false);
    ASSERT_EQ(binds.count(), 1);
    EXPECT_FALSE(binds.at(0).at(0).toBool());
}

} // namespace
