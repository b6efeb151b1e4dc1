/*
 * Checks TOptionsFM, the dialog for the report and order numbering, and the about box. The fixture
 * reads stored values straight from CONFIG and makes empty orders to see which number the next
 * order gets. Tests fill the fields after loadValues and save with saveValues or through Execute.
 * saveValues checks every length before writing anything, writes the three values as one, and on
 * any failure leaves all three stored as before while the dialog keeps what was typed.
 */
#include "AppTest.h"

#include "app/uAboutFM.h"
#include "app/uOptionsFM.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class OptionsTest : public AppTest {
protected:
    // Every call makes a real order through spOrdersEmpty, takes its id from the procedure's first
    // output and reads the number the database gave it, so each call advances the postfix: "A-001"
    // first, after which the dialog shows "002".
    QString newOrderNumber()
    {
        dm().Query().execProc(QStringLiteral("spOrdersEmpty"));
        const int id = dm().Query().firstOutput().toInt();
        return scalar(QStringLiteral("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?"), {id}).toString();
    }
    // CONFIG is read directly, past the data module's cache, so the tests can tell what was
    // written from what GetConfigString returns.
    QString stored(const char *key)
    {
        return scalar(QStringLiteral("SELECT PVALUE FROM CONFIG WHERE PNAME = ?"), {QString::fromLatin1(key)}).toString();
    }
};

// The defaults are "1-", "A-" and "001"; the version comes from VERSION_INFO and its field is
// disabled.
TEST_F(OptionsTest, ShowsTheStoreAndTheVersionReadOnly)
{
    TOptionsFM fm;
    fm.loadValues();
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("OptionsFM"));
    EXPECT_EQ(fm.edReportNum->text(), QStringLiteral("1-"));
    EXPECT_EQ(fm.edOrderNum->text(), QStringLiteral("A-"));
    EXPECT_EQ(fm.edOrderPostfix->text(), QStringLiteral("001"));
    EXPECT_EQ(fm.edbVersion->text(), dm().GetConfigString(QStringLiteral("VERSION_INFO")));
    EXPECT_FALSE(fm.edbVersion->text().isEmpty());
    EXPECT_FALSE(fm.edbVersion->isEnabled());
}

TEST_F(OptionsTest, NextOrderTakesTheNewNumbering)
{
    EXPECT_EQ(newOrderNumber(), QStringLiteral("A-001"));
    // Opened after an order was made: the advanced postfix, not the cached one.
    onNextModal([](QDialog *d) {
        auto *fm = static_cast<TOptionsFM *>(d);
        EXPECT_EQ(fm->edOrderPostfix->text(), QStringLiteral("002"));
        fm->edReportNum->setText(QStringLiteral(" Отчёт-"));
        fm->edOrderNum->setText(QStringLiteral("Б-"));
        fm->edOrderPostfix->setText(QStringLiteral("041"));
        fm->edbVersion->setText(QStringLiteral("999"));
        fm->AdvGlowButton1->click();
    });
    const QString versionBefore = stored("VERSION_INFO");
    {
        TOptionsFM fm;
        // Execute runs inside a block, so the dialog is destroyed before the stored values are
        // checked.
        EXPECT_TRUE(fm.Execute());
    }
    EXPECT_EQ(stored("REPORTSNUM"), QStringLiteral(" Отчёт-"));   // as typed, untrimmed
    EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("Б-"));
    EXPECT_EQ(stored("ORDERSPOSTFIX"), QStringLiteral("041"));
    EXPECT_EQ(stored("VERSION_INFO"), versionBefore);           // never written here
    // The stored postfix is the number the next order gets: "041" gives "Б-041", and that order
    // moves it on to "042".
    EXPECT_EQ(newOrderNumber(), QStringLiteral("Б-041"));
    EXPECT_EQ(newOrderNumber(), QStringLiteral("Б-042"));
}

TEST_F(OptionsTest, CancelWritesNothing)
{
    onNextModal([](QDialog *d) {
        auto *fm = static_cast<TOptionsFM *>(d);
        fm->edOrderNum->setText(QStringLiteral("Z-"));
        fm->AdvGlowButton2->click();
    });
    TOptionsFM fm;
    EXPECT_FALSE(fm.Execute());
    EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("A-"));
}

TEST_F(OptionsTest, FailedWriteIsShownAndTheDialogKeepsTheInput)
{
    // The writing procedure gone: every write fails with the database's text.
    db().execute(QStringLiteral("DROP PROCEDURE spConfigEdit"));
    db().commit();
    TOptionsFM fm;
    fm.loadValues();
    fm.edOrderNum->setText(QStringLiteral("Б-"));
    EXPECT_FALSE(fm.saveValues());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("SPCONFIGEDIT"), Qt::CaseInsensitive))
        << messages[0].text.toStdString();
    EXPECT_EQ(fm.edOrderNum->text(), QStringLiteral("Б-"));
    EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("A-"));
}

