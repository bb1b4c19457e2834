// The connection string: what is refused before any connection is tried.
#include "plant/conninfo.h"
#include "plant/plant_connection.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// One row per connection string: a null problem means conninfoProblem must return an empty text,
// otherwise the refusal must contain that word.
struct ConninfoCase {
    const char* conninfo;
    const char* problem; // a word of the refusal; nullptr: accepted
};

const ConninfoCase kConninfoCases[] = {
    {"host=/tmp dbname=plant user=station", nullptr},
    {"postgresql://station@db.plant.example/plant?sslmode=verify-full", nullptr},
    {"service=plant", nullptr},
    {"host=db sslmode=require", nullptr},
    {"", "empty"},
    {"   ", "empty"},
    {"host=db dbname", "malformed"},
    {"host=db nosuchkey=1", "malformed"},
    {"host='db", "malformed"},
    {"host=db password=hunter2", "password"},
    {"host=db password='two words'", "password"},
    {"postgresql://station:hunter2@db/plant", "password"},
    {"postgresql://db/plant?password=hunter2", "password"},
};

TEST(Conninfo, AnUnusableStringIsRefusedWithoutRepeatingIt)
{
    // SCOPED_TRACE puts the string under test into every failure message of this pass. The last
    // two checks hold only for refused strings, so a refusal never echoes the table's password
    // values back into an error text or a log.
    for (const ConninfoCase& c : kConninfoCases) {
        SCOPED_TRACE(c.conninfo);
        const QString problem = conninfoProblem(QString::fromUtf8(c.conninfo));
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        EXPECT_FALSE(problem.contains(QLatin1String("hunter2")));
        EXPECT_FALSE(problem.contains(QLatin1String("two words")));
    }
}

TEST(Conninfo, AConnectionIsNeverTriedWithARefusedString)
{
    // The host does not exist, so an actual attempt could not succeed. The Setting kind shows that
    // the string was refused before any connection was tried, and the text must not carry the
    // password.
    try {
        PlantConnection connection(QStringLiteral("host=/nonexistent password=hunter2"));
        FAIL() << "connected";
    } catch (const PlantError& error) {
        EXPECT_EQ(error.kind(), PlantError::Kind::Setting);
        EXPECT_FALSE(error.text().contains(QLatin1String("hunter2")));
    }
}

} // namespace
} // namespace korvane
