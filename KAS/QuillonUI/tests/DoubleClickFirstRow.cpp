// Loaded into the real program by a test (LD_PRELOAD): once the application object exists, it double-clicks
// the first row of the printer list with the mouse, again every 300 ms, until the program that the double
// click starts has written its record (KYV_RECORD_FILE).
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

void StartDoubleClicking() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (QFile::exists(qEnvironmentVariable("KYV_RECORD_FILE"))) {
            timer->stop();
            return;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* view = top->findChild<QTreeView*>(QStringLiteral("printerView"));
            if (view == nullptr || !view->isVisible() || view->model() == nullptr || view->model()->rowCount() == 0) {
                continue;
            }
            const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
    });
    timer->start(300);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDoubleClicking)
