#pragma once
// Screenshots of every page of a wizard in English and in Arabic (right to left) for the maintenance wizards'
// tests: the user-settings language is set, the wizard started, and each page shot into build/test-output.
#include "MainWizardFrameUI.h"

#include "TempMachineRoot.h"

#include <platform/MachineRoot.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>

#include <functional>

// start(): builds and shows the wizard (false: stop); frame(): the current window; next(): Next on the page.
inline void ShootEveryPage(int pageCount, const std::function<bool()>& start,
                           const std::function<wizard::MainWizardFrameUI*()>& frame,
                           const std::function<void()>& next) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    for (const QString language : {"en", "ar"}) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(platform::UserHomeFolder()));
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Kyvern", "KAS");
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(start());
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        for (int index = 0; index < pageCount; ++index) {
            ASSERT_EQ(frame()->CurrentIndex(), index) << language.toStdString();
            if (auto* view = frame()->PageStack()->currentWidget()->findChild<QWebView*>()) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                EXPECT_TRUE(view->page()->mainFrame()->toPlainText().contains("/" + language + "]"));
            }
            const QImage shot = frame()->grab().toImage();
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_TRUE(shot.save(dir + QString("/page%1-%2.png").arg(index).arg(language)));
            if (index < pageCount - 1) {
                next();
            }
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}
