// Test entry: the Qt application object the code under test expects, then
// GoogleTest.

#include <gtest/gtest.h>

#ifdef VORTEL_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TTestApplication Application(argc, argv);
    return RUN_ALL_TESTS();
}
