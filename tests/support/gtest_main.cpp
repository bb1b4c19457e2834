#include <QCoreApplication>
#include <gtest/gtest.h>

// Qt's serial port, process and locale code expect an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
