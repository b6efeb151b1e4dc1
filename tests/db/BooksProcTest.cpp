// The reference-book procedures (roles, states, users, positions, employee
// states, employees, order statuses and stages, payment directions) and the
// shape of every reference-book, customer, car and service procedure, on a
// database built by the real start-up.

#include "tests/db/BooksDbTest.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Procedure signatures as "NAME TYPE" items: I integer, F float, T timestamp, Vn varchar(n).
struct Signature {
    // Procedure name as the scripts write it; lookups in the system tables upper-case it, so its
    // letter case does not matter there.
    const char *name;
    char kind;              // 'S' selectable (lists), 'E' executable
    // Inputs and outputs in parameter order, in the same "NAME TYPE, ..." text that params()
    // builds, so they compare as plain strings; empty means none.
    QString inputs;
    QString outputs;
};

// Customer columns shared in this order by the customer list, the second customer list, the
// requisites list and the customer Edit input; the main list adds DEBT after them.
const QString custColumns = QStringLiteral(
    "CUST_NAME V128, FULL_NAME V1024, JUR_ADDR V1024, FACT_ADDR V1024, PHONES V100, INNKPP V50, "
    "OKONH V50, OKPO V50, FAX V50, EMAILS V50, BANK V100, BIK V50, PAY_ACC V50, CORR_ACC V50, "
    "GEN_DIR V100, GLAV_BUH V100, CONTACT V100, COMMENT V255");

// The plain procedure sets: Open, Edit, Empty, Del over ID + the given columns.
QVector<Signature> plainSet(const char *open, const char *edit, const char *empty, const char *del,
                            const QString &columns)
{
    QVector<Signature> s;
    s.append({open, 'S', {}, "ID I, " + columns});
    // Edit takes the key first as OLD_ID, then every list column except ID, and answers with the
    // key it wrote.
    s.append({edit, 'E', "OLD_ID I, " + columns, "ID I"});
    // A null name leaves that member out of the set, as for the payment directions, which the
    // contract test then expects to be absent.
    if (empty)
        s.append({empty, 'E', {}, "ID I"});
    if (del)
        s.append({del, 'E', "ID I", {}});
    return s;
}

