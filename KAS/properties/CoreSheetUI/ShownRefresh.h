#pragma once
// The printer reads of a sheet's refresh, held back while the sheet sits on a page that is not on display:
// a model's pages all refresh when it loads, and a page's printer values are read when the page is first
// shown instead (at once when the page is already on display). A sheet that is a window of its own (a widget
// used on its own) refreshes at once. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace sheetui {

class ShownRefresh : public QObject {
public:
    ShownRefresh() = default;
    ShownRefresh(const ShownRefresh&) = delete;
    ShownRefresh& operator=(const ShownRefresh&) = delete;

    // Runs refresh now when root is on display or has no window around it; otherwise keeps it (a later one
    // takes the place of the one kept: each reads everything again) and runs it once root is shown, after the
    // events then waiting (the page paints first). A null root runs nothing.
    void Run(QWidget* root, std::function<void()> refresh);
    // A refresh is kept, waiting for the sheet to be shown.
    bool IsWaiting() const { return static_cast<bool>(waiting_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunWaiting();

    QPointer<QWidget> root_;
    std::function<void()> waiting_;
    bool scheduled_ = false;
};

} // namespace sheetui
