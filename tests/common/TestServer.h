#pragma once
// The Firebird server for the tests that are about one. .ci/with-fb-server starts
// it and names it in the environment: VELMORA_TEST_SERVER (host),
// VELMORA_TEST_SERVER_USER, VELMORA_TEST_SERVER_PASSWORD and
// VELMORA_TEST_SERVER_FOLDER (a folder on this machine the server can write).
// Run by hand without them, these tests skip.

#include "db/uFbDatabase.h"

#include <QString>
#include <gtest/gtest.h>

namespace TestServer {

bool available();
QString host();
// Connection for a database file in the server's folder.
TConnectionParams params(const QString &file);
// A fresh database in the server's folder, owned by the test user: a copy of one
// the program's own start-up built. Returns its local path.
QString newDatabase(const QString &name);

} // namespace TestServer

#define SKIP_WITHOUT_SERVER()                                                         \
    do {                                                                              \
        if (!TestServer::available())                                                 \
            GTEST_SKIP() << "no Firebird server named in VELMORA_TEST_SERVER";        \
    } while (0)
