/*
 * Tests how TFrameSetup declarations become grid frames through TGridFrame::make. A faulty
 * declaration throws EFrameSetupError while the window is built; the message names the form, the
 * frame and the missing dataset, procedure, card or parameter, and no frame is left on the form. A
 * sound declaration sets the frame's dataset, procedure set name, group title, captions,
 * switched-off and replaced actions, and card. A detail frame re-reads whenever its master's
 * current row changes.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uDictForm.h"

#include "db/uDataDM.h"

#include <QLayout>

namespace {

// A list window whose frames are declared in the test.
struct Window {
    Window() { form.setObjectName(QStringLiteral("ProbeFM")); }
    // make may throw, in which case the frame never reaches the layout.
    TGridFrame *add(const QString &name, const TFrameSetup &s)
    {
        TGridFrame *f = TGridFrame::make(form.pnlMain, name, s);
        form.pnlMain->layout()->addWidget(f);
        return f;
    }
    TfmBase form;
};

// A sound declaration that several cases start from and then spoil in one place.
TFrameSetup rolesSetup()
{
    return TFrameSetup()
        .list(QStringLiteral("spRolesOpen"), QStringLiteral("spRoles"))
        .group(QStringLiteral("Роли"))
        .captions(QStringLiteral("Новая роль"), QStringLiteral("Изменить роль"), QStringLiteral("Удалить?"))
        .withCard(TFrameSetup::generatedCard());
}

} // namespace

TEST_F(UiTest, AWrongDeclarationStopsTheWindowNamingWhatIsMissing)
{
    // An empty step, used to replace or extend Add.
    const auto nothing = [] {};
    struct Case {
        const char *name;
        std::function<TFrameSetup()> setup;
        QStringList fragments;   // the message names these; empty: the declaration is sound
    };
    // A replaced Add never calls the frame's own procedures, so a missing Empty is fine. An
    // extended Add still runs the frame's Add, so Empty must exist. needs() adds a procedure the
    // window calls itself to the check.
    const Case cases[] = {
        {"misspelt dataset", [] { return rolesSetup().list(QStringLiteral("spRolsOpen"), QStringLiteral("spRoles")); },
         {"ProbeFM", "frmProbe", "нет набора данных «spRolsOpen»"}},
        // A real set without Empty and Del: adding would fail on first use.
        {"set without Empty and Del",
         [] { return TFrameSetup().list(QStringLiteral("spPaytypeOpen"), QStringLiteral("spPaytype"))
                  .withCard(TFrameSetup::generatedCard()); },
         {"ProbeFM", "frmProbe", "«spPaytypeEmpty»", "«spPaytypeDel»"}},
        {"set without Empty", [] { return TFrameSetup().list(QStringLiteral("spSalTypeOpen"), QStringLiteral("spSalType"))
                                       .withCard(TFrameSetup::generatedCard()); },
         {"frmProbe", "нет процедуры «spSalTypeEmpty»"}},
        // Switched off, the frame never calls them; only Edit is left, and it exists.
        {"add and delete switched off",
         [] { return TFrameSetup().list(QStringLiteral("spPaytypeOpen"), QStringLiteral("spPaytype"))
                  .withCard(TFrameSetup::generatedCard()).switchOff(TFrameAction::Add).switchOff(TFrameAction::Del); },
         {}},
        // Replaced by the window's own step: the frame's step and its procedures are not used.
        {"add replaced", [nothing] { return TFrameSetup().list(QStringLiteral("spSalTypeOpen"), QStringLiteral("spSalType"))
                                         .withCard(TFrameSetup::generatedCard()).replace(TFrameAction::Add, nothing); },
         {}},
        // Extended: the window's step runs the frame's Add, which needs Empty.
        {"add extended", [nothing] { return TFrameSetup().list(QStringLiteral("spSalTypeOpen"), QStringLiteral("spSalType"))
                                          .withCard(TFrameSetup::generatedCard()).extend(TFrameAction::Add, nothing); },
         {"«spSalTypeEmpty»"}},
        {"procedures the window calls itself", [] { return rolesSetup().needs(QStringLiteral("Dismiss")); },
         {"«spRolesDismiss»"}},
        {"misspelt card procedure",
         [] { return rolesSetup().withCard(TFrameSetup::generatedCard(), QStringLiteral("spRoleEdit")); },
         {"«spRoleEdit»"}},
        {"no card for add and edit", [] { return rolesSetup().withCard(nullptr); }, {"frmProbe", "карточка"}},
        {"no procedure set", [] { return rolesSetup().list(QStringLiteral("spRolesOpen")); }, {"набор процедур"}},
        {"a list only read", [] {
             return TFrameSetup().list(QStringLiteral("spRolesOpen")).switchOff(TFrameAction::Add)
                 .switchOff(TFrameAction::Edit).switchOff(TFrameAction::Del); },
         {}},
        {"misspelt master", [] { return TFrameSetup().list(QStringLiteral("spAutoOwnerOpen"))
                                     .switchOff(TFrameAction::Add).switchOff(TFrameAction::Edit).switchOff(TFrameAction::Del)
                                     .follows(QStringLiteral("spAutOpen"), QStringLiteral("ID"), QStringLiteral("ID_AUTO")); },
         {"frmProbe", "«spAutOpen»"}},
        {"detail without that parameter",
         [] { return TFrameSetup().list(QStringLiteral("spAutoOwnerOpen"))
                  .switchOff(TFrameAction::Add).switchOff(TFrameAction::Edit).switchOff(TFrameAction::Del)
                  .follows(QStringLiteral("spAutoOpen"), QStringLiteral("ID"), QStringLiteral("ID_CAR")); },
         {"frmProbe", "«spAutoOwnerOpen»", "«ID_CAR»"}},
    };
    // Each case builds a fresh window, so a frame from one case cannot affect the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QString error;
        try {
            w.add(QStringLiteral("frmProbe"), c.setup());
        } catch (const EFrameSetupError &e) {
            error = e.message();
        }
        // A message must appear exactly when the case lists fragments, and it must contain every
        // fragment.
        EXPECT_EQ(error.isEmpty(), c.fragments.isEmpty()) << error.toStdString();
        for (const QString &f : c.fragments)
            EXPECT_TRUE(error.contains(f)) << error.toStdString() << " lacks " << f.toStdString();
        // Found while the window is made: nothing was shown, nothing read.
        EXPECT_TRUE(messages.empty());
        // After a failure the form has no frame at all; after success it has exactly one.
        EXPECT_TRUE(w.form.findChildren<TGridFrame *>().size() == (error.isEmpty() ? 1 : 0));
    }
}

TEST_F(UiTest, TheDeclarationReachesTheFrame)
{
    Window w;
    int ownAdds = 0;
    QString sender = QStringLiteral("unset");
    // Del is switched off, while Add and DblClick run the window's own steps.
    TGridFrame *f = w.add(QStringLiteral("frmRoles"),
                          rolesSetup()
                              .switchOff(TFrameAction::Del)
                              .replace(TFrameAction::Add, [&] { ++ownAdds; })
                              .replace(TFrameAction::DblClick, [&] { sender = QStringLiteral("chosen"); }));
    EXPECT_EQ(f->dataset(), dm().dataset(QStringLiteral("spRolesOpen")));
    EXPECT_EQ(f->ProcName, QStringLiteral("spRoles"));
    EXPECT_EQ(f->gbGrid->title(), QStringLiteral("Роли"));
    EXPECT_EQ(f->AddCaption, QStringLiteral("Новая роль"));
    EXPECT_EQ(f->EditCaption, QStringLiteral("Изменить роль"));
    EXPECT_EQ(f->DelCaption, QStringLiteral("Удалить?"));
    // A switched-off action is both disabled and hidden.
    EXPECT_FALSE(f->actDel->isEnabled());
    EXPECT_FALSE(f->actDel->isVisible());
    f->actAdd->trigger();
    EXPECT_EQ(ownAdds, 1);
    EXPECT_TRUE(messages.empty());

    // The card the declaration names, for the frame's grid and the set's Edit procedure.
    ASSERT_TRUE(f->CreateDictFM);
    f->CreateDictFM();
    auto *card = qobject_cast<TDictFM *>(f->DictFM);
    ASSERT_NE(card, nullptr);
    // With no card procedure named, the card uses the set's Edit procedure: spRoles gives
    // spRolesEdit.
    EXPECT_EQ(card->FProcName, QStringLiteral("spRolesEdit"));
    EXPECT_EQ(card->GridView, f->GridView);
    // The card is deleted and the pointer cleared, so the frame does not keep a pointer to a
    // deleted card.
    delete f->DictFM;
    f->DictFM = nullptr;

    // With Edit switched off a double click chooses through the window's step.
    Window picker;
    // With Edit switched off, a double click can only run the replaced DblClick step.
    TGridFrame *p = picker.add(QStringLiteral("frmRoles"),
                               TFrameSetup().list(QStringLiteral("spRolesOpen"))
                                   .switchOff(TFrameAction::Add).switchOff(TFrameAction::Edit).switchOff(TFrameAction::Del)
                                   .replace(TFrameAction::DblClick, [&] { sender = QStringLiteral("chosen"); }));
    p->Refresh();
    p->DblClick();
    EXPECT_EQ(sender, QStringLiteral("chosen"));
}

TEST_F(UiTest, DetailListFollowsTheMastersCursor)
{
    // Master: two tables of the schema; detail: the columns of the master's current table.
    dm().addDataset(QStringLiteral("spTablesOpen"),
                    QStringLiteral("select RDB$RELATION_ID as ID, trim(RDB$RELATION_NAME) as TABLE_NAME from RDB$RELATIONS "
                                   "where RDB$RELATION_NAME in ('ROLES', 'USERS') order by RDB$RELATION_NAME"));
    // The detail's :TABLE_NAME parameter is filled from the master's current row.
    dm().addDataset(QStringLiteral("spTableColsOpen"),
                    QStringLiteral("select RDB$FIELD_POSITION as ID, trim(RDB$FIELD_NAME) as COL_NAME from RDB$RELATION_FIELDS "
                                   "where trim(RDB$RELATION_NAME) = :TABLE_NAME order by RDB$FIELD_POSITION"));
    // The expected row counts come from a direct query of the same system table.
    auto columnsOf = [this](const char *table) {
        return scalar(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?"),
                      {QString::fromLatin1(table)})
            .toInt();
    };
    const int rolesCols = columnsOf("ROLES"), usersCols = columnsOf("USERS");
    // The counts must differ, otherwise following the cursor could not be told apart from not
    // following it.
    ASSERT_NE(rolesCols, usersCols);

    Window w;
    const TFrameSetup readOnly =
        TFrameSetup().switchOff(TFrameAction::Add).switchOff(TFrameAction::Edit).switchOff(TFrameAction::Del);
    // TFrameSetup(readOnly) copies the shared base, so the master and detail declarations do not
    // affect each other.
    TGridFrame *master = w.add(QStringLiteral("frmTables"), TFrameSetup(readOnly).list(QStringLiteral("spTablesOpen")));
    int detailRefreshes = 0;
    TGridFrame *detail = w.add(QStringLiteral("frmCols"), TFrameSetup(readOnly)
                                                              .list(QStringLiteral("spTableColsOpen"))
                                                              .follows(master, QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_NAME")));
    QObject::connect(detail, &TGridFrame::refreshed, [&] { ++detailRefreshes; });
    w.form.resize(800, 600);
    w.form.show();

    // Reading the master reads the detail for the master's first row, columns and all.
    master->Refresh();
    EXPECT_EQ(detail->dataset()->param(QStringLiteral("TABLE_NAME")), QVariant(QStringLiteral("ROLES")));
    EXPECT_EQ(detail->visibleRowCount(), rolesCols);
    EXPECT_GE(detail->columnOf(QStringLiteral("COL_NAME")), 0);
    EXPECT_EQ(detailRefreshes, 1);

    // The user moves to the next table: the detail follows.
    master->GridView->setCurrentIndex(master->GridView->viewIndexOfRow(1, 1));
    EXPECT_EQ(detail->dataset()->param(QStringLiteral("TABLE_NAME")), QVariant(QStringLiteral("USERS")));
    EXPECT_EQ(detail->visibleRowCount(), usersCols);

    // A master filtered down to nothing leaves the detail empty, not showing a stale table.
    master->setFilter(TFilterCriteria::condition(QStringLiteral("TABLE_NAME"), TFilterOp::Equal, QStringLiteral("NONE")));
    EXPECT_EQ(master->visibleRowCount(), 0);
    EXPECT_EQ(detail->visibleRowCount(), 0);
    master->clearFilter();
    master->GridView->setCurrentIndex(master->GridView->viewIndexOfRow(0, 1));
    EXPECT_EQ(detail->visibleRowCount(), rolesCols);

    // Closing the master leaves the detail as it is.
    const int before = detailRefreshes;
    // Closing the master's dataset must not refresh the detail, which keeps the rows it already
    // shows.
    master->dataset()->close();
    EXPECT_EQ(detailRefreshes, before);
    EXPECT_EQ(detail->visibleRowCount(), rolesCols);
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}
