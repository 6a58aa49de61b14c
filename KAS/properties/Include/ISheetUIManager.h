#pragma once
// The contract of every sheet widget and of every sheet frame that hosts one. A frame sends its widget
// values through signals connected to these slots and receives the widget's values, function requests and
// bind changes through the widget's signals. Everything runs on the GUI thread with direct connections, so a
// frame that answers does so inside the widget's emit.
//
// Order of use: constructor (reads the parameters, never fails), connections, Initialize (builds the display;
// false when the parameters are unusable), then the slots; deletion by the owner through the virtual
// destructor. Values reach the display only at the next OnRefreshSheet, texts at the next OnTranslateUI.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class ISheetUIManager : public QObject {
    Q_OBJECT

public:
    ISheetUIManager() : QObject(nullptr) {}
    ~ISheetUIManager() override = default;

signals:
    // A value chosen by the user, or a sheet function request (";#FCT#;" and a number, then pairs).
    void SignalSetValue(QString value);
    void SignalSetAllowedValues(QString allowedValues);
    void SignalSetDefaultValue(QString defaultValue);
    // Asks for the value and the allowed values of another item, answered through OnSetItemValue.
    void SignalGetItemValue(QString itemKey);
    void SignalBindChange(bool state);

public slots:
    virtual void OnTranslateUI() = 0;
    virtual void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType,
                                QStringList valuesList) = 0;
    // 2 editable; 1 and 3 shown, not editable; anything else cleared and disabled.
    virtual void OnChangeUIState(int state) = 0;
    virtual void OnChangeMainUIState(bool state) = 0;
    virtual void OnSetValue(QString value) = 0;
    virtual void OnSetAllowedValues(QString allowedValues) = 0;
    virtual void OnSetDefaultValue(QString defaultValue) = 0;
    virtual void OnSetItemValue(QString allowedValues, QString value) = 0;
    virtual void OnSetBindState(bool state) = 0;

public:
    // Validates the parameters and builds the display once; true at once when done already.
    virtual bool Initialize() = 0;
    // Containers take the widget into their inner layout (true); every other sheet refuses (false).
    virtual bool AddChildWidget(QWidget* widget) = 0;
    // The top widget (null before Initialize); the sheet keeps ownership.
    virtual QWidget* GetWidget() = 0;
};
