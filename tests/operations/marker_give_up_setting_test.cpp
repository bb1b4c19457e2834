#include "access/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

struct StoredGiveUp {
    QVariant stored; // invalid: nothing stored
    int expected;
};

// A stored time outside 300 to 60000 ms, or not a whole number, falls back to the default; the
// retired resyncQuietMs setting is not read at all.
TEST(MarkerGiveUpMsSetting, TakesOnlyAWholeNumberInRange)
{
    const StoredGiveUp cases[] = {
        {QVariant(), kDefaultMarkerGiveUpMs},
        {QStringLiteral("2000"), 2000},
        {QStringLiteral("300"), 300},
        {QStringLiteral("60000"), 60000},
        {QStringLiteral("299"), kDefaultMarkerGiveUpMs},
        {QStringLiteral("60001"), kDefaultMarkerGiveUpMs},
        {QStringLiteral("-200"), kDefaultMarkerGiveUpMs},
        {QStringLiteral("0.5"), kDefaultMarkerGiveUpMs},
        {QStringLiteral("fast"), kDefaultMarkerGiveUpMs},
    };
    for (const StoredGiveUp& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        openToolSettings().setValue(QStringLiteral("resyncQuietMs"), 100);
        if (c.stored.isValid())
            openToolSettings().setValue(settings_keys::markerGiveUpMs, c.stored);
        EXPECT_EQ(markerGiveUpMsSetting(), c.expected) << c.stored.toString().toStdString();
    }
}

} // namespace
} // namespace korvane
