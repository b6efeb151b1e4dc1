// The five documents of an order made from the delivered templates, on a real database.
#include "DocFixture.h"

namespace {
// Service name used by the single-line orders; the tests expect it verbatim in table column 2 and
// in the plain text of every kind.
const QString kService = QStringLiteral("Шиномонтаж R15");
// Amount in words for the 2360.00 total of the invoice example: 1000 × 2 = 2000, plus 18 % VAT of
// 360.
const QString kWords = QStringLiteral("Две тысячи триста шестьдесят руб. 00 коп.");
} // namespace

// documentFileName glues the order number to the kind's prefix; each case is compared exactly, so
// the cases also fix how separators, colons, wildcards, quotes, angle brackets, pipes, tabs and
// dot runs are replaced.
TEST(DocumentFileName, KeepsTheNumberInsideTheFolder)
{
    const struct {
        const char *num, *expected;
    } cases[] = {
        {"A-001", "schetA-001.rtf"},       {"", "schet.rtf"},
        {"../../x", "schet____x.rtf"},      {"a/b\\c", "scheta_b_c.rtf"},
        {"x:*?\"<>|", "schetx_______.rtf"}, {"...", "schet_..rtf"},
        {"Б-7\t", "schetБ-7_.rtf"},
    };
    // Each case is checked twice: against its exact expected name, then against the general rule
    // that no name may hold a separator or start with "..".
    for (const auto &c : cases) {
        const QString name = documentFileName("schet", QString::fromUtf8(c.num));
        // Streaming c.num names the failing input in the assertion message.
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.num;
        // The name must keep the file inside the documents folder whatever the number holds, e.g.
        // "../../x" must not climb two levels up.
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.startsWith("..")) << c.num;
    }
}

// documentText is the one formatter for marker values and table cells, so these cases fix how
// dates, empty values and numbers look in every kind.
TEST(DocumentText, ValuesAsTheDocumentsShowThem)
{
    EXPECT_EQ(documentText(QDateTime(QDate(2012, 3, 5), QTime(14, 7))), "05.03.2012 14:07:00");
    // A time of exactly midnight counts as no time, so only the date is shown.
    EXPECT_EQ(documentText(QDateTime(QDate(2012, 3, 5), QTime(0, 0))), "05.03.2012");
    // A null date-time, as an order whose work has not started, and an invalid variant both give
    // an empty text rather than a placeholder.
    EXPECT_EQ(documentText(QVariant(QMetaType(QMetaType::QDateTime))), "");
    EXPECT_EQ(documentText(QVariant()), "");
    EXPECT_EQ(documentText(3), "3");
    EXPECT_EQ(documentText(double(18.0f)), "18");
    // 18.1f widened to double is 18.1000003814..., so the text must be rounded to fewer
    // significant digits than the double holds to come out as "18.1".
    EXPECT_EQ(documentText(double(18.1f)), "18.1");
    // Qt's default 'g' format with 6 digits would give "1.23457e+07"; large whole values must keep
    // all their digits in fixed notation.
    EXPECT_EQ(documentText(12345678.0), "12345678");
    // Marker signs, braces and backslashes pass through unchanged; escaping for RTF is left to the
    // document when the value is written.
    EXPECT_EQ(documentText(QString("#x# {\\}")), "#x# {\\}");
}