// Each entry is checked on its own, so the order between entries only sets the order of the
// checks.
QVector<Signature> allSignatures()
{
    QVector<Signature> s;
    s += plainSet("spRolesOpen", "spRolesEdit", "spRolesEmpty", "spRolesDel", "ROLE_NAME V32, COMMENT V1024");
    s += plainSet("spStatesOpen", "spStatesEdit", "spStatesEmpty", "spStatesDel", "STATE_NAME V32, COMMENT V1024");
    s += plainSet("spPositionsOpen", "spPositionsEdit", "spPositionsEmpty", "spPositionsDel",
                  "POS_NAME V32, COMMENT V1024");
    s += plainSet("spEmplStatesOpen", "spEmplStatesEdit", "spEmplStatesEmpty", "spEmplStatesDel",
                  "NAME V32, COMMENT V1024");
    s += plainSet("spStatusOpen", "spStatusEdit", "spStatusEmpty", "spStatusDel", "STAT_NAME V32, COMMENT V1024");
    s.append({"spStatusView", 'S', {}, "ID I, STAT_NAME V32, COMMENT V1024"});
    s += plainSet("spModeOpen", "spModeEdit", "spModeEmpty", "spModeDel", "NAME V32, COMMENT V1024");
    // Payment directions have Open and Edit only, and their list has no COMMENT column.
    s += plainSet("spPaytypeOpen", "spPaytypeEdit", nullptr, nullptr, "NAME V32");
    s += plainSet("spSpaksOpen", "spSpaksEdit", "spSpaksEmpty", "spSpaksDel", "SPAK_NAME V100, COMMENT V1024");

    // The users list gives the role and state keys under lookup column names, while the
    // active-users list and Edit use plain ID_ROLE and STATE for the same values.
    s.append({"spUsersOpen", 'S', {},
              "ID I, USER_NAME V128, PASSWORD V128, ID_ROLE_LKP_ROLES_F_ROLE_NAME I, USER_FULL_NAME V255, "
              "SYS_CREATE_DATE T, STATE_LKP_STATES_F_STATE_NAME I"});
    s.append({"spUsersActiveSelect", 'S', {},
              "ID I, USER_NAME V128, PASSWORD V128, ID_ROLE I, USER_FULL_NAME V255, SYS_CREATE_DATE T, STATE I"});
    s.append({"spUsersEdit", 'E',
              "OLD_ID I, USER_NAME V128, PASSWORD V128, ID_ROLE I, USER_FULL_NAME V255, SYS_CREATE_DATE T, STATE I",
              "ID I"});
    s.append({"spUsersEmpty", 'E', {}, "ID I"});
    s.append({"spUsersDel", 'E', "ID I", {}});

    // %1 and %2 are the position and employee-state key columns: lookup names in the list, plain
    // names in Edit. DEBT is in both, though the employee tests expect Edit to ignore it.
    const QString empl = QStringLiteral("EMPL_NAME V128, %1 I, EMPL_FULL_NAME V255, SYS_CREATE_DATE T, "
                                        "ADDRESS V512, PHONES V100, BIRTH_DATE T, START_DATE T, FINISH_DATE T, "
                                        "%2 I, DEBT F");
    s.append({"spEmplsOpen", 'S', {},
              "ID I, " + empl.arg("ID_POSIT_LKP_POSITS_F_POS_NAME", "ID_ESTAT_LKP_ESTATS_F_NAME")});
    s.append({"spEmplsEdit", 'E', "OLD_ID I, " + empl.arg("ID_POSIT", "ID_ESTAT"), "ID I"});
    s.append({"spEmplsEmpty", 'E', {}, "ID I"});
    s.append({"spEmplsDel", 'E', "ID I", {}});
    s.append({"spEmplsDismiss", 'E', "ID I", {}});
    s.append({"spEmplDialog", 'S', {},
              "ID I, EMPL_NAME V128, ID_POSIT_LKP_POSITS_F_POS_NAME I, EMPL_FULL_NAME V255"});

    s.append({"spCustOpen", 'S', {}, "ID I, " + custColumns + ", DEBT F"});
    s.append({"spCustOpen2", 'S', "ID_CUST I", "ID I, " + custColumns});
    s.append({"spRequisitsOpen", 'S', {}, "ID I, " + custColumns});
    s.append({"spCustEdit", 'E', "OLD_ID I, " + custColumns, "ID I"});
    s.append({"spCustEdit2", 'E', "OLD_ID I, CUST_NAME V128, FACT_ADDR V1024, PHONES V100", "ID I"});
    s.append({"spCustEmpty", 'E', {}, "ID I"});
    s.append({"spCustDel", 'E', "ID I", {}});
    s.append({"spCustDialog", 'S', {}, "ID I, CUST_NAME V128, FULL_NAME V1024, FACT_ADDR V1024, PHONES V100"});
    s.append({"spCustAutoOpen", 'S', "ID_CUSTOMER I",
              "ID I, GOSNUM V32, ID_MOD_LKP_MODAUTO_F_MOD_NAME I, ID_COL_LKP_COLAUTO_F_COL_NAME I, VIN V50, DRIVE V50"});
    s.append({"spCustOrdersOpen", 'S', "ID_CUSTOMER I",
              "ID I, ORDER_NUM V10, ID_STAT_LKP_STATUS_F_STAT_NAME I, MODE I, PERF_DATE T, CLOSE_DATE T"});
    s.append({"spCustPaymentsOpen", 'S', "ID_CUSTOMER I", "ID I, PAYNUM V32, PAYDATE T, DOCUMENT V128"});

    s += plainSet("spColAutoOpen", "spColAutoEdit", "spColAutoEmpty", "spColAutoDel", "COL_NAME V32");
    // The mixed case of these names is harmless: the contract test upper-cases them, and the
    // unquoted names in SELECT * FROM are not case-sensitive.
    s += plainSet("spMODAutoOpen", "spMODAutoEdit", "spModAutoEmpty", "spMODAutoDel", "MOD_NAME V32");

    s.append({"spAutoOpen", 'S', {},
              "ID I, GOSNUM V32, ID_CUST_LKP_CUST_F_CUST_NAME I, ID_MOD_LKP_MODAUTO_F_MOD_NAME I, "
              "ID_COL_LKP_COLAUTO_F_COL_NAME I, VIN V50, DRIVE V50, COMMENT V1024"});
    s.append({"spAutoDialog", 'S', {},
              "ID I, GOSNUM V32, ID_CUST_LKP_CUST_F_CUST_NAME I, SYS_ID_MODEL I, MOD_NAME V32, COL_NAME V32, "
              "VIN V50, DRIVE V50, COMMENT V1024"});
    s.append({"spAutoEdit", 'E',
              "OLD_ID I, GOSNUM V32, ID_CUST I, ID_MODEL I, ID_COLOR I, VIN V50, DRIVE V50, COMMENT V1024", "ID I"});
    s.append({"spAutoEmpty", 'E', {}, "ID I"});
    s.append({"spAutoDel", 'E', "ID I", {}});
    s.append({"spGetAutoFromGosnum", 'E', "GOSNUM V32", "ID I"});
    s.append({"spAutoOwnerOpen", 'S', "ID_AUTO I", "ID I, CUST_NAME V128, PHONES V100"});
    // The owner and service-employee link sets have Add instead of Edit, taking both keys and
    // answering with the link's ID; the contract test checks that no Edit exists for them.
    s.append({"spAutoOwnerAdd", 'E', "ID_AUTO I, ID_CUSTOMER I", "ID I"});
    s.append({"spAutoOwnerEmpty", 'E', {}, "ID I"});
    s.append({"spAutoOwnerDel", 'E', "ID I", {}});

    // %1 is the SPAKS key column and %2 the sum column, with lookup and SYS_ names in the list and
    // plain SPAKS and SUMM in Edit.
    const QString serv = QStringLiteral("%1 I, SERV_NAME V128, PRICE F, NDS F, %2 F, PAYOUT V32, PAYVALUE F, "
                                        "DURATION I, COMMENT V1024");
    s.append({"spServOpen", 'S', {}, "ID I, " + serv.arg("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME", "SYS_SUMM")});
    s.append({"spServEdit", 'E', "OLD_ID I, " + serv.arg("SPAKS", "SUMM"), "ID I"});
    s.append({"spServEmpty", 'E', {}, "ID I"});
    s.append({"spServDel", 'E', "ID I", {}});
    s.append({"spServEmplOpen", 'S', "ID_SERV I", "ID I, EMPL_NAME V128"});
    s.append({"spServEmplAdd", 'E', "ID_SERV I, ID_EMPL I", "ID I"});
    s.append({"spServEmplEmpty", 'E', {}, "ID I"});
    s.append({"spServEmplDel", 'E', "ID I", {}});
    return s;
}

}  // namespace

