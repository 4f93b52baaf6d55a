// Test programs run with a QApplication (offscreen), the program's widget
// services (tests swap recorders in over them) and a configuration folder of
// their own, so markers and the component registry of the person running the
// tests are never touched.

#include "platform/widgets/WidgetServices.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    testsupport::SetTestEnvironment();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (config.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::InstallWidgetServices();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are looked for here, while what the program's and Qt's global
    // objects own is still theirs: at exit, Qt's D-Bus thread may be
    // halfway through its ending and its object look leaked.
    __lsan_do_leak_check();
#endif
    return failed;
}
