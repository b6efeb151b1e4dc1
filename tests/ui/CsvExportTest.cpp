/*
 * Tests exporting what a grid shows to a CSV file. The fixture puts a grid frame over a four-row
 * query and replaces the save dialog with a lambda that records the suggested name and returns
 * `chosen`. Each test sets `chosen` before triggering the export action. The file written is read
 * back by Python's csv module and, in two tests, by a headless LibreOffice conversion. The result
 * is compared with `expected`, which is the grid as arrange() leaves it.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uCsvExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
#include <QXmlStreamReader>

namespace {

// The rows hold text with quotes, semicolons and a line break, negative and large money values, a
// null timestamp and a null flag. Row 3 exists only so that arrange() has something to filter out.
const char *kSql =
    "select 1 as ID, cast('Шина \"Зима\"; R16' as varchar(60)) as NAME, cast('Склад' as varchar(20)) as PLACE, "
    "cast(1234.5 as double precision) as PRICE, cast('2026-03-05 14:07:00' as timestamp) as START_DATE, "
    "1 as PAID_BIT, 10 as CNT from RDB$DATABASE "
    "union all select 2, 'две' || ascii_char(10) || 'строки', 'Склад', -0.5, cast(null as timestamp), 0, 20 "
    "from RDB$DATABASE "
    "union all select 3, 'скрыта фильтром', 'Магазин', 3, cast('2026-01-01 00:00:00' as timestamp), 1, 30 "
    "from RDB$DATABASE "
    "union all select 4, 'Ёлка;;\"', 'Магазин', 1234567.891, cast('2026-12-31 23:59:00' as timestamp), null, 40 "
    "from RDB$DATABASE";

using Cells = QVector<QStringList>;

// Cells as Python's csv module reads a file.
Cells readWithPython(const QString &file, const QString &delimiter)
{
    // A one-line Python script prints the parsed rows as JSON. The file is opened with utf-8-sig
    // and newline='' so that a line break inside quotes stays inside its cell. If python3 cannot
    // run or gives no output within 30 s, the empty output parses to an empty array, and an empty
    // Cells comes back for the comparison to fail on.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,json,sys;print(json.dumps(list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',"
                            "newline=''),delimiter=sys.argv[2]))))"),
             file, delimiter});
    p.waitForFinished(30000);
    Cells cells;
    for (const QJsonValue &line : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList l;
        for (const QJsonValue &v : line.toArray())
            l << v.toString();
        cells << l;
    }
    return cells;
}

// Builds text for failure messages only: cells joined by " | ", rows by newlines.
std::string shown(const Cells &cells)
{
    QStringList lines;
    for (const QStringList &l : cells)
        lines << l.join(QStringLiteral(" | "));
    return lines.join('\n').toStdString();
}

} // namespace

// Each test gets a fresh form titled "Журнал з/п" with one grid frame read from kSql, plus a
// temporary directory that holds every file the test writes.
class CsvExportTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form.setObjectName(QStringLiteral("ProbeFM"));
        form.setWindowTitle(QStringLiteral("Журнал з/п"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmProbe"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(dm().addDataset(QStringLiteral("spCsvOpen"), QString::fromUtf8(kSql)));
        form.resize(900, 500);
        frame->Refresh();
        // Every export in the test goes through this chooser instead of a dialog. It returns
        // whatever `chosen` holds when the action fires, so an empty `chosen` acts as a cancelled
        // dialog.
        CsvExport::setFileChooser([this](QWidget *, const QString &suggested) {
            suggestedName = suggested;
            return chosen;
        });
    }
    void TearDown() override
    {
        // Resets the chooser so that a lambda capturing this fixture does not outlive it.
        CsvExport::setFileChooser(nullptr);
        UiTest::TearDown();
    }
    // What the user arranged: a column hidden, one moved, one renamed, a filter and an order.
    void arrange()
    {
        QHeaderView *h = frame->GridView->header();
        frame->GridView->setColumnHidden(frame->columnOf(QStringLiteral("CNT")), true);
        // Moving PRICE's section to NAME's visual slot places PRICE just before NAME, which is the
        // column order `expected` starts with.
        h->moveSection(h->visualIndex(frame->columnOf(QStringLiteral("PRICE"))),
                       h->visualIndex(frame->columnOf(QStringLiteral("NAME"))));
        frame->GridView->datasetModel()->setCaption(frame->columnOf(QStringLiteral("NAME")), QStringLiteral("Наименование"));
        TListDataset *ds = frame->dataset();
        // The predicate receives dataset row numbers and drops only the row with ID 3.
        frame->setFilter([ds](int row) { return ds->value(row, QStringLiteral("ID")).toInt() != 3; });
        // Descending ID gives the data rows of `expected` in the order 4, 2, 1.
        frame->GridView->sortByColumn(frame->columnOf(QStringLiteral("ID")), Qt::DescendingOrder);
    }

    TfmBase form;
    TGridFrame *frame = nullptr;
    QTemporaryDir dir;
    QString chosen, suggestedName;
    // Worked values: 1234567.891 is written as "1234567,89" and -0.5 as "-0,50" (comma and two
    // decimals). Timestamps become dd.MM.yyyy hh:mm, and the null timestamp becomes an empty cell.
    // The flag becomes Да/Нет, and the null flag of row 4 comes out as Нет.
    const Cells expected{
        {"PRICE", "Наименование", "PLACE", "START_DATE", "PAID_BIT"},
        {"1234567,89", "Ёлка;;\"", "Магазин", "31.12.2026 23:59", "Нет"},
        {"-0,50", "две\nстроки", "Склад", "", "Нет"},
        {"1234,50", "Шина \"Зима\"; R16", "Склад", "05.03.2026 14:07", "Да"},
    };
};

TEST_F(CsvExportTest, WhatTheGridShowsReadsBackTheSameInACsvReaderAndInLibreOffice)
{
    // The action has to be on the toolbar and on the grid itself, where the actions context-menu
    // policy shows it on right click.
    ASSERT_TRUE(frame->sToolBar1->actions().contains(frame->actExportCsv));
    ASSERT_TRUE(frame->GridView->actions().contains(frame->actExportCsv));
    EXPECT_EQ(frame->GridView->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(frame->actExportCsv->text(), QStringLiteral("Экспорт в CSV…"));
    arrange();
    // The name is given without ".csv", and the export is expected to append it (see the file name
    // built below).
    chosen = dir.filePath(QStringLiteral("зарплата"));   // no suffix typed
    frame->actExportCsv->trigger();
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    // The suggested name is derived from the window title, with the slash, which cannot appear in
    // a file name, becoming a dash.
    EXPECT_EQ(QFileInfo(suggestedName).fileName(), QStringLiteral("Журнал з-п.csv"));
    const QString file = chosen + QStringLiteral(".csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Checks the three leading marker bytes, which the utf-8-sig reader below skips.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Records end in CRLF, while the line break inside the quoted name stays a bare LF. The empty
    // date shows up as two adjacent semicolons.
    EXPECT_TRUE(bytes.contains(QStringLiteral("\r\n-0,50;\"две\nстроки\";Склад;;Нет\r\n").toUtf8())) << bytes.toStdString();
    // A name holding both the delimiter and quotes is wrapped in quotes, with each inner quote
    // doubled.
    EXPECT_TRUE(bytes.contains(QStringLiteral(";\"Шина \"\"Зима\"\"; R16\";").toUtf8()));

    const Cells read = readWithPython(file, QStringLiteral(";"));
    EXPECT_TRUE(read == expected) << shown(read);

    // LibreOffice as a Russian spreadsheet opens it: money comes back as numbers and
    // dates as dates, everything else as the same text.
    QTemporaryDir profile;
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    // LibreOffice gets a throwaway profile directory and writes its converted copy to dir/lo under
    // the same base name. The filter strings tell it how to read and write the CSV.
    lo.start(QStringLiteral("soffice"),
             {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + profile.path(),
              QStringLiteral("--infilter=CSV:59,34,76,1,,1049"),
              QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1049,true,false,false"),
              QStringLiteral("--outdir"), dir.filePath(QStringLiteral("lo")), file});
    // A first start with a new profile can be slow, hence three minutes.
    ASSERT_TRUE(lo.waitForFinished(180000));
    const Cells office = readWithPython(dir.filePath(QStringLiteral("lo/зарплата.csv")), QStringLiteral(";"));
    ASSERT_EQ(office.size(), expected.size()) << shown(office) << lo.readAllStandardError().toStdString();
    for (int r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(office[r].size(), expected[r].size()) << shown(office);
        for (int c = 0; c < expected[r].size(); ++c) {
            SCOPED_TRACE(expected[r][c].toStdString());
            const QString mine = expected[r][c], theirs = office[r][c];
            // Data cells in column 0 (money) come back as plain numbers and are compared as
            // doubles after swapping the comma for a point: "1234567,89" becomes 1234567.89.
            // Column 3 comes back in LibreOffice's own date format and is compared as a QDateTime.
            // The empty date and the header row fall through to the text comparison.
            if (r > 0 && c == 0)
                EXPECT_DOUBLE_EQ(theirs.toDouble(), QString(mine).replace(',', '.').toDouble()) << theirs.toStdString();
            else if (r > 0 && c == 3 && !mine.isEmpty())
                EXPECT_EQ(QDateTime::fromString(theirs, QStringLiteral("MM/dd/yyyy hh:mm:ss")),
                          QDateTime::fromString(mine, QStringLiteral("dd.MM.yyyy hh:mm")))
                    << theirs.toStdString();
            else
                EXPECT_EQ(theirs, mine);
        }
    }
}

// Grouping by PLACE adds group heading rows, which gridCells must skip. Rows may come out in group
// order rather than ID order, so the data rows are sorted on both sides before comparing, while
// the header row is checked in place.
TEST_F(CsvExportTest, GroupRowsAreLeftOutAndEveryShownRowIsThere)
{
    arrange();
    frame->setGroupColumns({QStringLiteral("PLACE")});
    frame->expandAll();
    Cells cells = CsvExport::gridCells(frame->GridView);
    ASSERT_EQ(cells.size(), expected.size()) << shown(cells);
    EXPECT_EQ(cells.first(), expected.first());
    Cells rows = cells.mid(1), want = expected.mid(1);
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(rows == want) << shown(rows);
}

TEST_F(CsvExportTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    // The folders do not exist, so opening the file fails and the export must report it.
    chosen = dir.filePath(QStringLiteral("нет/такой/папки.csv"));
    frame->actExportCsv->trigger();
    // Exactly one message is expected, and it must begin with the write-failure text.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().text.startsWith(QStringLiteral("Не удалось записать файл"))) << messages.front().text.toStdString();
    // No partial file may be left at the chosen path.
    EXPECT_FALSE(QFile::exists(chosen));
    chosen.clear();   // a cancelled dialog writes nothing and says nothing
    frame->actExportCsv->trigger();
    // The count stays at 1: the cancelled export added no message.
    EXPECT_EQ(messages.size(), 1u);
}

// Texts a spreadsheet would take for formulas are written so that it shows them as
// text; stored numbers stay numbers. LibreOffice's own file of what it opened says
// the type of every cell.
TEST_F(CsvExportTest, FormulaLikeTextsOpenAsTextAndNumbersStayNumbers)
{
    // This test uses its own form and dataset, independent of the fixture's grid.
    TfmBase own;
    auto *grid = new TGridFrame(own.pnlMain);
    own.pnlMain->layout()->addWidget(grid);
    // The names start with characters a spreadsheet reads as the start of a formula or number (=,
    // +, -, @, and a tab before =), plus one ordinary name. CNT holds the real numbers, including
    // negatives.
    grid->setDataset(dm().addDataset(
        QStringLiteral("spCsvFormulaOpen"),
        QStringLiteral("select 1 as ID, cast('=1+1' as varchar(60)) as NAME, -5 as CNT from RDB$DATABASE "
                       "union all select 2, '+7 900', 7 from RDB$DATABASE "
                       "union all select 3, '-5', -1 from RDB$DATABASE union all select 4, '@x', 0 from RDB$DATABASE "
                       "union all select 5, '=HYPERLINK(\"http://example.com\";\"Нажми\")', 3 from RDB$DATABASE "
                       "union all select 6, ascii_char(9) || '=1', 4 from RDB$DATABASE "
                       "union all select 7, 'Иванов', 5 from RDB$DATABASE")));
    grid->Refresh();
    // Sorting by ID ascending fixes the row order to match `want`.
    grid->GridView->sortByColumn(grid->columnOf(QStringLiteral("ID")), Qt::AscendingOrder);
    chosen = dir.filePath(QStringLiteral("formulas.csv"));
    grid->actExportCsv->trigger();
    ASSERT_TRUE(messages.empty()) << texts().join('\n').toStdString();

    QTemporaryDir profile;
    QProcess lo;
    // Conversion to a flat XML spreadsheet (.fods) lets the test read each cell's stored type
    // rather than just its text.
    lo.start(QStringLiteral("soffice"),
             {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + profile.path(),
              QStringLiteral("--infilter=CSV:59,34,76,1,,1049"), QStringLiteral("--convert-to"), QStringLiteral("fods"),
              QStringLiteral("--outdir"), dir.filePath(QStringLiteral("lo")), chosen});
    ASSERT_TRUE(lo.waitForFinished(180000));
    QFile back(dir.filePath(QStringLiteral("lo/formulas.fods")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << lo.readAllStandardError().toStdString();
    // Each data row's cells as "type:shown text".
    QVector<QStringList> rows;
    // A table-row starts a new list. A table-cell sets the current type, replaced by "formula"
    // when the cell carries a formula. Text is gathered only inside p elements, with tab and s
    // elements turned back into a tab and text:c spaces (at least one). When a cell closes, it is
    // added only if it had a type, so untyped empty cells are skipped.
    QXmlStreamReader xml(&back);
    QString type, text;
    bool inText = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("table-row"))
            rows << QStringList();
        else if (xml.isStartElement() && xml.name() == QLatin1String("table-cell")) {
            type = xml.attributes().value(QStringLiteral("office:value-type")).toString();
            text.clear();
            if (xml.attributes().hasAttribute(QStringLiteral("table:formula")))
                type = QStringLiteral("formula");
        } else if (xml.isStartElement() && xml.name() == QLatin1String("p"))
            inText = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("p"))
            inText = false;
        else if (xml.isCharacters() && inText)
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("tab"))
            text += QLatin1Char('\t');
        else if (xml.isStartElement() && xml.name() == QLatin1String("s"))
            text += QString(qMax(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), QLatin1Char(' '));
        else if (xml.isEndElement() && xml.name() == QLatin1String("table-cell") && !rows.isEmpty() && !type.isEmpty())
            rows.last() << type + QLatin1Char(':') + text;
    }
    // Formula-like texts are expected to open as strings shown with a leading apostrophe, "-5"
    // included. The CNT values open as floats.
    const QVector<QStringList> want{
        {"string:NAME", "string:CNT"},
        {"string:'=1+1", "float:-5"},
        {"string:'+7 900", "float:7"},
        {"string:'-5", "float:-1"},
        {"string:'@x", "float:0"},
        {"string:'=HYPERLINK(\"http://example.com\";\"Нажми\")", "float:3"},
        {"string:'\t=1", "float:4"},
        {"string:Иванов", "float:5"},
    };
    // Only the first want.size() rows are compared, so any rows LibreOffice writes after the data
    // do not matter.
    EXPECT_TRUE(rows.mid(0, want.size()) == want) << shown(rows);
}