// Adds a reader of procedure signatures from the system tables, so the contract test can compare
// them with allSignatures() as text.
class BooksProcTest : public BooksDbTest {
protected:
    // "NAME TYPE, ..." of one parameter direction, read from the system tables.
    QString params(const QString &proc, int direction)
    {
        QStringList items;
        // Names are matched upper-cased, the way the engine stores unquoted identifiers, and
        // trimmed of the blanks the system tables pad them with; direction 0 reads inputs and 1
        // outputs, in parameter order.
        const auto rows = db().select(
            "SELECT TRIM(P.RDB$PARAMETER_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH "
            "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
            "WHERE P.RDB$PROCEDURE_NAME = ? AND P.RDB$PARAMETER_TYPE = ? ORDER BY P.RDB$PARAMETER_NUMBER",
            {proc.toUpper(), direction});
        for (const QVariantList &r : rows) {
            QString type;
            // A varchar carries its character length, so V32 against V100 fails; any other type
            // comes out as ? with its code, so a mismatch shows what was found.
            switch (r.value(1).toInt()) {
            case 8: type = "I"; break;
            case 10:   // single precision, as tables.sql first made money
            case 27: type = "F"; break;   // double precision: money and percentages now
            case 35: type = "T"; break;
            case 37: type = "V" + r.value(2).toString(); break;
            default: type = "?" + r.value(1).toString();
            }
            items << r.value(0).toString() + " " + type;
        }
        return items.join(", ");
    }
};

// ---------------------------------------------------------------- contract

TEST_F(BooksProcTest, EveryProcedureHasItsParametersAndColumnsInOrder)
{
    // Each expected procedure must exist, be of the right kind (1 selectable, 2 executable) and
    // have inputs and outputs equal in name, type, length and order.
    for (const Signature &s : allSignatures()) {
        SCOPED_TRACE(s.name);
        const QVariant type =
            scalar("SELECT RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?", {QString(s.name).toUpper()});
        // ASSERT leaves the whole test here, so a missing procedure does not also produce a string
        // of parameter failures.
        ASSERT_FALSE(type.isNull()) << "missing";
        EXPECT_EQ(type.toInt(), s.kind == 'S' ? 1 : 2);
        EXPECT_EQ(params(s.name, 0), s.inputs);
        EXPECT_EQ(params(s.name, 1), s.outputs);
    }
    // Sets that have no such member: the grid frame must not find one.
    for (const char *absent : {"spPaytypeEmpty", "spPaytypeDel", "spAutoOwnerEdit", "spServEmplEdit"})
        EXPECT_TRUE(scalar("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?", {QString(absent).toUpper()})
                        .isNull())
            << absent;
}

