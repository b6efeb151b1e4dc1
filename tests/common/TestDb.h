#pragma once
// A fresh real database for each test: the first use builds a template through the
// program's own start-up (configuration script + every delivered upgrade file) and
// keeps it in the build tree; every test then works on its own copy.

#include "db/uDataDM.h"

#include <QDebug>
#include <QTemporaryDir>
#include <ostream>
#include <gtest/gtest.h>
#include <memory>

class TestDb {
public:
    TestDb();    // copy of the template, opened by a new TDataDM (global DataDM points at it)
    ~TestDb();   // destroys the module (commits) and removes the folder
    TDataDM &dm() { return *FDm; }
    QString folder() const { return FDir.path() + QLatin1Char('/'); }
    // Options for a TDataDM of one's own on this folder (start-up tests).
    TDataDM::Options options() const;
    // Closes and reopens the module on the same file (survival checks).
    void reopen();

    static QString templateFile();    // builds it on first call
    static QString scriptsFolder();   // the build's delivered upgrade files

private:
    QTemporaryDir FDir;
    std::unique_ptr<TDataDM> FDm;
};

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { FDb = std::make_unique<TestDb>(); }
    void TearDown() override { FDb.reset(); }
    TDataDM &dm() { return FDb->dm(); }
    TFbDatabase &db() { return FDb->dm().db(); }
    // First column of the first row of a select; null when no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    std::unique_ptr<TestDb> FDb;
};

// Expects a call to throw EDatabaseError whose text contains the given fragment.
#define EXPECT_DB_ERROR(stmt, fragment)                                                     \
    do {                                                                                    \
        try {                                                                               \
            stmt;                                                                           \
            ADD_FAILURE() << "no database error";                                           \
        } catch (const EDatabaseError &e_) {                                                \
            EXPECT_TRUE(e_.message().contains(QString(fragment))) << e_.message().toStdString(); \
        }                                                                                   \
    } while (0)

// Readable failure output for Qt values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    QString s;
    QDebug(&s).nospace() << v;
    *os << s.toStdString();
}
