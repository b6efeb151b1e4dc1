// A card's save against the row as stored now: another writer's change between the
// card's reading and its save stops the save only where the save would undo it.
#include "UiTest.h"
#include "ui/uDictForm.h"

#include "db/uDataDM.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture that adds a customer row through the stored procedure and reads single columns of CUST
// back, so each case starts from its own fresh row.
class StoredRowTest : public UiTest {
protected:
    int addCustomer()
    {
        // The procedure takes 19 parameters, so the list is padded with nulls; the first is left
        // null, and its first output is then taken as the new row's ID.
        QVariantList v{QVariant(), QStringLiteral("Петров"), QVariant(), QVariant(), QStringLiteral("Тверь"),
                       QStringLiteral("111")};
        while (v.size() < 19)
            v << QVariant();
        dm().Query().execProc(QStringLiteral("spCustEdit"), v);
        return dm().Query().firstOutput().toInt();
    }
    QVariant stored(const char *column, int id)
    {
        return scalar(QStringLiteral("select %1 from CUST where ID = ?").arg(QLatin1String(column)), {id});
    }
};

} // namespace

TEST_F(StoredRowTest, AnotherWritersChangeStopsTheSaveOnlyWhereItWouldBeUndone)
{
    const struct {
        const char *name;
        const char *otherSql;      // what the other writer does after the card has read the row
        const char *cardPhones;    // what the card types
        // Whether the card must raise the row-changed question; if it does, the Cancel answer
        // makes the save fail, so Execute returns !asked.
        bool asked;
        const char *phonesAfter;   // stored when the question is answered "Отмена"
    } cases[] = {
        {"untouched", nullptr, "222", false, "222"},
        {"other field changed", "update CUST set PHONES = '333' where ID = ?", nullptr, true, "333"},
        {"same value typed", "update CUST set PHONES = '222' where ID = ?", "222", false, "222"},
        {"other changed what the card changes", "update CUST set PHONES = '333' where ID = ?", "222", true, "333"},
        {"deleted", "delete from CUST where ID = ?", "222", true, nullptr},
    };
    // Each case adds its own customer, so a row deleted or changed by an earlier case cannot
    // affect a later one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int id = addCustomer();
        TListDataset *ds = dm().dataset(QStringLiteral("spCustOpen"));
        ds->refresh();
        ASSERT_TRUE(ds->locate(QStringLiteral("ID"), id));
        TDictFM card(ds, QStringLiteral("spCustEdit"));
        card.SetEditMode(true);
        // The step runs inside the card's modal loop, so the other writer commits after the card
        // has read the row but before the save button is clicked.
        onNextDialog([&](TCustomDictFM *f) {
            if (c.otherSql) {
                db().execute(QString::fromLatin1(c.otherSql), {id});
                db().commit();
            }
            retype(f->editorOf(QStringLiteral("COMMENT")), QStringLiteral("мой"));
            // With no phones typed ("other field changed"), the card still holds the old "111" and
            // would write it back over "333", so the question is expected; typing "222" over a
            // stored "222" undoes nothing and passes.
            if (c.cardPhones)
                retype(f->editorOf(QStringLiteral("PHONES")), QString::fromLatin1(c.cardPhones));
            f->AdvGlowButton1->click();
        });
        // The row-changed question gets Cancel, so a questioned save stores nothing from the card.
        answers = {QMessageBox::Cancel};
        const bool saved = card.Execute();
        EXPECT_EQ(saved, !c.asked);
        QStringList asked;
        for (const TUiMessage &m : messages)
            if (m.text.startsWith(TCustomDictFM::RowChangedText))
                asked << m.text;
        EXPECT_EQ(asked.size(), c.asked ? 1 : 0) << texts().join('\n').toStdString();
        if (!c.phonesAfter) {
            // After a delete, the cancelled save must not insert the customer again.
            EXPECT_EQ(scalar("select count(*) from CUST where ID = ?", {id}).toInt(), 0);   // not made again
            continue;
        }
        EXPECT_EQ(stored("PHONES", id).toString(), QString::fromLatin1(c.phonesAfter));
        // The card's "мой" reaches COMMENT only when the save went through; otherwise the column
        // stays unset and reads back empty.
        EXPECT_EQ(stored("COMMENT", id).toString(), c.asked ? QString() : QStringLiteral("мой"));
        if (c.asked) {
            // The question must show the other writer's value, "333", so the user sees what would
            // be overwritten.
            EXPECT_TRUE(asked.value(0).contains(QStringLiteral("333"))) << asked.value(0).toStdString();
        }
    }
}