TEST_F(BooksProcTest, ListsReadThroughSelectStarGiveTheSameColumns)
{
    // What the list datasets see: "select * from" each parameterless list.
    for (const Signature &s : allSignatures()) {
        // Only selectable procedures without inputs can be read as SELECT * FROM name, as the list
        // datasets do; those with inputs are covered by the contract test alone.
        if (s.kind != 'S' || !s.inputs.isEmpty())
            continue;
        SCOPED_TRACE(s.name);
        QVector<TFieldInfo> fields;
        db().select(QStringLiteral("SELECT * FROM %1").arg(s.name), {}, &fields);
        QStringList names;
        for (const TFieldInfo &f : fields)
            names << f.name;
        QStringList expected;
        // Expected names are the first word of each item, e.g. "ID I, ROLE_NAME V32" gives ID and
        // ROLE_NAME.
        for (const QString &item : s.outputs.split(", "))
            expected << item.section(' ', 0, 0);
        EXPECT_EQ(names, expected);
        // Money columns are the floating ones, nothing else.
        for (int i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].isFloating(), s.outputs.split(", ").value(i).endsWith(" F")) << fields[i].name.toStdString();
    }
}

// The second procedure script restates four procedures; they must not drift
// from the main script's texts, or the database would depend on which ran last.
TEST_F(BooksProcTest, SecondScriptRestatesTheMainScriptsTexts)
{
    // A script that cannot be opened fails the test and reads as empty text.
    auto read = [](const QString &file) {
        QFile f(TestDb::scriptsFolder() + "/" + file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromUtf8(f.readAll());
    };
    const QString main = read("script_proc001.sql");
    const QString second = read("script_proc002.sql");
    // Non-greedy and dot-matches-all, so each match runs across lines from one CREATE OR ALTER
    // PROCEDURE to the first END^ after it and captures the procedure name.
    static const QRegularExpression proc(R"(CREATE OR ALTER PROCEDURE (\w+).*?END\^)",
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList names;
    for (auto it = proc.globalMatch(second); it.hasNext();) {
        const auto m = it.next();
        names << m.captured(1);
        // The whole text from header to END^ must occur verbatim in the main script, so even a
        // whitespace difference counts as drift.
        EXPECT_TRUE(main.contains(m.captured(0))) << m.captured(1).toStdString();
    }
    // Sorted so the check is on which procedures the second script holds, not their order; one
    // missing or added fails.
    names.sort();
    EXPECT_EQ(names, QStringList({"spCustEmpty", "spCustOpen", "spRequisitsOpen", "spUsersActiveSelect"}));
}

// ---------------------------------------------------------------- plain sets

struct PlainSet {
    // Prefix to which Empty, Edit, Open and Del are appended.
    const char *base;
    const char *table;
    const char *nameColumn;
    // Declared length of the name column in characters, used to build names one over and exactly
    // at the limit.
    int nameLength;
};

const PlainSet plainSets[] = {
    {"spRoles", "ROLES", "ROLE_NAME", 32},
    {"spStates", "STATES", "STATE_NAME", 32},
    {"spPositions", "POSITS", "POS_NAME", 32},
    {"spEmplStates", "ESTATS", "NAME", 32},
    {"spStatus", "STATUS", "STAT_NAME", 32},
    {"spMode", "MODE", "NAME", 32},
    {"spSpaks", "SPAKS", "SPAK_NAME", 100},
};

// Lets gtest print a parameter by its base name in failure messages instead of as raw bytes.
void PrintTo(const PlainSet &p, std::ostream *os) { *os << p.base; }

class BooksPlainSetTest : public BooksProcTest, public ::testing::WithParamInterface<PlainSet> {};

TEST_P(BooksPlainSetTest, EmptyEditOpenDelRoundTrip)
{
    const PlainSet &p = GetParam();
    const QString base = p.base, table = p.table, name = p.nameColumn;
    const int rowsBefore = count(table);

    // Empty: a blank row with the next key.
    const int id = newId(base + "Empty");
    // Keys are expected to run densely from 1. Example with 3 rows: Empty gives 4, the second
    // Empty 5, Edit with no key 6, Edit with key 100 gives 100, and the last Empty 7, because the
    // explicit 100 does not move the generator.
    EXPECT_EQ(id, rowsBefore + 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(name, table), {id}).isNull());
    const int second = newId(base + "Empty");
    EXPECT_EQ(second, id + 1);

    // Edit of that row: Cyrillic and mixed case come back unchanged.
    EXPECT_EQ(newId(base + "Edit", {id, "Шиномонтаж Mixed", "примечание"}), id);
    // Read back through the Open procedure rather than the table, so the list's column mapping is
    // checked as well.
    const auto rows = db().select(QStringLiteral("SELECT ID, %1, COMMENT FROM %2Open WHERE ID = ?").arg(name, base), {id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(1).toString(), "Шиномонтаж Mixed");
    EXPECT_EQ(rows[0].value(2).toString(), "примечание");

    // A null value clears the column; the row keeps its key.
    newId(base + "Edit", {id, "Имя", QVariant()});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT COMMENT FROM %1 WHERE ID = ?").arg(table), {id}).isNull());

    // No key: a new row from the generator. An unknown key: a row with exactly that key,
    // and the generator does not move.
    const int inserted = newId(base + "Edit", {QVariant(), "Новая", QVariant()});
    EXPECT_EQ(inserted, second + 1);
    EXPECT_EQ(newId(base + "Edit", {100, "Сотая", QVariant()}), 100);
    EXPECT_EQ(newId(base + "Empty"), inserted + 1);

    // Too long a name is refused with the engine's text; the row keeps its value.
    EXPECT_DB_ERROR(call(base + "Edit", {id, QString(p.nameLength + 1, QChar(u'ж')), QVariant()}), "truncation");
    // The refused Edit must leave the name written by the earlier Edit, so nothing of it was
    // stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(name, table), {id}).toString(), "Имя");
    // Exactly the declared length fits.
    newId(base + "Edit", {id, QString(p.nameLength, QChar(u'ж')), QVariant()});
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(name, table), {id}).toString(),
              QString(p.nameLength, QChar(u'ж')));

    // Del removes the row; an unknown key deletes nothing and raises nothing.
    const int before = count(table);
    call(base + "Del", {id});
    EXPECT_EQ(count(table + " WHERE ID = ?", {id}), 0);
    call(base + "Del", {99999});
    call(base + "Del", {QVariant()});
    // Only the one real delete may change the count; the unknown key 99999 and the null key must
    // remove nothing.
    EXPECT_EQ(count(table), before - 1);
}

