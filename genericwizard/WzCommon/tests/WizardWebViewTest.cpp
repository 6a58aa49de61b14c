#include "WizardWebView.h"

#include "GuiTestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

namespace {

// The rightmost column of the picture with a dark pixel, or -1.
int RightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                return x;
            }
        }
    }
    return -1;
}

struct LoadedView {
    std::unique_ptr<QWebView> view;
    QImage picture;
};

// A right-to-left page without a charset: lines that mix Arabic with digits, Latin and punctuation.
LoadedView Load(const QString& folder, bool prepared) {
    const QString path = folder + "/page.html";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(u8"<html dir=\"rtl\"><body style=\"font-family: sans-serif; font-size: 13px; margin: 8px\">"
               u8"<p><b>رفضت الطابعة أمرًا.</b></p><p>الحدث 8 [3/ar]</p><p>التفاصيل</p></body></html>");
    file.close();
    LoadedView loaded{std::make_unique<QWebView>(), {}};
    QWebView* view = loaded.view.get();
    if (prepared) {
        wizard::PrepareWizardWebView(view);
    } else {
        view->settings()->setDefaultTextEncoding("utf-8");
    }
    view->setFixedSize(420, 160);
    view->show();
    QSignalSpy finished(view, &QWebView::loadFinished);
    view->setUrl(QUrl::fromLocalFile(path));
    EXPECT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    loaded.picture = view->grab().toImage();
    return loaded;
}

TEST(WzWebView, RightToLeftLinesStayInsideTheViewAndTextIsKept) {
    GuiApp();
    QTemporaryDir folder;
    const LoadedView plain = Load(folder.path(), false);
    const LoadedView prepared = Load(folder.path(), true);
    plain.picture.save(TestOutputDir() + "/unprepared.png");
    prepared.picture.save(TestOutputDir() + "/prepared.png");

    // Without the split the first words run past the right edge; with it the body's margin stays clear.
    EXPECT_GE(RightmostInk(plain.picture), 420 - 4);
    EXPECT_LT(RightmostInk(prepared.picture), 420 - 6);
    // Nothing of the text is lost or reordered, and a line of Arabic alone is left as it was.
    QWebFrame* frame = prepared.view->page()->mainFrame();
    EXPECT_EQ(frame->toPlainText(), plain.view->page()->mainFrame()->toPlainText());
    EXPECT_TRUE(frame->toPlainText().contains(QString::fromUtf8(u8"الحدث 8 [3/ar]")));
    EXPECT_EQ(frame->findAllElements("p").at(2).findAll("span").count(), 0);
    EXPECT_GE(frame->findAllElements("p").at(1).findAll("span").count(), 2);
}

} // namespace
