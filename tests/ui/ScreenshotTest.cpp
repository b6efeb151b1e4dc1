// Pictures of a list window and a generated card for a person to look at; written
// only when VELMORA_SCREENSHOTS names a folder.
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uDictForm.h"

#include "db/uDataDM.h"

#include <QDir>
#include <QLayout>
#include <QPushButton>

TEST_F(UiTest, Screenshots)
{
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    // Without the variable the test is skipped, so ordinary runs write no pictures.
    if (out.isEmpty())
        GTEST_SKIP() << "VELMORA_SCREENSHOTS not set";
    // Creates the folder and any missing parents; the result is not checked.
    QDir().mkpath(out);
    db().execute(QStringLiteral("insert into SPAKS (SPAK_NAME) values ('Шиномонтаж')"));
    db().execute(QStringLiteral("insert into SPAKS (SPAK_NAME) values ('Ремонт дисков')"));
    // The smallest and largest IDs are the two service groups just inserted, assuming the table
    // held none before. The first three services go to one and the last two to the other, which
    // gives two groups for the grouped picture.
    const QVariant s1 = scalar(QStringLiteral("select min(ID) from SPAKS"));
    const QVariant s2 = scalar(QStringLiteral("select max(ID) from SPAKS"));
    struct Row { const char *name; double price; double nds; int dur; QVariant spak; };
    const Row rows[] = {
        {"Снятие и установка колеса", 250, 20, 15, s1},
        {"Балансировка колеса R13–R15", 350, 20, 20, s1},
        {"Шиномонтаж R17 (комплект)", 2400, 20, 60, s1},
        {"Ремонт бокового пореза", 1250.5, 20, 40, s2},
        {"Правка литого диска", 12500, 20, 90, s2},
    };
    // PAYOUT and PAYVALUE are fixed in the statement; only the listed fields vary per row.
    for (const Row &r : rows)
        db().execute(QStringLiteral("insert into SERV (SERV_NAME, PRICE, NDS, DURATION, SPAKS, PAYOUT, PAYVALUE) "
                                    "values (?, ?, ?, ?, ?, 1, 10)"),
                     {QString::fromUtf8(r.name), r.price, r.nds, r.dur, r.spak});

    TfmBase form;
    form.setObjectName(QStringLiteral("ServicesFM"));
    form.setWindowTitle(QStringLiteral("Услуги"));
    auto *frame = new TGridFrame(form.pnlMain);
    frame->setObjectName(QStringLiteral("frmServ"));
    frame->gbGrid->setTitle(QStringLiteral("Услуги"));
    form.pnlMain->layout()->addWidget(frame);
    frame->setDataset(dm().dataset(QStringLiteral("spServOpen")));
    frame->ProcName = QStringLiteral("spServ");
    form.resize(1000, 360);
    form.show();
    frame->Refresh();
    frame->addFooterSum(QStringLiteral("PRICE"));
    // Lets the layout and the paint finish before grab(), so the picture shows the filled grid and
    // the footer.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(out + QStringLiteral("/list.png")));

    // Groups by the lookup column built from the service's SPAKS key, so the group labels show
    // names, not IDs.
    frame->setGroupColumns({QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME")});
    frame->expandAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(out + QStringLiteral("/grouped.png")));
    frame->setGroupColumns({});

    frame->EditCaption = QStringLiteral("Редактировать услугу");
    // Replaces the card factory with a TDictFM for the edit procedure, parented to the grid.
    frame->CreateDictFM = [&] { frame->DictFM = new TDictFM(frame->GridView, QStringLiteral("spServEdit")); };
    dm().dataset(QStringLiteral("spServOpen"))->setCurrentRow(3);
    // Registered before the trigger, since the card opens from inside actEdit->trigger(). The
    // callback grabs the card, then clicks its AdvGlowButton2.
    onNextDialog([&](TCustomDictFM *card) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(card->grab().save(out + QStringLiteral("/card.png")));
        card->AdvGlowButton2->click();
    });
    frame->actEdit->trigger();

    // An employee: dates, two lookups and a computed money column on one card.
    db().execute(QStringLiteral("insert into POSITS (POS_NAME) values ('Шиномонтажник')"));
    // The employee's position is the newest POSITS row by ID, which is the one inserted just
    // above.
    db().execute(QStringLiteral("insert into EMPLS (EMPL_NAME, EMPL_FULL_NAME, ID_POSIT, BIRTH_DATE, START_DATE, PHONES) "
                                "values ('Петров', 'Петров Иван Сергеевич', (select max(ID) from POSITS), "
                                "'1985-04-12', '2023-09-01 08:30', '+7 912 345-67-89')"));
    TfmBase empls;
    empls.setObjectName(QStringLiteral("EmplsFM"));
    auto *ef = new TGridFrame(empls.pnlMain);
    ef->setObjectName(QStringLiteral("frmEmpls"));
    empls.pnlMain->layout()->addWidget(ef);
    ef->setDataset(dm().dataset(QStringLiteral("spEmplsOpen")));
    ef->ProcName = QStringLiteral("spEmpls");
    ef->EditCaption = QStringLiteral("Редактировать сотрудника");
    ef->CreateDictFM = [&] { ef->DictFM = new TDictFM(ef->GridView, QStringLiteral("spEmplsEdit")); };
    empls.resize(1000, 300);
    empls.show();
    ef->Refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(empls.grab().save(out + QStringLiteral("/empls.png")));
    // Same pattern as the service card: registered before the edit is triggered.
    onNextDialog([&](TCustomDictFM *card) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(card->grab().save(out + QStringLiteral("/empl_card.png")));
        card->AdvGlowButton2->click();
    });
    ef->actEdit->trigger();
}