// Each instance is named after its base, so a failure reads as .../spRoles and so on.
INSTANTIATE_TEST_SUITE_P(Books, BooksPlainSetTest, ::testing::ValuesIn(plainSets),
                         [](const auto &info) { return std::string(info.param.base); });

TEST_F(BooksProcTest, DeletingAReferencedBookRowIsRefusedAndNothingGoes)
{
    // A user, an employee, an order and a service hold on to their book rows.
    db().execute("INSERT INTO EMPLS (EMPL_NAME, ID_POSIT, ID_ESTAT) VALUES ('Петров', 1, 1)");
    // SPAKS is expected to be empty, so this row gets key 1, which the service insert and the
    // SPAKS case below refer to.
    db().execute("INSERT INTO SPAKS (SPAK_NAME) VALUES ('Пакет')");
    db().execute("INSERT INTO SERV (SPAKS, SERV_NAME) VALUES (1, 'Балансировка')");
    // The order holds STATUS row 2 and MODE row 3. ROLES and STATES row 1 get no referrer inserted
    // here, so their refusal depends on rows the start-up already made.
    db().execute("INSERT INTO ORDERS (ID_STAT, MODE) VALUES (2, 3)");
    struct Case {
        const char *proc;
        const char *table;
        int id;
    };
    const Case cases[] = {
        {"spRolesDel", "ROLES", 1},     {"spStatesDel", "STATES", 1}, {"spPositionsDel", "POSITS", 1},
        {"spEmplStatesDel", "ESTATS", 1}, {"spStatusDel", "STATUS", 2}, {"spModeDel", "MODE", 3},
        {"spSpaksDel", "SPAKS", 1},
    };
    // Each delete must fail with the engine's foreign-key error text, and the row must still be
    // there afterwards.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proc);
        EXPECT_DB_ERROR(call(c.proc, {c.id}), "FOREIGN KEY");
        EXPECT_EQ(count(QString(c.table) + " WHERE ID = ?", {c.id}), 1);
    }
}

