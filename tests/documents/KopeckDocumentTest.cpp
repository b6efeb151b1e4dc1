// Documents that add up: every money cell and total of the invoice comes from the
// same rounded amounts, the total is the sum of the printed lines and the words
// say the total; read back through LibreOffice as another program sees them.
// Also the date of an order whose start of work was never marked.
#include "DocFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString toText(const QString &rtf, const QString &outDir)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        return "soffice not found (package libreoffice-writer-nogui)";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, QStringList{"--headless", "--norestore", "-env:UserInstallation=file://" + outDir + "/profile",
                                 "--convert-to", "txt:Text (encoded):UTF8", "--outdir", outDir, rtf});
    if (!p.waitForFinished(240000) || p.exitCode() != 0)
        return "soffice failed: " + QString::fromLocal8Bit(p.readAll());
    QFile f(outDir + "/" + QFileInfo(rtf).completeBaseName() + ".txt");
    if (!f.open(QIODevice::ReadOnly))
        return "no text from " + rtf;
    return QString::fromUtf8(f.readAll());
}

// "1234567.89 руб." as kopecks.
qint64 kopecks(const QString &cell)
{
    TMoney m;
    EXPECT_TRUE(TMoney::parse(QString(cell).remove(" руб."), m)) << cell.toStdString();
    return m.kopecks();
}

} // namespace

TEST_F(DocFixture, TheInvoiceAddsUpToTheKopeckAndSaysItsTotal)
{
    const struct {
        const char *name;
        QList<Line> lines;
        const char *net, *vat, *total, *words;
    } cases[] = {
        {"one large amount", {{"Кузов", 200000.01, 0, 1}}, "200000.01", "0.00", "200000.01",
         "Двести тысяч руб. 01 коп."},
        {"three lines", {{"Шина 1", 1234567.89, 0, 1}, {"Шина 2", 1234567.89, 0, 1}, {"Шина 3", 1234567.89, 0, 1}},
         "3703703.67", "0.00", "3703703.67", "Три миллиона семьсот три тысячи семьсот три руб. 67 коп."},
        // 333,33 × 1,18 = 393,3294 -> 393,33 (VAT 60,00); 0,10 × 1,20 = 0,12 (VAT 0,02); three of each
        {"VAT", {{"Треть", 333.33, 18, 3}, {"Грош", 0.10, 20, 3}}, "1000.29", "180.06", "1180.35",
         "Одна тысяча сто восемьдесят руб. 35 коп."},
        {"0.1 + 0.2", {{"Гайка", 0.1, 0, 1}, {"Шайба", 0.2, 0, 1}}, "0.30", "0.00", "0.30", "Ноль руб. 30 коп."},
    };
    QTemporaryDir work;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = makeOrder("Иванов И.И.", c.lines);
        const QString num = scalar("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?", {id}).toString();
        make(id, "schet");
        const auto doc = read(docPath("schet", num));
        TRtfTable t = doc->table(2);
        ASSERT_EQ(t.rowCount(), c.lines.size() + 1);
        qint64 net = 0, vat = 0, total = 0;
        for (int r = 2; r <= t.rowCount(); ++r) {
            EXPECT_EQ(kopecks(t.cellText(r, 5)) + kopecks(t.cellText(r, 7)), kopecks(t.cellText(r, 8))) << r;
            net += kopecks(t.cellText(r, 5));
            vat += kopecks(t.cellText(r, 7));
            total += kopecks(t.cellText(r, 8));
        }
        EXPECT_EQ(TMoney::fromKopecks(net).toPlainText(), c.net);
        EXPECT_EQ(TMoney::fromKopecks(vat).toPlainText(), c.vat);
        EXPECT_EQ(TMoney::fromKopecks(total).toPlainText(), c.total);

        const QString text = toText(docPath("schet", num), work.path());
        for (const QString &expected :
             {QString("Итого без НДС: %1 руб.").arg(c.net), QString("Сумма НДС: %1 руб.").arg(c.vat),
              QString("Всего к оплате: %1 руб.").arg(c.total), QString::fromUtf8(c.words)})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // the journal shows the same sum the invoice asks for
        EXPECT_EQ(TMoney::fromVariant(rowOf("SELECT * FROM spOrdersOpen", {}, id).value("SUMM")).toPlainText(), c.total);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// An order closed without its start of work marked is dated by its own date.
TEST_F(DocFixture, AnOrderWithNoStartMarkIsDatedByItsDate)
{
    const int id = makeOrder("Иванов И.И.", {{"Шиномонтаж", 1000, 18, 1}}, QVariant());
    saveOrder(id, {{"PERF_DATE", QDateTime(QDate(2026, 4, 7), QTime(9, 30))},
                   {"CLOSE_DATE", QDateTime(QDate(2026, 4, 7), QTime(11, 0))}});
    for (const char *kind : {"zakaz", "schet", "act"}) {
        SCOPED_TRACE(kind);
        make(id, kind);
        const QString text = read(docPath(kind))->plainText();
        EXPECT_TRUE(text.contains("07.04.2026 09:30:00")) << text.toStdString();
        EXPECT_FALSE(QRegularExpression("A-001 от\\s*(\\n|$)").match(text).hasMatch()) << text.toStdString();
    }
}
