// The employees and services windows and the service card filled with data: every
// field's editor fits its box, money is right-aligned, and, when VELMORA_SCREENSHOTS
// names a folder, pictures for a person to look at.
#include "BooksUiTest.h"

#include "books/uEmplDialogFM.h"
#include "books/uEmplsFM.h"
#include "books/uServiceCardFM.h"
#include "books/uServicesFM.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

namespace {

// Adds two checks for the screenshot test: saving a picture of a window when the screenshot folder
// variable is set, and checking that a money column is right-aligned.
class BooksScreenshotTest : public BooksUiTest {
protected:
    void save(QWidget *w, const char *name)
    {
        const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        // Without the variable no pictures are taken and the test checks layout only.
        if (out.isEmpty())
            return;
        QDir().mkpath(out);
        // Pending events are handled so the grab shows the window after its last layout and paint.
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    static void expectMoneyRight(TGridFrame *f, const QString &field)
    {
        const int c = f->columnOf(field);
        ASSERT_GE(c, 0) << field.toStdString();
        // Only row 0 is inspected, so the grid needs at least one row; the alignment comes from
        // the model's TextAlignmentRole and must include AlignRight.
        const QVariant a = f->GridView->datasetModel()->index(0, c).data(Qt::TextAlignmentRole);
        EXPECT_TRUE(Qt::Alignment(a.toInt()) & Qt::AlignRight) << field.toStdString();
    }
};

} // namespace

TEST_F(BooksScreenshotTest, WindowsAndTheServiceCardShowTheirDataWhole)
{
    const int tyres = addPackage(QStringLiteral("Шиномонтаж"));
    const int discs = addPackage(QStringLiteral("Ремонт дисков"));
    const int petrov = addEmployee(QStringLiteral("Петров"));
    const int sidorov = addEmployee(QStringLiteral("Сидоров"));
    // A third employee, with state 2, so the picker below shows 3 rows.
    addEmployee(QStringLiteral("Кузнецова"), 2);
    const int s = addService(QStringLiteral("Балансировка колеса R13–R15"), tyres, 350, 20);
    addService(QStringLiteral("Шиномонтаж R17 (комплект)"), tyres, 2400, 20);
    addService(QStringLiteral("Правка литого диска"), discs, 12500.5, 20);
    // Service s gets two employees so the card's employee list holds 2 rows.
    assign(s, petrov);
    assign(s, sidorov);

    TEmplsFM empls;
    empls.resize(1100, 560);
    empls.show();
    QApplication::processEvents();
    expectMoneyRight(empls.frmEmpls, QStringLiteral("DEBT"));
    save(&empls, "EmplsFM");

    TServicesFM services;
    services.resize(1100, 560);
    services.show();
    QApplication::processEvents();
    expectMoneyRight(services.frmServ, QStringLiteral("PRICE"));
    save(&services, "ServicesFM");

    ASSERT_TRUE(services.frmServ->dataset()->locate(QStringLiteral("ID"), s));
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TServiceCardFM *>(c);
        ASSERT_NE(card, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(card->frmServEmpl->dataset()->rowCount(), 2);
        // Every editor shows whole inside its box, and the box inside the card.
        for (QGroupBox *gb : card->pnlMain->findChildren<QGroupBox *>()) {
            QWidget *ed = card->editorOf(gb->objectName());
            if (!ed || ed == gb)   // the pay-out radio group is its own editor
                continue;
            SCOPED_TRACE(gb->objectName().toStdString());
            // An editor shorter than its size hint would clip its text.
            EXPECT_GE(ed->height(), ed->sizeHint().height());
            EXPECT_TRUE(gb->rect().contains(ed->geometry()));
            // The group box is mapped to card coordinates so its whole rectangle can be tested
            // against the card's.
            EXPECT_TRUE(card->rect().contains(QRect(gb->mapTo(card, QPoint(0, 0)), gb->size())));
        }
        auto *price = qobject_cast<QLineEdit *>(card->editorOf(QStringLiteral("PRICE")));
        ASSERT_NE(price, nullptr);
        EXPECT_TRUE(price->alignment() & Qt::AlignRight);
        save(card, "ServiceCardFM");
        // Closes the card so that actEdit returns and the test can go on to the picker.
        card->AdvGlowButton2->click();
    });
    services.frmServ->actEdit->trigger();

    TEmplDialogFM picker;
    onNextModal([&](QDialog *) {
        EXPECT_EQ(picker.frmEmpl->visibleRowCount(), 3);
        EXPECT_GE(picker.EMPL_TCX->height(), picker.EMPL_TCX->sizeHint().height());
        save(&picker, "EmplDialogFM");
        picker.AdvGlowButton2->click();
    });
    // The picker is closed with its second button, so Execute returns false.
    EXPECT_FALSE(picker.Execute());
}