TEST_F(BooksProcTest, PaymentDirectionsAreListedAndRenamedOnly)
{
    // Expects exactly two directions from the start-up, the second named Расход; Edit may rename
    // it but must not add a row.
    const auto rows = db().select("SELECT ID, NAME FROM spPaytypeOpen ORDER BY ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value(1).toString(), "Расход");
    EXPECT_EQ(newId("spPaytypeEdit", {2, "Выдача"}), 2);
    EXPECT_EQ(scalar("SELECT NAME FROM PAYTYPE WHERE ID = 2").toString(), "Выдача");
    EXPECT_EQ(count("PAYTYPE"), 2);
}

TEST_F(BooksProcTest, StatusViewListsTheSameRowsAsOpen)
{
    // Compared as whole row lists, so names, values and order must all agree; the start-up data is
    // expected to hold four statuses.
    EXPECT_EQ(db().select("SELECT * FROM spStatusView ORDER BY ID"), db().select("SELECT * FROM spStatusOpen ORDER BY ID"));
    EXPECT_EQ(count("spStatusView"), 4);
}

// ---------------------------------------------------------------- users

TEST_F(BooksProcTest, UserPasswordIsKeptUnlessANewOneIsGiven)
{
    // Passwords are handled as the MD5 text TDataDM::MD5 returns, the same form the login list
    // hands out.
    const QString hash = TDataDM::MD5("секрет");
    const QString other = TDataDM::MD5("другой");
    // Each edit passes the same name, role 1, full name, state 1 and a null creation date, so only
    // the password varies between calls.
    auto edit = [&](const QVariant &id, const QVariant &password) {
        return newId("spUsersEdit", {id, "Администратор", password, 1, "Полное имя", QVariant(), 1});
    };
    auto stored = [&](int id) { return scalar("SELECT PASSWORD FROM USERS WHERE ID = ?", {id}); };

    edit(1, hash);
    EXPECT_EQ(stored(1).toString(), hash);
    struct Case {
        const char *what;
        QVariant password;
        QString expected;
    };
    // The cases run in order on user 1 and build on each other: the last one keeps the hash set by
    // the one before it, not the first hash.
    const Case cases[] = {
        {"null keeps", QVariant(), hash},
        {"empty keeps", QString(""), hash},
        {"new replaces", other, other},
        {"null keeps the new one", QVariant(), other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit(1, c.password), 1);
        EXPECT_EQ(stored(1).toString(), c.expected);
        // The full name is checked each time, showing the row was written even when the password
        // was kept.
        EXPECT_EQ(scalar("SELECT USER_FULL_NAME FROM USERS WHERE ID = 1").toString(), "Полное имя");
    }

    // A new user without a password has none, whether it came as null or empty.
    const int fresh = edit(QVariant(), QString(""));
    EXPECT_TRUE(stored(fresh).isNull());
    // A row from Empty, edited with a null password, also stays null until a real hash is given.
    const int blank = newId("spUsersEmpty");
    edit(blank, QVariant());
    EXPECT_TRUE(stored(blank).isNull());
    edit(blank, hash);
    EXPECT_EQ(stored(blank).toString(), hash);

    // The list never hands the hash out.
    for (const QVariantList &r : db().select("SELECT PASSWORD FROM spUsersOpen"))
        EXPECT_TRUE(r.value(0).isNull());
    // Same count as the table, so the list hides the hash without leaving any user out.
    EXPECT_EQ(count("spUsersOpen"), count("USERS"));
}

TEST_F(BooksProcTest, NewUserIsActiveWhateverStateIsGivenAndListedWithLookups)
{
    // Asks for role 2 and state 2 on insert; the list is expected to show role 2 as given but
    // state 1, and a filled creation date.
    const int id = newId("spUsersEdit", {QVariant(), "Оператор Иванов", QVariant(), 2, QVariant(), QVariant(), 2});
    const auto rows = db().select(
        "SELECT USER_NAME, ID_ROLE_LKP_ROLES_F_ROLE_NAME, STATE_LKP_STATES_F_STATE_NAME, SYS_CREATE_DATE "
        "FROM spUsersOpen WHERE ID = ?",
        {id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), "Оператор Иванов");
    EXPECT_EQ(rows[0].value(1).toInt(), 2);
    EXPECT_EQ(rows[0].value(2).toInt(), 1);   // the insert trigger's state
    EXPECT_FALSE(rows[0].value(3).isNull());
    // Editing sets the state as given.
    newId("spUsersEdit", {id, "Оператор Иванов", QVariant(), 2, QVariant(), rows[0].value(3), 2});
    EXPECT_EQ(scalar("SELECT STATE FROM USERS WHERE ID = ?", {id}).toInt(), 2);
}

TEST_F(BooksProcTest, LoginListHoldsActiveUsersAndAlwaysUserOne)
{
    const QString hash = TDataDM::MD5("1");
    // Both start with state 1; blocked then gets state 2 together with user 1, and the Empty row
    // gets a null state.
    const int active = newId("spUsersEdit", {QVariant(), "Активный", hash, 2, QVariant(), QVariant(), 1});
    const int blocked = newId("spUsersEdit", {QVariant(), "Блокированный", hash, 2, QVariant(), QVariant(), 1});
    const int unset = newId("spUsersEmpty");
    db().execute("UPDATE USERS SET STATE = 2 WHERE ID IN (1, ?)", {blocked});
    db().execute("UPDATE USERS SET STATE = NULL WHERE ID = ?", {unset});
    // User 1 gets the same hash, so every returned row can be checked against it.
    db().execute("UPDATE USERS SET PASSWORD = ? WHERE ID = 1", {hash});

    QList<int> ids;
    for (const QVariantList &r : db().select("SELECT ID, PASSWORD FROM spUsersActiveSelect ORDER BY ID")) {
        ids << r.value(0).toInt();
        EXPECT_EQ(r.value(1).toString(), hash);   // the login checks against the stored hash
    }
    // User 1 is listed despite its state 2; the blocked user and the stateless Empty row are not.
    EXPECT_EQ(ids, QList<int>({1, active}));

    // Even with no state at all the administrator can log in.
    db().execute("UPDATE USERS SET STATE = NULL WHERE ID = 1");
    EXPECT_EQ(count("spUsersActiveSelect WHERE ID = 1"), 1);
}

// ---------------------------------------------------------------- employees

TEST_F(BooksProcTest, EmployeeEditWritesEveryColumnAndIgnoresDebt)
{
    // The creation date is read from the new row and passed back unchanged to Edit.
    const int id = newId("spEmplsEmpty");
    // A leap day and a time of day check that dates and times come back exactly.
    const QDateTime birth(QDate(1980, 2, 29), QTime(0, 0));
    const QDateTime start(QDate(2020, 1, 15), QTime(9, 30));
    const QVariant created = scalar("SELECT SYS_CREATE_DATE FROM EMPLS WHERE ID = ?", {id});
    EXPECT_EQ(newId("spEmplsEdit", {id, "Сидоров", 1, "Сидоров Пётр Ильич", created, "г. Тверь", "+7 900",
                                    birth, start, QVariant(), 1, 12345.0}),
              id);
    // Read by position in the list's column order: 1 name, 2 position, 3 full name, 5 address, 6
    // phones, 7 to 9 dates, 10 state, 11 debt; 4, the creation date, is not checked.
    const auto rows = db().select("SELECT * FROM spEmplsOpen WHERE ID = ?", {id});
    ASSERT_EQ(rows.size(), 1);
    const QVariantList &r = rows[0];
    EXPECT_EQ(r.value(1).toString(), "Сидоров");
    EXPECT_EQ(r.value(2).toInt(), 1);
    EXPECT_EQ(r.value(3).toString(), "Сидоров Пётр Ильич");
    EXPECT_EQ(r.value(5).toString(), "г. Тверь");
    EXPECT_EQ(r.value(6).toString(), "+7 900");
    EXPECT_EQ(r.value(7).toDateTime(), birth);
    EXPECT_EQ(r.value(8).toDateTime(), start);
    EXPECT_TRUE(r.value(9).isNull());
    EXPECT_EQ(r.value(10).toInt(), 1);
    EXPECT_DOUBLE_EQ(r.value(11).toDouble(), 0.0);   // computed, not the 12345 passed in

    // The picker lists the dismissed as well.
    db().execute("UPDATE EMPLS SET ID_ESTAT = 2 WHERE ID = ?", {id});
    // The whole picker must be this one row, so the start-up database is expected to hold no
    // employees, and ID_ESTAT 2 must not hide it.
    EXPECT_EQ(db().select("SELECT ID, EMPL_NAME, ID_POSIT_LKP_POSITS_F_POS_NAME, EMPL_FULL_NAME FROM spEmplDialog"),
              QVector<QVariantList>({{id, "Сидоров", 1, "Сидоров Пётр Ильич"}}));
}

TEST_F(BooksProcTest, DebtIsPayOutOfExecutedOrdersLessSalary)
{
    // Two employees made through Edit with position 1, state 1 and everything else null.
    const int ivan = newId("spEmplsEdit", {QVariant(), "Иван", 1, QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), QVariant(), 1, QVariant()});
    const int olga = newId("spEmplsEdit", {QVariant(), "Ольга", 1, QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), QVariant(), 1, QVariant()});
    // Service 1 pays a fixed 300 per line whatever the quantity; service 2 has no pay-out
    // value; service 3 pays 10 % of the line's price without VAT.
    db().execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES ('Монтаж', 1000, 20, 2, 300)");
    db().execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS) VALUES ('Мойка', 200, 20)");
    db().execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES ('Балансировка', 500, 20, 1, 10)");
    db().execute("INSERT INTO ORDERS (CLOSE_DATE) VALUES (CURRENT_TIMESTAMP)");   // 1: executed
    db().execute("INSERT INTO ORDERS (CLOSE_DATE) VALUES (CURRENT_TIMESTAMP)");   // 2: executed
    db().execute("INSERT INTO ORDERS (PERF_DATE) VALUES (CURRENT_TIMESTAMP)");    // 3: not executed
    // Ivan's order lines, with %1 taking his key; Olga gets one line of service 1 in order 1
    // below.
    const char *lines[] = {
        "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (1, 1, %1, 5)",
        "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL) VALUES (2, 1, %1)",
        "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL) VALUES (2, 2, %1)",
        "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL) VALUES (3, 1, %1)",
        "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (1, 3, %1, 2)",
    };
    for (const char *l : lines)
        db().execute(QString(l).arg(ivan));
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL) VALUES (1, 1, ?)", {olga});
    // Ivan's salary rows: 200 of type 1, 50 of type 2 and one with no sum; Olga has 500 of type 1.
    db().execute("INSERT INTO SALARY (TYPE, ID_EMPL, SUMM) VALUES (1, ?, 200)", {ivan});
    db().execute("INSERT INTO SALARY (TYPE, ID_EMPL, SUMM) VALUES (2, ?, 50)", {ivan});
    db().execute("INSERT INTO SALARY (TYPE, ID_EMPL, SUMM) VALUES (1, ?, NULL)", {ivan});
    db().execute("INSERT INTO SALARY (TYPE, ID_EMPL, SUMM) VALUES (1, ?, 500)", {olga});
    // An employee with no lines and no salary, whose debt is expected to be 0, not null.
    const int idle = newId("spEmplsEmpty");

    struct Case {
        int id;
        double debt;
    };
    // Olga traces simply: 300 for her one fixed-pay line in executed order 1, less 500 salary,
    // gives -200. Ivan's 450 must leave out his line in order 3, which has no close date.
    for (const Case &c : {Case{ivan, 450.0}, Case{olga, -200.0}, Case{idle, 0.0}}) {
        const QVariant debt = scalar("SELECT DEBT FROM spEmplsOpen WHERE ID = ?", {c.id});
        // Checked before the value, because a null would convert to 0 and let the idle employee
        // pass.
        ASSERT_FALSE(debt.isNull()) << c.id;
        EXPECT_NEAR(debt.toDouble(), c.debt, 1e-3) << c.id;
        // the salary picker shows the same figure
        EXPECT_NEAR(scalar("SELECT DEBT FROM spGetEmployeeDebt WHERE ID = ?", {c.id}).toDouble(), c.debt, 1e-3) << c.id;
    }
}

