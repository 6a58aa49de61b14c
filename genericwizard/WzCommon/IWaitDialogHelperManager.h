#pragma once
// The wait box that pages show around long printer work. The frame registers its one manager under
// kWaitDialogServiceName. GUI thread only. Every operation but Initialize, IsShown and onButtonClicked does
// nothing before a successful Initialize.
#include <QObject>
#include <QString>

namespace wizard {
constexpr const char* kWaitDialogServiceName = "WaitDialogHelper";
constexpr const char* kWaitDialogBgImageParam = "WaitDialogBgImageID";
constexpr const char* kWaitDialogBgImageRtlParam = "WaitDialogBgImageIDRtL";
constexpr const char* kDefaultTextColorParam = "DefaultTextColor";
} // namespace wizard

class IWaitDialogHelperManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void buttonClicked();

public slots:
    virtual void onButtonClicked() { emit buttonClicked(); }

public:
    virtual bool Initialize() = 0;
    // Marks the box shown and starts the show delay; the box appears when the delay ends.
    virtual void Show() = 0;
    // Marks it hidden, stops the delay and hides the box.
    virtual void Hide() = 0;
    virtual void SetTitle(const QString& text) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void SetButtonText(const QString& text) = 0;
    virtual void SetShowDelay(int ms) = 0;
    // Back to the default delay of 300 ms.
    virtual void ResetShowDelay() = 0;
    virtual void SetButtonVisible(bool visible) = 0;
    // Show was called and Hide not since, whether or not the box is visible yet.
    virtual bool IsShown() const = 0;
};
