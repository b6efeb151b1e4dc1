#pragma once
// Orders built through the stored procedures, the delivered templates in the
// program folder, and the messages and opened files of a print recorded.

#include "db/uDataDM.h"
#include "documents/uOrderDocuments.h"
#include "documents/uRtfDocument.h"
#include "tests/db/OrderFixture.h"
#include "ui/uMessages.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

class DocFixture : public OrderFixture {
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        QDir().mkpath(prog() + "templates");
        const QDir delivered(QStringLiteral(VELMORA_TEST_SCRIPTS "/../templates"));
        for (const QString &name : delivered.entryList({"*.dot"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(delivered.filePath(name), prog() + "templates/" + name));
        for (const TDocKind &k : docKinds())
            ASSERT_TRUE(QFile::exists(prog() + "templates/" + k.kind + ".dot")) << k.kind.toStdString();
        setUiMessageHook([this](const TUiMessage &m) {
            messages << m.text;
            return QMessageBox::Ok;
        });
        setDocumentOpener([this](const QString &path) { opened << path; });
        setRequisites();
    }
    void TearDown() override
    {
        setDocumentOpener({});
        setUiMessageHook(nullptr);
        OrderFixture::TearDown();
    }

    QString prog() const { return FDb->folder() + "prog/"; }
    QString docPath(const QString &kind, const QString &num = "A-001") const { return prog() + "doc/" + kind + num + ".rtf"; }

    void setRequisites()
    {
        db().select("SELECT * FROM spRequisitsOpen");
        db().execute("UPDATE CUST SET CUST_NAME = ?, INNKPP = ?, PAY_ACC = ?, FACT_ADDR = ?, PHONES = ?, FAX = ?, "
                     "BANK = ?, CORR_ACC = ?, BIK = ?, GEN_DIR = ?, GLAV_BUH = ? WHERE ID = 1",
                     {"ООО «Колесо»", "7701234567/770101001", "40702810900000012345", "г. Москва, ул. Шинная, д. 5",
                      "+7 495 123-45-67", "+7 495 123-45-68", "ПАО «Банк»", "30101810400000000225", "044525225",
                      "Петров П.П.", "Сидорова А.А."});
    }

    struct Line {
        QString name;
        double price, nds;
        int cnt;
    };
    // An order as the card stores it, with its car, customer and service lines.
    int makeOrder(const QString &customer, const QList<Line> &lines, const QVariant &activ = QDateTime(QDate(2012, 3, 5), QTime(14, 7)))
    {
        const int id = call("spOrdersEmpty").toInt();
        QVariantMap changes{{"DLG_GOSNUM", "А123ВС77"}, {"MOD_NAME", "Лада Веста"}, {"COL_NAME", "белый"},
                            {"VIN", "XTA21129012345678"}, {"DRIVE", "1.6 16V"}, {"COMMENT", "Клиент ждёт"},
                            {"ACTIV_DATE", activ}, {"MODE_LKP_MODE_F_NAME", 2}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 2}};
        if (!customer.isNull()) {
            changes.insert("DLG_CUST_NAME", customer);
            changes.insert("FACT_ADDR", "г. Москва, ул. Лесная, д. 1");
            changes.insert("PHONES", "+7 900 000-00-01");
        }
        saveOrder(id, changes);
        for (const Line &l : lines)
            addLine(id, addService(l.name, l.price, l.nds), l.cnt);
        return id;
    }
    // The journal with its cursor on the order, as the print action finds it.
    void pointJournalAt(int id)
    {
        TListDataset *ds = dm().dataset("spOrdersOpen");
        ds->close();
        ds->open();
        ds->locate("ID", id);   // an order that is not listed leaves the cursor where it was
    }
    void make(int id, const QString &kind)
    {
        pointJournalAt(id);
        TOrderDocuments generator;
        generator.MakеZakaz(id, kind);
    }
    // The document read back; fails the test when it is no readable RTF.
    std::unique_ptr<TRtfDocument> read(const QString &path)
    {
        auto doc = std::make_unique<TRtfDocument>();
        doc->open(path);
        return doc;
    }
    // Every file under the folder, with its size, for "nothing else touched".
    QStringList files(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            out << it.filePath().mid(folder.size()) + ":" + QString::number(it.fileInfo().size());
        }
        out.sort();
        return out;
    }

    QStringList messages;
    QStringList opened;
};
