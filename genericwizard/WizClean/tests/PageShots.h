#pragma once
// Screenshots of every page of a wizard in English and in Arabic (right to left) for the maintenance wizards'
// tests: the user-settings language is set, the wizard started, and each page shot into build/test-output.
#include "MainWizardFrameUI.h"

#include "TempMachineRoot.h"

#include <platform/MachineRoot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>

#include <functional>

// What a person reads on the wizard's current page: the banner, the step list, the buttons and labels shown,
// tool tips, and the text of the page's HTML view.
inline QStringList ShownTexts(QWidget* frame) {
    QStringList texts;
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    for (QAbstractButton* button : frame->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            texts << button->text() << button->toolTip();
        }
    }
    for (QTreeWidget* tree : frame->findChildren<QTreeWidget*>()) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            texts << tree->topLevelItem(i)->text(0);
        }
    }
    auto* stack = frame->findChild<QStackedWidget*>();
    if (stack != nullptr && stack->currentWidget() != nullptr) {
        if (auto* view = stack->currentWidget()->findChild<QWebView*>()) {
            texts << view->page()->mainFrame()->toPlainText();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// Every text of the page is in the language: found (no "Translation missing"), Arabic script for "ar" (the
// printer's and the panel's names, ports, addresses and the page's variant mark aside), no Arabic for "en".
inline void ExpectPageInLanguage(QWidget* frame, const QString& language, int index) {
    static const QRegularExpression kept(R"(Duvo|Solo|Virtual Card Printer|LCD|USB|TCP/IP|https?://\S+|\[[^\]]*\])");
    static const QRegularExpression latinWord("[A-Za-z]{3,}");
    static const QRegularExpression arabic(QString::fromUtf8("[\u0600-\u06FF]"));
    const QStringList texts = ShownTexts(frame);
    EXPECT_GE(texts.size(), 3) << language.toStdString() << " page " << index;
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains("Translation missing")) << language.toStdString() << " page " << index;
        if (language == "ar") {
            EXPECT_FALSE(QString(text).remove(kept).contains(latinWord))
                << "not in Arabic on page " << index << ": " << text.toStdString();
        } else {
            EXPECT_FALSE(text.contains(arabic)) << "Arabic on the English page " << index << ": " << text.toStdString();
        }
    }
}

// start(): builds and shows the wizard (false: stop); frame(): the current window; next(): Next on the page.
inline void ShootEveryPage(int pageCount, const std::function<bool()>& start,
                           const std::function<wizard::MainWizardFrameUI*()>& frame,
                           const std::function<void()>& next) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(start());
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        for (int index = 0; index < pageCount; ++index) {
            ASSERT_EQ(frame()->CurrentIndex(), index) << language.toStdString();
            if (auto* view = frame()->PageStack()->currentWidget()->findChild<QWebView*>()) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The page comes from the folder of the wizard's language.
                const QString page = view->url().toLocalFile();
                EXPECT_TRUE(page.contains("/html/") && page.contains("/" + language + "/")) << page.toStdString();
            }
            ExpectPageInLanguage(frame(), language, index);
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
