#pragma once
// The polling wait of the GUI tests: runs the Qt event loop (so timers, queued signals and socket notifiers
// fire on the test's thread) until the condition holds or the time runs out. Header only; the includer links
// Qt Core.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace kyvtest {

// True when condition held within timeoutMs (its last answer once the time ran out).
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace kyvtest
