/*
 * Checks that the stored resync quiet time is used only when it is a whole number from 50 to 10000
 * ms; each case is stored in a fresh settings folder and read back through resyncQuietMsSetting.
 */
#include "access/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

struct StoredResync {
    QVariant stored; // invalid: nothing stored
    int expected;
};

// A stored time outside 50 to 10000 ms, or not a whole number, falls back to the default.
TEST(ResyncQuietMsSetting, TakesOnlyAWholeNumberInRange)
{
    const StoredResync cases[] = {
        {QVariant(), kDefaultResyncQuietMs},
        {QStringLiteral("200"), 200},
        {QStringLiteral("50"), 50},
        {QStringLiteral("10000"), 10000},
        {QStringLiteral("49"), kDefaultResyncQuietMs},
        {QStringLiteral("10001"), kDefaultResyncQuietMs},
        {QStringLiteral("-200"), kDefaultResyncQuietMs},
        {QStringLiteral("0.5"), kDefaultResyncQuietMs},
        {QStringLiteral("fast"), kDefaultResyncQuietMs},
    };
    for (const StoredResync& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Points user-scope native settings at this case's empty folder, so no value from an
        // earlier case and no real user setting is read.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        // An invalid QVariant leaves the key unset, which checks the default when nothing is
        // stored.
        if (c.stored.isValid())
            openToolSettings().setValue(settings_keys::resyncQuietMs, c.stored);
        EXPECT_EQ(resyncQuietMsSetting(), c.expected) << c.stored.toString().toStdString();
    }
}

} // namespace
} // namespace korvane