// The three values are one setting: a refused third write takes the first two back,
// in the database and in the store's list.
TEST_F(OptionsTest, RefusedThirdWriteLeavesTheWholeNumberingAsItWas)
{
    // The trigger refuses only the postfix "666", with the exception's text, which must reach the
    // message.
    db().execute(QStringLiteral("CREATE EXCEPTION E_POSTFIX 'Номер уже выдан'"));
    db().execute(QStringLiteral("CREATE TRIGGER T_POSTFIX FOR CONFIG BEFORE INSERT OR UPDATE AS BEGIN "
                                "IF (NEW.PNAME = 'ORDERSPOSTFIX' AND NEW.PVALUE = '666') THEN EXCEPTION E_POSTFIX; END"));
    db().commit();
    TOptionsFM fm;
    fm.loadValues();
    fm.edReportNum->setText(QStringLiteral("R-"));
    fm.edOrderNum->setText(QStringLiteral("Б-"));
    fm.edOrderPostfix->setText(QStringLiteral("666"));
    EXPECT_FALSE(fm.saveValues());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Номер уже выдан"))) << messages[0].text.toStdString();
    EXPECT_EQ(stored("REPORTSNUM"), QStringLiteral("1-"));
    EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("A-"));
    EXPECT_EQ(stored("ORDERSPOSTFIX"), QStringLiteral("001"));
    // The cached value is checked too, so the refused save left no trace in the data module's
    // list.
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    EXPECT_EQ(fm.edOrderNum->text(), QStringLiteral("Б-"));

    fm.edOrderPostfix->setText(QStringLiteral("041"));
    EXPECT_TRUE(fm.saveValues());
    EXPECT_EQ(stored("REPORTSNUM"), QStringLiteral("R-"));
    EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("Б-"));
    EXPECT_EQ(stored("ORDERSPOSTFIX"), QStringLiteral("041"));
}

TEST_F(OptionsTest, OverlongValueIsRefusedBeforeAnythingIsWritten)
{
    const QString tooLong(TOptionsFM::MaxValueLength + 1, QLatin1Char('9'));
    const QString longest(TOptionsFM::MaxValueLength, QChar(0x0416));   // Cyrillic: characters, not bytes, count
    struct Case {
        // A pointer to member lets one loop put the too-long value into each field in turn while
        // the other two hold valid values.
        QLineEdit *TOptionsFM::*field;
        QString label;
    } cases[] = {
        {&TOptionsFM::edReportNum, QStringLiteral("Нумерация отчетов")},
        {&TOptionsFM::edOrderNum, QStringLiteral("Нумерация заказов")},
        {&TOptionsFM::edOrderPostfix, QStringLiteral("Последний номер заказа")},
    };
    for (const Case &c : cases) {
        messages.clear();
        TOptionsFM fm;
        fm.loadValues();
        fm.edReportNum->setText(QStringLiteral("R-"));
        fm.edOrderNum->setText(QStringLiteral("Б-"));
        fm.edOrderPostfix->setText(QStringLiteral("041"));
        (fm.*c.field)->setText(tooLong);
        EXPECT_FALSE(fm.saveValues()) << c.label.toStdString();
        ASSERT_EQ(messages.size(), 1u) << c.label.toStdString();
        EXPECT_TRUE(messages[0].text.contains(c.label)) << messages[0].text.toStdString();
        // The refused value stays in the field, so it can be corrected.
        EXPECT_EQ((fm.*c.field)->text(), tooLong);
        EXPECT_EQ(stored("REPORTSNUM"), QStringLiteral("1-")) << c.label.toStdString();
        EXPECT_EQ(stored("ORDERSNUM"), QStringLiteral("A-")) << c.label.toStdString();
        EXPECT_EQ(stored("ORDERSPOSTFIX"), QStringLiteral("001")) << c.label.toStdString();
    }
    // The longest value that fits is written as typed.
    messages.clear();
    TOptionsFM fm;
    fm.loadValues();
    fm.edReportNum->setText(longest);
    EXPECT_TRUE(fm.saveValues());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stored("REPORTSNUM"), longest);
}

TEST(AboutBox, FourPartVersionAndOnlyACloseButton)
{
    EXPECT_EQ(TAboutFM::versionText(), QStringLiteral("Версия ") + QStringLiteral(VELMORA_VERSION));
    EXPECT_EQ(TAboutFM::versionText(), QStringLiteral("Версия 1.0.0.0"));
    TAboutFM fm;
    fm.show();
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(fm.LabelVersion->text(), QStringLiteral("Версия 1.0.0.0"));
    EXPECT_FALSE(fm.AdvGlowButton1->isVisible());
    EXPECT_TRUE(fm.AdvGlowButton2->isVisible());
    EXPECT_EQ(fm.AdvGlowButton2->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(fm.cxLabel2->cursor().shape(), Qt::PointingHandCursor);
}