// The invoice example: one service priced 1000, 18 % VAT, count 2, in every layout.
TEST_F(DocFixture, EachKindFillsItsTableAndEveryMarker)
{
    // Order lines are {name, price, VAT %, count}; the order gets the fixture's default number
    // A-001.
    const int id = makeOrder("Иванов И.И.", {{kService, 1000, 18, 2}});
    // For each kind: the number of the services table in its template and the expected cells of
    // the one service row; the two empty cells of "schet-fact" are columns that the line leaves
    // blank.
    const struct {
        const char *kind;
        int table;
        QStringList cells;
    } kinds[] = {
        {"zakaz", 3, {"1", kService, "2", "1000.00 руб.", "2360.00 руб."}},
        {"zakaz-nar", 3, {"1", kService, "2", "1000.00 руб.", "2360.00 руб."}},
        {"schet", 2, {"1", kService, "2", "1000.00 руб.", "2000.00 руб.", "18%", "360.00 руб.", "2360.00 руб."}},
        {"schet-fact", 2,
         {"1", kService, "", "2", "1000.00 руб.", "2000.00 руб.", "", "18%", "360.00 руб.", "2360.00 руб."}},
        {"act", 3, {"1", kService, "2", "1000.00 руб.", "2360.00 руб."}},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        // make writes the document into the doc folder and records its path in opened instead of
        // launching a viewer.
        make(id, k.kind);
        const auto doc = read(docPath(k.kind));
        TRtfTable t = doc->table(k.table);
        // The template's table holds only the heading row; the service must be added as exactly
        // one new row.
        ASSERT_EQ(t.rowCount(), 2) << "one heading row and the service";
        // The cell count is checked first so that a row with an extra or missing column fails here
        // rather than as shifted values.
        ASSERT_EQ(t.cellCount(2), k.cells.size());
        // Rows and columns of TRtfTable are numbered from 1.
        for (int c = 1; c <= k.cells.size(); ++c)
            EXPECT_EQ(t.cellText(2, c), k.cells.at(c - 1)) << "column " << c;
        const QString text = doc->plainText();
        // The plain text has no other '#', so any '#' left means a marker the filling did not
        // reach.
        EXPECT_FALSE(text.contains('#')) << "every marker of the template replaced: " << text.toStdString();
        // Values every kind must show: the total, the amount in words, the order number, the work
        // date, the client and the company.
        for (const QString &expected : {QString("2360.00 руб."), kWords, QString("A-001"), QString("05.03.2012 14:07:00"),
                                        QString("Иванов И.И."), QString("ООО «Колесо»")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    }
    // messages collects what the user would have been told; a filled document must produce none.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    // opened keeps one path per make call, in call order.
    EXPECT_EQ(opened, QStringList({docPath("zakaz"), docPath("zakaz-nar"), docPath("schet"), docPath("schet-fact"),
                                   docPath("act")}));
    // the marker values of the invoice example
    const QString schet = read(docPath("schet"))->plainText();
    // Invoice footer lines: 2000 net plus 360 VAT gives 2360, followed by the bank details,
    // signatories and tax numbers of the requisites.
    for (const char *s : {"Итого без НДС: 2000.00 руб.", "Сумма НДС: 360.00 руб.", "Всего к оплате: 2360.00 руб.",
                          "Всего наименований 1, на сумму 2360.00 руб.",
                          "В том числе НДС: Триста шестьдесят руб. 00 коп.", "БИК", "044525225",
                          "40702810900000012345", "30101810400000000225", "Петров П.П.", "Сидорова А.А.",
                          "ИНН/КПП 7701234567/770101001"})
        EXPECT_TRUE(schet.contains(QString::fromUtf8(s))) << s;
    // The act also carries the car and the customer's contacts.
    const QString act = read(docPath("act"))->plainText();
    for (const char *s : {"Лада Веста", "А123ВС77", "XTA21129012345678", "1.6 16V / белый", "+7 900 000-00-01",
                          "г. Москва, ул. Лесная, д. 1"})
        EXPECT_TRUE(act.contains(QString::fromUtf8(s))) << s;
}

TEST_F(DocFixture, ServicesAreNumberedAndCounted)
{
    // Per unit with VAT: 250 × 1.2 = 300, 350.5 × 1.2 = 420.60, and 1250 at 0 %.
    const int id = makeOrder("Иванов И.И.", {{"Снятие колеса", 250, 20, 4}, {"Балансировка", 350.5, 20, 4},
                                             {"Ремонт прокола", 1250, 0, 1}});
    make(id, "zakaz-nar");
    const auto doc = read(docPath("zakaz-nar"));
    // Table 3 of "zakaz-nar" is its services table, as in the case list above.
    TRtfTable t = doc->table(3);
    // One heading row plus one row per order line.
    ASSERT_EQ(t.rowCount(), 4);
    QStringList names;
    // Column 1 numbers the rows 1, 2, 3 in table order, whatever line each row holds.
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(t.cellText(r, 1), QString::number(r - 1));
        names << t.cellText(r, 2);
    }
    // Names are sorted before comparing, so only the set of lines is checked, not the order they
    // are written in.
    names.sort();
    EXPECT_EQ(names, QStringList({"Балансировка", "Ремонт прокола", "Снятие колеса"}));
    // 4 × 300 + 4 × 420.60 + 1250 = 4132.40
    const QString text = doc->plainText();
    EXPECT_TRUE(text.contains("Всего наименований 3, на сумму 4132.40 руб.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Четыре тысячи сто тридцать два руб. 40 коп.")) << text.toStdString();
    // VAT is 4 × 50 + 4 × 70.10 + 0 = 480.40.
    EXPECT_TRUE(text.contains("В том числе НДС: 480.40 руб.")) << text.toStdString();
}

// Replaces the delivered zakaz template with a minimal one: two one-cell tables come first so that
// the five-column services table is table 3, and the last paragraph holds marker spellings to
// trace.
TEST_F(DocFixture, MarkersIgnoreCaseAndNomerZNeedsNoClosingSign)
{
    // prog() is the program folder that make reads templates from.
    QFile f(prog() + "templates/zakaz.dot");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "#nomerZ#" is the bare marker "#nomerZ" followed by a literal '#'; "{\b #nomer}Z" forms the
    // same marker across a formatting group.
    f.write("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}"
            "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\pard\\par"
            "\\trowd\\cellx2000\\pard\\intbl b\\cell\\row\\pard\\par"
            "\\trowd\\cellx500\\cellx2000\\cellx3000\\cellx4000\\cellx5000\\pard\\intbl N\\cell S\\cell C\\cell P\\cell T\\cell\\row"
            "\\pard Z:#nomerZ#|#NOMERZ-x|#ItOg#|#zakazDATA#|#Data#|{\\b #nomer}Z|#ClientNAME#\\par}");
    f.close();
    const int started = makeOrder("Петров", {{kService, 1000, 18, 2}});
    make(started, "zakaz");
    // plainText ends with a line break, so section -1 is empty and -2 is the marker paragraph;
    // "#nomerZ#" leaves "A-001#", "#NOMERZ-x" gives "A-001-x", and both date markers take the
    // start time.
    EXPECT_EQ(read(docPath("zakaz"))->plainText().section('\n', -2, -2),
              "Z:A-001#|A-001-x|2360.00 руб.|05.03.2012 14:07:00|05.03.2012 14:07:00|A-001|Петров");
    // work not started: the dates are empty
    const int waiting = makeOrder("Сидоров", {{kService, 1000, 18, 2}}, QVariant(QMetaType(QMetaType::QDateTime)));
    make(waiting, "zakaz");
    // The second order made gets the number A-002, hence its own file name.
    EXPECT_EQ(read(docPath("zakaz", "A-002"))->plainText().section('\n', -2, -2),
              "Z:A-002#|A-002-x|2360.00 руб.|||A-002|Сидоров");
}

TEST_F(DocFixture, PrintingAgainOverwritesAndOrdersDoNotMix)
{
    // Order a gets A-001 and order b A-002, in order of creation.
    const int a = makeOrder("Иванов И.И.", {{"Услуга А", 100, 20, 1}});
    const int b = makeOrder("Кузнецов К.К.", {{"Услуга Б", 200, 20, 2}, {"Услуга В", 300, 20, 1}});
    make(a, "schet");
    make(b, "schet");
    // the first order changed and printed again
    const int line = scalar("SELECT ID FROM ORDSERV WHERE ID_ORD = ?", {a}).toInt();
    // The line's row as spOrdServOpen lists it, with CNT set to 5, is stored back the way the card
    // saves an edit.
    call("spOrdServEdit", dataArray("SELECT * FROM spOrdServOpen(?)", {a}, line, {{"CNT", 5}}));
    make(a, "schet");

    // Printing again writes to the same file name, so the folder still holds one file per order.
    EXPECT_EQ(QDir(prog() + "doc").entryList(QDir::Files), QStringList({"schetA-001.rtf", "schetA-002.rtf"}));
    const auto docA = read(docPath("schet", "A-001"));
    const auto docB = read(docPath("schet", "A-002"));
    // The overwritten file holds the new data (5 × 100 × 1.2 = 600.00) and nothing from order b.
    EXPECT_EQ(docA->table(2).rowCount(), 2);
    EXPECT_EQ(docA->table(2).cellText(2, 3), "5");
    EXPECT_EQ(docB->table(2).rowCount(), 3);
    const QString textA = docA->plainText(), textB = docB->plainText();
    EXPECT_TRUE(textA.contains("Иванов И.И.") && textA.contains("Услуга А") && textA.contains("600.00 руб."));
    for (const char *other : {"Кузнецов К.К.", "Услуга Б", "Услуга В", "A-002"})
        EXPECT_FALSE(textA.contains(QString::fromUtf8(other))) << other;
    EXPECT_TRUE(textB.contains("Кузнецов К.К.") && textB.contains("Услуга Б") && textB.contains("Услуга В"));
    for (const char *other : {"Иванов И.И.", "Услуга А", "A-001"})
        EXPECT_FALSE(textB.contains(QString::fromUtf8(other))) << other;
    // Three make calls, three opened documents, including the reprint.
    EXPECT_EQ(opened.size(), 3);
    EXPECT_TRUE(messages.isEmpty());
}

// Texts that mean something in RTF or in a file name stay plain text and a name.
TEST_F(DocFixture, HostileTextsStayTextAndTheFileStaysInItsFolder)
{
    // Client name mixing RTF control words, an escaped byte, a stray brace, a marker and "^p"; it
    // must come out as the same plain text.
    const QString name = QStringLiteral("ООО \"Рога\" {\\b1} \\par \\'e0 } #itog# ^p");
    const int id = makeOrder(name, {{"Услуга \"{x}\" \\", 10, 20, 1}});
    // An order number trying to climb out of the doc folder; the expected file name below shows it
    // flattened.
    saveOrder(id, {{"ORDER_NUM", "../../x"}});
    // Snapshot of the whole data folder, so any file written outside the doc folder shows up as a
    // difference.
    const QStringList before = files(FDb->folder());
    make(id, "act");
    const QString out = prog() + "doc/act____x.rtf";
    EXPECT_EQ(opened, QStringList({out}));
    QStringList after = files(FDb->folder());
    // Only the doc folder, the act file and the database files may change; everything else must
    // match the snapshot.
    after.removeIf([](const QString &f) {
        return f.startsWith("prog/doc:") || f.startsWith("prog/doc/act____x.rtf:") || f.startsWith("db/");
    });
    QStringList expected = before;
    expected.removeIf([](const QString &f) { return f.startsWith("db/"); });
    EXPECT_EQ(after, expected);
    const auto doc = read(out);
    const QString text = doc->plainText();
    EXPECT_TRUE(text.contains(name)) << text.toStdString();
    // The service name with quotes, braces and a backslash lands in the cell as plain text.
    EXPECT_EQ(doc->table(3).cellText(2, 2), "Услуга \"{x}\" \\");
    // The template's four tables stay four: no brace in a value opened a new group or table.
    EXPECT_EQ(doc->tableCount(), 4);
}

// The customers window and an order card have their lists open (another order's
// lines, a customer chosen): printing reads with lists of its own, so theirs keep
// their rows, their current rows and what they were read for.
TEST_F(DocFixture, PrintingLeavesTheListsOtherWindowsShowAsTheyWere)
{
    const int a = makeOrder("Иванов И.И.", {{"Услуга А", 100, 20, 1}});
    const int b = makeOrder("Кузнецов К.К.", {{"Услуга Б", 200, 20, 2}, {"Услуга В", 300, 20, 1}});
    // A list as another window shows it: dataset name, its parameter and value (if any), and the
    // current row to set.
    struct Shown {
        const char *list;
        const char *param;
        QVariant value;
        int current;
    } shown[] = {
        {"spCustOpen", nullptr, {}, 1},
        {"spOrdServOpen", "ID_ORD", b, 1},
        {"spCustOpen2", "ID_CUST", 1, 0},
        {"spRequisitsOpen", nullptr, {}, 0},
    };
    // What must survive printing: all rows, the current row and the parameter value.
    struct State {
        QVector<QVariantList> rows;
        int current;
        QVariant param;
    };
    // Copies every row by value, so a later refresh of the same dataset cannot change the saved
    // state.
    auto stateOf = [](TListDataset *ds, const char *param) {
        State s{{}, ds->currentRow(), param ? ds->param(QString::fromLatin1(param)) : QVariant()};
        for (int r = 0; r < ds->rowCount(); ++r)
            s.rows << ds->row(r);
        return s;
    };
    QVector<State> before;
    for (const Shown &s : shown) {
        TListDataset *ds = dm().dataset(QString::fromLatin1(s.list));
        ASSERT_NE(ds, nullptr) << s.list;
        // Parameters are set before refresh so the rows are read for them, e.g. the lines of order
        // b.
        if (s.param)
            ds->setParam(QString::fromLatin1(s.param), s.value);
        ds->refresh();
        // The current row must exist before it is set, otherwise the snapshot would hold a row
        // index the list lacks.
        ASSERT_GT(ds->rowCount(), s.current) << s.list;
        ds->setCurrentRow(s.current);
        before << stateOf(ds, s.param);
    }
    int resets = 0;
    for (const Shown &s : shown)
        QObject::connect(dm().dataset(QString::fromLatin1(s.list)), &TListDataset::reset, [&] { ++resets; });
    // Order a is printed while the lists still show order b and a chosen customer.
    for (const char *kind : {"schet", "zakaz"})
        make(a, QString::fromLatin1(kind));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(read(docPath("schet"))->plainText().contains("Иванов И.И."));
    EXPECT_EQ(resets, 0);
    // Each list is compared with its snapshot in the same order as shown[].
    for (int i = 0; i < int(std::size(shown)); ++i) {
        const State now = stateOf(dm().dataset(QString::fromLatin1(shown[i].list)), shown[i].param);
        EXPECT_EQ(now.rows, before[i].rows) << shown[i].list;
        EXPECT_EQ(now.current, before[i].current) << shown[i].list;
        EXPECT_EQ(now.param, before[i].param) << shown[i].list;
    }
}

// Every added row is one row's worth of bytes: a long order's documents stay small
// enough to open at once.
TEST_F(DocFixture, AThousandLineOrderMakesDocumentsUnderTwoMegabytes)
{
    QList<Line> lines;
    // Prices 101 to 1100 and counts cycling 2, 3, 1 through i % 3.
    for (int i = 1; i <= 1000; ++i)
        lines << Line{QStringLiteral("Услуга шиномонтажа № %1 (комплект колёс)").arg(i), 100.0 + i, 20, 1 + i % 3};
    const int id = makeOrder(QStringLiteral("Иванов И.И."), lines);
    // docKinds lists every kind with the number of its services table.
    for (const TDocKind &k : docKinds()) {
        SCOPED_TRACE(k.kind.toStdString());
        make(id, k.kind);
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        const QString path = docPath(k.kind);
        // Each document must stay under 2 MiB with 1000 added rows.
        EXPECT_LT(QFileInfo(path).size(), 2 * 1024 * 1024);
        std::printf("%s: %lld bytes\n", qPrintable(k.kind), (long long)QFileInfo(path).size());
        // kept for a look in an office program, when asked for
        if (const QString keep = qEnvironmentVariable("VELMORA_KEEP_DOCUMENTS"); !keep.isEmpty())
            QFile::copy(path, QDir(keep).filePath(QFileInfo(path).fileName()));
        auto doc = read(path);
        TRtfTable t = doc->table(k.table);
        // The last row holds the last line, so rows are appended in line order and none is
        // dropped.
        EXPECT_EQ(t.cellText(t.rowCount(), 2), QStringLiteral("Услуга шиномонтажа № 1000 (комплект колёс)"));
    }
}