TEST_F(BooksProcTest, DismissalSetsStateAndDateOnlyForThoseNotDismissed)
{
    // A finish date set in advance, expected to survive only when the employee was already
    // dismissed.
    const QDateTime earlier(QDate(2021, 6, 1), QTime(12, 0));
    struct Case {
        const char *what;
        QVariant state;
        bool dismissedNow;
    };
    // ID_ESTAT 2 is what Dismiss is expected to set: rows with state 1 or none are dismissed
    // today, while a row already at 2 keeps its earlier date.
    const Case cases[] = {
        {"active", 1, true},
        {"state never set", QVariant(), true},
        {"already dismissed", 2, false},
    };
    const QDate today = QDate::currentDate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int id = newId("spEmplsEmpty");
        // Each case starts from a fresh Empty row with the case's state and the earlier finish
        // date.
        db().execute("UPDATE EMPLS SET ID_ESTAT = ?, FINISH_DATE = ? WHERE ID = ?", {c.state, earlier, id});
        call("spEmplsDismiss", {id});
        EXPECT_EQ(scalar("SELECT ID_ESTAT FROM EMPLS WHERE ID = ?", {id}).toInt(), 2);
        const QDateTime finish = scalar("SELECT FINISH_DATE FROM EMPLS WHERE ID = ?", {id}).toDateTime();
        if (c.dismissedNow)
            EXPECT_EQ(finish.date(), today);
        else
            EXPECT_EQ(finish, earlier);

        // A second dismissal keeps the first date.
        call("spEmplsDismiss", {id});
        EXPECT_EQ(scalar("SELECT FINISH_DATE FROM EMPLS WHERE ID = ?", {id}).toDateTime(), finish);
    }
    // An unknown employee: nothing happens, nothing is raised.
    const int before = count("EMPLS WHERE ID_ESTAT = 2");
    call("spEmplsDismiss", {9999});
    call("spEmplsDismiss", {QVariant()});
    // Unknown and null keys must not change how many employees are dismissed.
    EXPECT_EQ(count("EMPLS WHERE ID_ESTAT = 2"), before);
}

TEST_F(BooksProcTest, EmployeeWithWorkOrPayIsNotDeleted)
{
    // Three fresh employees: one linked to a service, one with a salary row and one with neither.
    const int withService = newId("spEmplsEmpty");
    const int withSalary = newId("spEmplsEmpty");
    const int free = newId("spEmplsEmpty");
    // SERV is expected to be empty, so this service gets key 1 for the SERVEMPL link.
    db().execute("INSERT INTO SERV (SERV_NAME) VALUES ('Монтаж')");
    db().execute("INSERT INTO SERVEMPL (ID_SERV, ID_EMPL) VALUES (1, ?)", {withService});
    db().execute("INSERT INTO SALARY (ID_EMPL, SUMM) VALUES (?, 10)", {withSalary});
    for (int id : {withService, withSalary}) {
        EXPECT_DB_ERROR(call("spEmplsDel", {id}), "FOREIGN KEY");
        EXPECT_EQ(count("EMPLS WHERE ID = ?", {id}), 1);
    }
    // The employee without links deletes normally, showing the refusals above came from the links.
    call("spEmplsDel", {free});
    EXPECT_EQ(count("EMPLS WHERE ID = ?", {free}), 0);
}
