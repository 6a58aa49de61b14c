// The widget tests' entry: a Qt Widgets application on the main thread (the GUI thread), drawing offscreen
// unless the caller chose a platform.
#include "TestPaths.h"
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
namespace {

// Hands the suppressions file that the test program's paths name (kyv_test_paths) to the programs it starts,
// unless the caller set the sanitizer's options itself.
void PassSuppressions(const char* optionsVariable, const char* pathName) {
    if (!qEnvironmentVariableIsEmpty(optionsVariable)) {
        return;
    }
    try {
        ::setenv(optionsVariable, ("suppressions=" + kyvtest::TestPath(pathName)).c_str(), 1);
    } catch (const std::runtime_error&) {
        // The program starts no instrumented program that needs them.
    }
}

} // namespace
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#if defined(__SANITIZE_ADDRESS__)
    PassSuppressions("LSAN_OPTIONS", "KYV_LSAN_SUPPRESSIONS");
#endif
#if defined(__SANITIZE_THREAD__)
    PassSuppressions("TSAN_OPTIONS", "KYV_TSAN_SUPPRESSIONS");
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
