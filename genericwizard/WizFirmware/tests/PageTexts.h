#pragma once
// What a person reads on a wizard window: the texts of its shown labels and buttons and of the document its
// web view shows, and the checks every page's texts pass in a language: no missing translation, no UTF-8
// read as Latin-1, Arabic script in Arabic and none in English, and labels standing on the side their text
// starts from.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QWebFrame>
#include <QWebView>
#include <QWidget>

struct ShownTexts {
    QStringList labels;    // shown labels with a text, as plain text
    QStringList buttons;   // shown buttons with a text
    QStringList documents; // plain text of each shown web view
    QStringList All() const { return labels + buttons + documents; }
};

inline ShownTexts ReadShownTexts(QWidget* window) {
    ShownTexts texts;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed();
        if (label->isVisibleTo(window) && !text.isEmpty()) {
            texts.labels << text;
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window) && !button->text().isEmpty()) {
            texts.buttons << button->text();
        }
    }
    for (QWebView* view : window->findChildren<QWebView*>()) {
        if (view->isVisibleTo(window)) {
            texts.documents << view->page()->mainFrame()->toPlainText().trimmed();
        }
    }
    return texts;
}

inline bool HasArabicScript(const QString& text) {
    static const QRegularExpression arabic("[\\x{0600}-\\x{06FF}]");
    return text.contains(arabic);
}

// A UTF-8 lead byte of a two-byte sequence shown as Latin-1, followed by a continuation byte ("Ø¹").
inline bool LooksLikeMojibake(const QString& text) {
    static const QRegularExpression mojibake("[\\x{00C2}-\\x{00DF}][\\x{0080}-\\x{00BF}]");
    return text.contains(mojibake);
}

// window: the whole wizard window; page: its current page, whose word-wrapped labels are checked for their side.
inline void ExpectReadableTexts(QWidget* window, QWidget* page, const QString& language, const QString& where) {
    const ShownTexts texts = ReadShownTexts(window);
    EXPECT_FALSE(texts.labels.isEmpty() && texts.documents.isEmpty()) << where.toStdString() << ": nothing to read";
    for (const QString& text : texts.All()) {
        EXPECT_FALSE(text.isEmpty()) << where.toStdString() << ": an empty document";
        EXPECT_FALSE(text.contains("Translation missing")) << where.toStdString() << ": " << text.toStdString();
        EXPECT_FALSE(LooksLikeMojibake(text)) << where.toStdString() << ": " << text.toStdString();
        EXPECT_EQ(HasArabicScript(text), language == "ar") << where.toStdString() << ": " << text.toStdString();
    }
    // On screen a label stands on the side its text starts from, whatever the window's direction.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        if (!label->isVisibleTo(page) || text.trimmed().isEmpty() || !label->wordWrap()) {
            continue;
        }
        const Qt::Alignment shown = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        EXPECT_EQ((shown & Qt::AlignRight) != 0, text.isRightToLeft())
            << where.toStdString() << ": " << text.toStdString();
    }
}
