#pragma once
// What the framework's window tests share: one QApplication for the test program, a folder for screenshots
// (build/test-output/<test>/) and a check that a grab is not a blank picture.
#include "TempMachineRoot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

inline QApplication* GuiApp() {
    static int argc = 1;
    static char name[] = "wzcommon_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

inline QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Saves the widget's grab as <name>.png in the test's output folder and returns the picture.
inline QImage Screenshot(QWidget* widget, const QString& name) {
    const QPixmap pixmap = widget->grab();
    pixmap.save(TestOutputDir() + "/" + name + ".png");
    return pixmap.toImage();
}

// Number of distinct colours in the picture (a blank grab has one).
inline size_t ColourCount(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}
