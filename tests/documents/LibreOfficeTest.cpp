// Every kind of document opened by another word processor: LibreOffice converts
// the five files to text and to PDF, which proves they open and hold their text.
#include "DocFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Converts the files in one run (each start of LibreOffice costs seconds); a profile
// of its own keeps parallel runs apart. Returns LibreOffice's output on failure.
QString convert(const QStringList &files, const QString &filter, const QString &outDir, const QString &profile)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        return "soffice not found (package libreoffice-writer-nogui)";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, QStringList{"--headless", "--norestore", "-env:UserInstallation=file://" + profile,
                                 "--convert-to", filter, "--outdir", outDir} + files);
    if (!p.waitForFinished(240000) || p.exitCode() != 0)
        return "soffice failed: " + QString::fromLocal8Bit(p.readAll());
    return {};
}

} // namespace

TEST_F(DocFixture, LibreOfficeOpensEveryKindAndReadsItsText)
{
    const QString customer = QStringLiteral("ООО \"Рога и копыта\" {\\b} \\par");
    const int id = makeOrder(customer, {{"Шиномонтаж R15", 1000, 18, 2}, {"Балансировка колеса", 350, 20, 4},
                                        {"Ремонт прокола (жгут)", 450, 20, 1}});
    QStringList rtf;
    for (const TDocKind &k : docKinds()) {
        make(id, k.kind);
        rtf << docPath(k.kind);
    }
    ASSERT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();

    QTemporaryDir work;
    const QString profile = work.filePath("profile");
    const QString out = work.filePath("out");
    ASSERT_EQ(convert(rtf, "txt:Text (encoded):UTF8", out, profile), QString());
    ASSERT_EQ(convert(rtf, "pdf", out, profile), QString());

    const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    for (const TDocKind &k : docKinds()) {
        SCOPED_TRACE(k.kind.toStdString());
        const QString base = out + "/" + k.kind + "A-001";
        QFile txt(base + ".txt");
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(txt.readAll());
        // 2 × 1180 + 4 × 420 + 540 = 4580
        for (const QString &expected :
             {customer, QString("Шиномонтаж R15"), QString("Балансировка колеса"), QString("Ремонт прокола (жгут)"),
              QString("4580.00 руб."), QString("Четыре тысячи пятьсот восемьдесят руб. 00 коп."), QString("A-001"),
              QString("05.03.2012 14:07:00"), QString("ООО «Колесо»")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains('#')) << text.toStdString();
        QFile pdf(base + ".pdf");
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
        EXPECT_GT(pdf.size(), 5000);
        if (!shots.isEmpty()) {
            QFile::remove(shots + "/" + k.kind + ".pdf");
            QFile::copy(base + ".pdf", shots + "/" + k.kind + ".pdf");
        }
    }
}

// A shop edits its templates in a word processor: the five templates as LibreOffice
// writes them back (its own RTF dialect) still give every row and marker.
TEST_F(DocFixture, TemplatesSavedByLibreOfficeStillWork)
{
    QTemporaryDir work;
    QStringList sources;
    for (const TDocKind &k : docKinds()) {
        const QString rtf = work.filePath(k.kind + ".rtf");
        ASSERT_TRUE(QFile::copy(prog() + "templates/" + k.kind + ".dot", rtf));
        sources << rtf;
    }
    const QString saved = work.filePath("saved");
    ASSERT_EQ(convert(sources, "rtf:Rich Text Format", saved, work.filePath("profile")), QString());
    for (const TDocKind &k : docKinds()) {
        QFile::remove(prog() + "templates/" + k.kind + ".dot");
        ASSERT_TRUE(QFile::copy(saved + "/" + k.kind + ".rtf", prog() + "templates/" + k.kind + ".dot"));
    }
    const int id = makeOrder("Иванов И.И.", {{"Шиномонтаж R15", 1000, 18, 2}, {"Балансировка", 350, 20, 4}});
    for (const TDocKind &k : docKinds()) {
        SCOPED_TRACE(k.kind.toStdString());
        make(id, k.kind);
        const auto doc = read(docPath(k.kind));
        TRtfTable t = doc->table(k.table);
        ASSERT_EQ(t.rowCount(), 3);
        QStringList rows;   // number, name and total of each service row, in the order written
        for (int r = 2; r <= 3; ++r)
            rows << t.cellText(r, 1) + "|" + t.cellText(r, 2) + "|" + t.cellText(r, t.cellCount(r));
        EXPECT_TRUE(rows == QStringList({"1|Шиномонтаж R15|2360.00 руб.", "2|Балансировка|1680.00 руб."}) ||
                    rows == QStringList({"1|Балансировка|1680.00 руб.", "2|Шиномонтаж R15|2360.00 руб."}))
            << rows.join(" / ").toStdString();
        const QString text = doc->plainText();
        EXPECT_FALSE(text.contains('#')) << text.toStdString();
        EXPECT_TRUE(text.contains("Четыре тысячи сорок руб. 00 коп.")) << text.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}
