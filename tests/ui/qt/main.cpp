// The Qt tests share one QApplication: the first backend creates it and lives as long as
// the tests run; each test's own backend uses it.
#include "ui/qt/QtBackend.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) happens without the test's environment.
    // A test program may name a screen of its own for the offscreen platform.
#ifdef NEJI_OFFSCREEN_CONFIG
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=" NEJI_OFFSCREEN_CONFIG));
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    const auto keeper = CreateQtBackend(argc, argv);
    return RUN_ALL_TESTS();
}
