// The tests' entry: a widget application on the main thread (the GUI thread), drawing offscreen.
#include "TestPaths.h"
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// Qt's offscreen platform plugin keeps its screen objects until the process ends: not a leak of ours, in
// this process nor in the programs it starts (they take the same list through LSAN_OPTIONS).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// Qt 5 hands data between threads through its own futex-based locks, which the thread sanitizer cannot see in
// the uninstrumented Qt libraries: the hand-offs through queued signals and thread joins are left out.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt5Core.so\n";
}
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#if defined(__SANITIZE_ADDRESS__)
    if (qEnvironmentVariableIsEmpty("LSAN_OPTIONS")) {
        ::setenv("LSAN_OPTIONS", ("suppressions=" + kyvtest::TestPath("KYV_LSAN_SUPPRESSIONS")).c_str(), 1);
    }
#endif
#if defined(__SANITIZE_THREAD__)
    if (qEnvironmentVariableIsEmpty("TSAN_OPTIONS")) {
        ::setenv("TSAN_OPTIONS", ("suppressions=" + kyvtest::TestPath("KYV_TSAN_SUPPRESSIONS")).c_str(), 1);
    }
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
