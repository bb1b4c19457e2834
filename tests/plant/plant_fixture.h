/*
 * Gives each test a fresh database on a PostgreSQL server shared by the test program, plus
 * temporary data and config folders of its own. SetUp restarts the server if an earlier test left
 * it stopped, creates the database, and exports the XDG folders and PGPASSWORD so the code under
 * test finds them. conninfo and connect build on the server and database set here, so they are
 * valid only after SetUp. TearDown restarts a stopped server for the next test.
 */
#pragma once

#include "plant/plant_connection.h"
#include "support/throwaway_postgres.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {

// A fresh database on the test program's own server, and data and settings folders of the
// test's own (the local audit trail lives there).
class PlantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        server = sharedPostgres(&error);
        ASSERT_NE(server, nullptr) << error.toStdString();
        if (!server->running()) {
            ASSERT_TRUE(server->restart()) << server->errorText().toStdString();
        }
        database = server->createDatabase();
        ASSERT_FALSE(database.isEmpty()) << server->errorText().toStdString();
        ASSERT_TRUE(data_.isValid() && config_.isValid());
        // qputenv changes the whole process's environment, so each SetUp sets all three variables
        // again, undoing what an earlier test changed.
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("PGPASSWORD", ThrowawayPostgres::password().toUtf8());
    }
    void TearDown() override
    {
        if (server && !server->running())
            server->restart();
    }

    QString conninfo() const { return server->conninfo(database); }
    std::unique_ptr<PlantConnection> connect() const { return std::make_unique<PlantConnection>(conninfo()); }
    QString dataPath() const { return data_.path(); }
    QString configPath() const { return config_.path(); }

    ThrowawayPostgres* server = nullptr;
    QString database;

private:
    QTemporaryDir data_;
    QTemporaryDir config_;
};

} // namespace korvane
