#pragma once
// What the setting editors and labels build the same way: the allowed-values list, the top widget, the bind
// check box, text colours, the margins of the top layout and the alignment of titles by text direction.
#include <QString>
#include <QStringList>
#include <Qt>

class ISheetUIManager;
class ITransversalServicesProvider;
class QCheckBox;
class QLayout;
class QWidget;

namespace sheetui {

// True when allowedValues starts with "LIST:" (case-sensitive).
bool IsListForm(const QString& allowedValues);
// The items of a "LIST:" text: every "LIST:" removed, then split at "," with empty parts kept.
QStringList ListItems(const QString& allowedValues);
// The item at position, empty when the text is no list or the position is outside it.
QString ListItemAt(const QString& allowedValues, int position);
// The text is a list and one of its items equals value exactly.
bool IsListValue(const QString& allowedValues, const QString& value);

// A parentless top widget of minimum width minWidth; fixed at that width when fixedSize.
QWidget* MakeTopWidget(int minWidth, bool fixedSize);
// The bind check box: 17 by 17, fixed size policy, hidden until shown.
QCheckBox* MakeBindCheckBox();
// " <className> { color: <color>}", or empty when color is empty.
QString ColorStyle(const char* className, const QString& color);

// The margins of the layout, left and right exchanged when mirrored.
void SetMargins(QLayout* layout, bool mirrored, int left, int top, int right, int bottom);
// Left when the language reads left to right or text itself reads right to left; right otherwise.
Qt::Alignment DirectionalAlignment(bool rightToLeftLanguage, const QString& text);

// A new enabled state of a sheet whose apply button keeps its state while the sheet is disabled. False when
// enabled stays as it was, or when the display is not built yet (applyButton null; the state is taken all
// the same). Otherwise the apply button's state is remembered when the sheet was enabled, enabled takes
// newState, and true: the caller enables its controls.
bool TakeEnabledState(bool newState, bool& enabled, const QWidget* applyButton, bool& applyWasEnabled);

// Asks for the information group through the widget's value channel (request 3002) and gives the value of
// the entry "group_item"; false when no answer came or it holds no such entry. value is empty again after.
bool GetInformationValue(ISheetUIManager* widget, QString& value, const QString& group, const QString& item,
                         QString* found);

} // namespace sheetui
