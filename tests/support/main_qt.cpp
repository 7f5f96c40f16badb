// GoogleTest entry for tests that need a QApplication (fonts, widgets).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test programs never need a display, also when CTest lists their cases.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
