#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Qt's serial port, process and locale code expect an application object. Writes keep
// backups and an audit trail in the user's data folder: the tests' go to a folder of their own.
int main(int argc, char** argv)
{
    QTemporaryDir dataHome;
    if (!dataHome.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    // The session logs of the programs the tests run, too.
    qputenv("XDG_STATE_HOME", (dataHome.path() + QStringLiteral("/state")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
