/*
 * Small helpers for sheet widgets: reading "LIST:" texts, creating controls, adapting margins and
 * alignment to the text direction, tracking the enabled state and querying one information entry.
 * They keep no state of their own; what must last between calls lives in variables the caller
 * passes in. The query runs through the sheetfunction request code and borrows the caller's value
 * string for the exchange.
 */
#include "SheetUIControls.h"

#include "SheetFunctionRequest.h"

#include <QCheckBox>
#include <QLayout>
#include <QWidget>

namespace sheetui {

namespace {
const QString kListPrefix = QStringLiteral("LIST:");
}

bool IsListForm(const QString& allowedValues) {
    return allowedValues.startsWith(kListPrefix);
}

QStringList ListItems(const QString& allowedValues) {
    QString rest = allowedValues;
    // Removes every occurrence, so "LIST:a,LIST:b" gives a and b. A bare "LIST:" leaves one empty
    // item, which makes IsListValue accept an empty value.
    rest.remove(kListPrefix);
    return rest.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QString ListItemAt(const QString& allowedValues, int position) {
    if (!IsListForm(allowedValues) || position < 0) {
        return QString();
    }
    const QStringList items = ListItems(allowedValues);
    // Positions count from 0: in "LIST:a,b" position 1 gives b and position 2 an empty text.
    return position < items.size() ? items.at(position) : QString();
}

bool IsListValue(const QString& allowedValues, const QString& value) {
    return IsListForm(allowedValues) && ListItems(allowedValues).contains(value);
}

QWidget* MakeTopWidget(int minWidth, bool fixedSize) {
    auto* top = new QWidget();
    top->setMinimumWidth(minWidth);
    if (fixedSize) {
        top->setFixedWidth(minWidth);
        // A vertical Maximum policy makes the size hint the upper limit, so a layout does not
        // stretch the widget in height.
        top->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    } else {
        top->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    }
    top->setStyleSheet(QString());
    return top;
}

QCheckBox* MakeBindCheckBox() {
    auto* box = new QCheckBox();
    box->setMinimumSize(17, 17);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setStyleSheet(QString());
    return box;
}

QString ColorStyle(const char* className, const QString& color) {
    if (color.isEmpty()) {
        return QString();
    }
    return QLatin1Char(' ') + QLatin1String(className) + QStringLiteral(" { color: ") + color + QLatin1Char('}');
}

void SetMargins(QLayout* layout, bool mirrored, int left, int top, int right, int bottom) {
    if (layout == nullptr) {
        return;
    }
    if (mirrored) {
        layout->setContentsMargins(right, top, left, bottom);
    } else {
        layout->setContentsMargins(left, top, right, bottom);
    }
}

Qt::Alignment DirectionalAlignment(bool rightToLeftLanguage, const QString& text) {
    // The condition groups as (!rightToLeftLanguage || text.isRightToLeft()), so in a
    // right-to-left language a text without right-to-left characters, an empty one included, goes
    // right.
    return !rightToLeftLanguage || text.isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight;
}

bool TakeEnabledState(bool newState, bool& enabled, const QWidget* applyButton, bool& applyWasEnabled) {
    if (newState == enabled) {
        return false;
    }
    if (applyButton == nullptr) {
        enabled = newState;
        return false;
    }
    if (enabled) {
        // Saved only on the way from enabled to disabled. Reading the button on the way back would
        // overwrite the remembered state with the one it has while the sheet is disabled.
        applyWasEnabled = applyButton->isEnabled();
    }
    enabled = newState;
    return true;
}

bool GetInformationValue(ISheetUIManager* widget, QString& value, const QString& group, const QString& item,
                         QString* found) {
    constexpr int kInformationFunction = 3002;
    QString answer;
    if (!sheetfunction::Request(widget, value, kInformationFunction, {{QStringLiteral("groupIDList"), group}},
                                sheetfunction::Expect::Entries, &answer)) {
        return false;
    }
    // Group "12" and item "3" look up the entry "12_3".
    return sheetfunction::ReadEntryList(answer).Find(group + QLatin1Char('_') + item, found);
}

} // namespace sheetui
