/*
 * GUI tests for the edit cards that a list window's grid frame opens for adding and editing rows.
 * Each test builds a Book around a dataset from dm() and queues handlers with onNextDialog, each
 * acting on the next card that opens. It then triggers the frame's add or edit action and checks
 * the table through scalar, the list dataset and the fixture's recorded messages. Cards are driven
 * as a user would drive them: key events for typing, and OK, Cancel, Escape or the close box to
 * close. Queued `answers` reply to any message box. Generated TDictFM cards are compared with
 * designed TComplexFM cards, whose group boxes name the fields.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uCaptionFile.h"
#include "ui/uComplexFM.h"
#include "ui/uDictForm.h"

#include "db/uDataDM.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A list window with one frame whose cards are generated ones.
struct Book {
    // Builds the form, puts one TGridFrame into its pnlMain layout, binds the dataset and
    // procedure name, sets the add and edit captions, installs a card factory and refreshes last,
    // once the dataset and ProcName are in place. The factory builds a TDictFM for procName plus
    // "Edit", so "spRoles" gives "spRolesEdit". The factory captures this, so a Book must stay
    // where it was built for as long as its frame can open cards. Several tests replace
    // CreateDictFM with a designed-card factory after construction.
    Book(TListDataset *ds, const QString &procName)
    {
        form.setObjectName(QStringLiteral("BookFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmBook"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        frame->ProcName = procName;
        frame->AddCaption = QStringLiteral("Новая запись");
        frame->EditCaption = QStringLiteral("Редактировать запись");
        frame->CreateDictFM = [this, procName] { frame->DictFM = new TDictFM(frame->GridView, procName + QStringLiteral("Edit")); };
        frame->Refresh();
    }
    // Declared before frame, which is created as a child of form.pnlMain, so Qt's parent ownership
    // deletes the frame with the form; frame is a non-owning pointer.
    TfmBase form;
    TGridFrame *frame;
};

// Looks the editor up by field name and casts it; qobject_cast yields null when there is no editor
// or it is not a QLineEdit, and callers dereference the result unchecked.
QLineEdit *lineOf(TCustomDictFM *card, const char *field)
{
    return qobject_cast<QLineEdit *>(card->editorOf(QString::fromLatin1(field)));
}

// Focuses the editor and selects its whole text so the typed text replaces it rather than being
// appended. For empty text nothing is typed and the Delete key press clears the selection instead.
void replaceText(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    UiTest::typeText(e, text.isEmpty() ? QString() : text);
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(e, &del);
    }
}

// As a user renames a caption in the caption file.
void renameInCaptionFile(const QString &section, const QString &key, const QString &caption)
{
    // Writes straight to the frame's caption file and saves it; the ASSERT in a void helper ends
    // only this helper on failure, so the calling test carries on.
    TCaptionFile ini(TGridFrame::captionFile());
    ini.setValue(section, key, caption);
    ASSERT_TRUE(ini.save());
}

// The four ways a card can be closed; the tests expect the save question only for Escape and the
// close box, never for OK or Cancel.
enum class Close { OkButton, CancelButton, Escape, CloseBox };

// AdvGlowButton1 is the card's accept button and AdvGlowButton2 its cancel button, as the tab
// walks below confirm. Escape goes through a real key press, and the close box goes through
// close(), so the card's close handling runs as it would for a user.
void closeCard(TCustomDictFM *card, Close how)
{
    switch (how) {
    case Close::OkButton: card->AdvGlowButton1->click(); break;
    case Close::CancelButton: card->AdvGlowButton2->click(); break;
    case Close::Escape: UiTest::pressKey(card, Qt::Key_Escape); break;
    case Close::CloseBox: card->close(); break;
    }
}

} // namespace

// Each case opens an add card, optionally types a role name, closes the card one way and answers
// the save question if one comes. It then checks whether the new row survived in both the table
// and the list.
TEST_F(UiTest, AddKeepsOrDeletesTheNewRowByHowTheCardCloses)
{
    struct Case {
        const char *name;
        bool type;
        Close close;
        QMessageBox::StandardButton answer;   // to "Данные были изменены. Сохранить?"
        bool asked;
        bool kept;
    };
    // OK stores the typed row without asking. The close box and Escape ask, and Cancel on that
    // question discards the new row. Cancel on an untouched card asks nothing and also discards
    // the row.
    const Case cases[] = {
        {"typed, OK", true, Close::OkButton, QMessageBox::NoButton, false, true},
        {"typed, close box, save", true, Close::CloseBox, QMessageBox::Ok, true, true},
        {"typed, close box, don't save", true, Close::CloseBox, QMessageBox::Cancel, true, false},
        {"typed, Escape, don't save", true, Close::Escape, QMessageBox::Cancel, true, false},
        {"nothing typed, Cancel", false, Close::CancelButton, QMessageBox::NoButton, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Book per case, so no frame state such as NewID or DictFM carries over between
        // cases.
        TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
        Book b(ds, QStringLiteral("spRoles"));
        const int rowsBefore = ds->rowCount();
        const int dbBefore = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        messages.clear();
        // NoButton marks a case where no question is expected, so nothing is queued and an
        // unexpected prompt would have no answer.
        if (c.answer != QMessageBox::NoButton)
            answers = {c.answer};
        QString title;
        int cardRowId = -1;
        // Runs while the add is in progress; the list's current ID is recorded to prove the card
        // was opened on the new row, which must equal the frame's NewID.
        onNextDialog([&](TCustomDictFM *card) {
            title = card->windowTitle();
            cardRowId = ds->fieldValue(QStringLiteral("ID")).toInt();
            if (c.type)
                replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Шиномонтажник"));
            closeCard(card, c.close);
        });
        // The handler runs inside this call, so the card has been shown and closed by the time it
        // returns.
        b.frame->actAdd->trigger();
        EXPECT_EQ(title, QStringLiteral("Новая запись"));
        EXPECT_EQ(cardRowId, b.frame->NewID) << "the card edits the new row";
        EXPECT_EQ(texts().contains(QStringLiteral("Данные были изменены. Сохранить?")), c.asked);
        EXPECT_EQ(b.frame->DictFM, nullptr);
        const int dbAfter = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        // With c.kept the table grows by one, for example 2 rows before and 3 after. Otherwise the
        // new row must have been deleted again, leaving 2.
        EXPECT_EQ(dbAfter, dbBefore + (c.kept ? 1 : 0));
        EXPECT_EQ(ds->rowCount(), rowsBefore + (c.kept ? 1 : 0));
        if (c.kept) {
            EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = ?"), {b.frame->NewID}).toString(),
                      QStringLiteral("Шиномонтажник"));
        }
        // Leaves only IDs 1 and 2, the roles the other tests rely on, so the next case counts from
        // the same base.
        db().execute(QStringLiteral("delete from ROLES where ID > 2"));
    }
}

TEST_F(UiTest, EditAsksBeforeDroppingChanges)
{
    struct Case {
        const char *name;
        bool change;
        Close close;
        QMessageBox::StandardButton answer;
        bool asked;
        const char *stored;
    };
    // Every case starts from 'Оператор'. A saved change leaves 'Старший оператор', while a dropped
    // change or an unchanged Escape leaves the original name.
    const Case cases[] = {
        {"changed, Escape, save", true, Close::Escape, QMessageBox::Ok, true, "Старший оператор"},
        {"changed, Escape, don't save", true, Close::Escape, QMessageBox::Cancel, true, "Оператор"},
        {"unchanged, Escape", false, Close::Escape, QMessageBox::NoButton, false, "Оператор"},
        {"changed, OK", true, Close::OkButton, QMessageBox::NoButton, false, "Старший оператор"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets row 2 because the previous case may have saved the longer name.
        db().execute(QStringLiteral("update ROLES set ROLE_NAME = 'Оператор' where ID = 2"));
        TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
        Book b(ds, QStringLiteral("spRoles"));
        // Edit opens the card on the list's current row, so the row must be located first.
        ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
        messages.clear();
        if (c.answer != QMessageBox::NoButton)
            answers = {c.answer};
        onNextDialog([&](TCustomDictFM *card) {
            EXPECT_EQ(card->windowTitle(), QStringLiteral("Редактировать запись"));
            EXPECT_EQ(lineOf(card, "ROLE_NAME")->text(), QStringLiteral("Оператор"));
            if (c.change)
                replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Старший оператор"));
            closeCard(card, c.close);
        });
        b.frame->actEdit->trigger();
        EXPECT_EQ(texts().contains(QStringLiteral("Данные были изменены. Сохранить?")), c.asked);
        if (c.asked) {
            // The save question is the first message and carries the confirmation caption.
            EXPECT_EQ(messages.at(0).caption, QStringLiteral("Подтверждение"));
        }
        // The table, the list row and the dataset's modified flag must all agree after the card
        // closes, whether the change was saved or dropped.
        EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QString::fromUtf8(c.stored));
        ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
        EXPECT_EQ(ds->fieldValue(QStringLiteral("ROLE_NAME")).toString(), QString::fromUtf8(c.stored));
        EXPECT_FALSE(ds->modified());
    }
}

// A refused save must leave the card open with what the user typed, write nothing, show the
// refusal once, and accept a corrected second attempt.
TEST_F(UiTest, FailedSaveKeepsTheCardOpenWithTheInput)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Book b(ds, QStringLiteral("spRoles"));
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    const QString original = ds->fieldValue(QStringLiteral("ROLE_NAME")).toString();
    // Forty characters against the 32 the column holds, so the save is refused; the message below
    // reports both numbers.
    const QString tooLong(40, QChar(0x0416));   // the column holds 32 characters
    bool stillOpen = false;
    QString kept, error;
    // First showing: types an over-long name and a comment, then presses OK, which is refused.
    onNextDialog([&](TCustomDictFM *card) {
        replaceText(lineOf(card, "ROLE_NAME"), tooLong);
        replaceText(lineOf(card, "COMMENT"), QStringLiteral("пояснение"));
        closeCard(card, Close::OkButton);
    });
    // Second handler: the card is expected to come up again after the refusal, still holding the
    // input and ExecuteError.
    onNextDialog([&](TCustomDictFM *card) {
        stillOpen = card->isVisible();
        kept = lineOf(card, "ROLE_NAME")->text();
        error = card->ExecuteError;
        // Nothing of the refused row reached the database, not even the one-column update.
        EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), original);
        EXPECT_TRUE(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).isNull());
        // A valid name with the comment still in place; this OK is expected to store both fields.
        replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Приёмщик"));
        closeCard(card, Close::OkButton);
    });
    b.frame->actEdit->trigger();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, tooLong);
    EXPECT_EQ(error, QStringLiteral("Слишком длинный текст в поле «ROLE_NAME»: 40 знаков, допустимо не более 32."));
    // Only the refusal is recorded; OK never asks the save question.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, error) << "the refusal is shown";
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Приёмщик"));
    EXPECT_EQ(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).toString(), QStringLiteral("пояснение"));

    // Refused, then abandoned: the list row goes back to what the database holds.
    messages.clear();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    answers = {QMessageBox::Cancel};
    onNextDialog([&](TCustomDictFM *card) { replaceText(lineOf(card, "ROLE_NAME"), tooLong); closeCard(card, Close::OkButton); });
    onNextDialog([&](TCustomDictFM *card) { closeCard(card, Close::Escape); });
    b.frame->actEdit->trigger();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(ds->fieldValue(QStringLiteral("ROLE_NAME")).toString(), QStringLiteral("Приёмщик"));
    EXPECT_FALSE(ds->modified());
}

// An emoji is one character to the database, as to the user.
TEST_F(UiTest, TextLengthIsCountedInCharactersAsTheDatabaseCountsThem)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Book b(ds, QStringLiteral("spRoles"));
    QString full;
    // 32 emoji are 32 characters but 64 UTF-16 units; over adds one more, giving 33 characters and
    // 66 units.
    for (int i = 0; i < 32; ++i)
        full += QString::fromUcs4(U"\U0001F697");   // the column holds 32 characters
    const QString over = full + QString::fromUcs4(U"\U0001F697");
    // An emoji arrives as one key press, both halves of its UTF-16 pair together.
    auto replaceText = [](QLineEdit *e, const QString &text) {
        e->setFocus();
        e->selectAll();
        for (const char32_t cp : text.toUcs4()) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&cp, 1));
            QApplication::sendEvent(e, &press);
        }
    };

    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    QString error;
    // Cancel answers the save question that Escape raises after the refused OK.
    answers = {QMessageBox::Cancel};
    onNextDialog([&](TCustomDictFM *card) { replaceText(lineOf(card, "ROLE_NAME"), over); closeCard(card, Close::OkButton); });
    onNextDialog([&](TCustomDictFM *card) {
        error = card->ExecuteError;
        closeCard(card, Close::Escape);
    });
    b.frame->actEdit->trigger();
    // 33, not 66: the length is counted in characters.
    EXPECT_EQ(error, QStringLiteral("Слишком длинный текст в поле «ROLE_NAME»: 33 знаков, допустимо не более 32."));

    // Second part starts clean: no recorded messages and no queued answers, so any prompt would
    // show up as a message.
    messages.clear();
    answers.clear();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    onNextDialog([&](TCustomDictFM *card) { replaceText(lineOf(card, "ROLE_NAME"), full); closeCard(card, Close::OkButton); });
    b.frame->actEdit->trigger();
    // Exactly 32 emoji must save without any message; on failure the recorded texts are printed.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), full);
}

// Each case types a bad value into a service editor and expects a message naming the value and
// field, nothing written, and the card kept open. A valid value then saves.
TEST_F(UiTest, BadValuesInEditorsAreNamedAndNothingIsStored)
{
    // The row the cases edit; its ID is taken as the largest in SERV right after the insert.
    db().execute(QStringLiteral("insert into SERV (SERV_NAME, PRICE, DURATION) values ('Балансировка', 500, 30)"));
    const QVariant id = scalar(QStringLiteral("select max(ID) from SERV"));
    struct Case {
        const char *field;
        const char *bad;
        const char *message;
        const char *good;
        const char *column;
        double stored;
    };
    // Expected parses: "1 234,5" stores 1234.5 and "12.34" stores 12.34. "abc" and "12,345" are
    // refused as sums, the 41-digit value as too large, and "полчаса" as not a number for
    // DURATION.
    const Case cases[] = {
        {"PRICE", "abc", "Неверная сумма «abc» в поле «PRICE».", "1 234,5", "PRICE", 1234.5},
        {"PRICE", "12,345", "Неверная сумма «12,345» в поле «PRICE».", "12.34", "PRICE", 12.34},
        {"PRICE", "12345678901234567890123456789012345678901",
         "Слишком большая сумма «12345678901234567890123456789012345678901» в поле «PRICE».", "1000000",
         "PRICE", 1000000},
        {"DURATION", "полчаса", "Неверное число «полчаса» в поле «DURATION».", "45", "DURATION", 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bad);
        TListDataset *ds = dm().dataset(QStringLiteral("spServOpen"));
        Book b(ds, QStringLiteral("spServ"));
        ASSERT_TRUE(ds->locate(QStringLiteral("ID"), id));
        messages.clear();
        // The column's value before the attempt, to show the refused value never reached the
        // table.
        const QVariant before = scalar(QStringLiteral("select %1 from SERV where ID = ?").arg(QString::fromLatin1(c.column)), {id});
        onNextDialog([&](TCustomDictFM *card) {
            replaceText(lineOf(card, c.field), QString::fromUtf8(c.bad));
            closeCard(card, Close::OkButton);
        });
        onNextDialog([&](TCustomDictFM *card) {
            EXPECT_TRUE(card->isVisible());
            EXPECT_EQ(lineOf(card, c.field)->text(), QString::fromUtf8(c.bad));
            // Checked while the card is still open after the refusal, before the good value is
            // typed.
            EXPECT_EQ(scalar(QStringLiteral("select %1 from SERV where ID = ?").arg(QString::fromLatin1(c.column)), {id}), before);
            replaceText(lineOf(card, c.field), QString::fromUtf8(c.good));
            closeCard(card, Close::OkButton);
        });
        b.frame->actEdit->trigger();
        ASSERT_FALSE(messages.empty());
        // startsWith, so the message may carry more text after the named value and field.
        EXPECT_TRUE(messages[0].text.startsWith(QString::fromUtf8(c.message))) << messages[0].text.toStdString();
        // NEAR with 0.001 absorbs floating-point error in the stored amount.
        EXPECT_NEAR(scalar(QStringLiteral("select %1 from SERV where ID = ?").arg(QString::fromLatin1(c.column)), {id}).toDouble(),
                    c.stored, 0.001);
    }
}

// A lookup value chosen in the card and deleted by someone else before OK must be refused. The
// card must stay open and nothing may be stored.
TEST_F(UiTest, LookupValueGoneMeanwhileIsRefusedAndTheCardStays)
{
    db().execute(QStringLiteral("insert into SPAKS (SPAK_NAME) values ('Шины')"));
    const QVariant spak = scalar(QStringLiteral("select max(ID) from SPAKS"));
    db().execute(QStringLiteral("insert into SERV (SERV_NAME, PRICE) values ('Монтаж', 300)"));
    const QVariant serv = scalar(QStringLiteral("select max(ID) from SERV"));
    TListDataset *ds = dm().dataset(QStringLiteral("spServOpen"));
    Book b(ds, QStringLiteral("spServ"));
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), serv));
    bool open = false;
    onNextDialog([&](TCustomDictFM *card) {
        // The generated lookup editor is a combo box named after the lookup field.
        auto *combo = qobject_cast<QComboBox *>(card->editorOf(QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME")));
        ASSERT_NE(combo, nullptr);
        const int i = combo->findText(QStringLiteral("Шины"));
        ASSERT_GE(i, 0);
        combo->setCurrentIndex(i);
        // Deleted after the choice and before OK, so the save meets a foreign key violation.
        db().execute(QStringLiteral("delete from SPAKS where ID = ?"), {spak});   // someone else's doing
        closeCard(card, Close::OkButton);
    });
    // Ok dismisses the refusal message; Cancel declines the save question that the later Escape
    // raises.
    answers = {QMessageBox::Ok, QMessageBox::Cancel};
    onNextDialog([&](TCustomDictFM *card) {
        open = card->isVisible();
        closeCard(card, Close::Escape);
    });
    b.frame->actEdit->trigger();
    EXPECT_TRUE(open);
    ASSERT_GE(messages.size(), 2u);
    // In words; the engine's own text under "Подробнее".
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("удалено из справочника"))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].details.contains(QStringLiteral("FOREIGN KEY")) &&
                messages[0].details.contains(QStringLiteral("SERV")))
        << messages[0].details.toStdString();
    EXPECT_EQ(messages[1].text, QStringLiteral("Данные были изменены. Сохранить?"));
    // Neither the table nor the list row took the deleted value.
    EXPECT_TRUE(scalar(QStringLiteral("select SPAKS from SERV where ID = ?"), {serv}).isNull());
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), serv));
    EXPECT_TRUE(ds->fieldValue(QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME")).isNull());
}

// The card's DataArray must follow the dataset's column order, not the order of columns on screen.
TEST_F(UiTest, DataArrayKeepsResultColumnOrderWhateverTheScreenOrder)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Book b(ds, QStringLiteral("spRoles"));
    QHeaderView *hv = b.frame->GridView->header();
    const int comment = b.frame->columnOf(QStringLiteral("COMMENT"));
    // Moving a section changes only its visual index; the logical index, here comment, is
    // unchanged, which the next assert confirms.
    hv->moveSection(hv->visualIndex(comment), 0);   // the user drags COMMENT to the front
    ASSERT_EQ(hv->logicalIndex(0), comment);
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    QVariantList array;
    onNextDialog([&](TCustomDictFM *card) {
        replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Мойщик"));
        replaceText(lineOf(card, "COMMENT"), QStringLiteral("мойка"));
        // Builds the array explicitly so it can be read before OK saves.
        card->CreateDataArray();
        array = card->DataArray;
        closeCard(card, Close::OkButton);
    });
    b.frame->actEdit->trigger();
    // ID, ROLE_NAME, COMMENT: the dataset order, even though COMMENT is shown first.
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toInt(), 2);
    EXPECT_EQ(array[1].toString(), QStringLiteral("Мойщик"));
    EXPECT_EQ(array[2].toString(), QStringLiteral("мойка"));
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Мойщик"));
    EXPECT_EQ(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).toString(), QStringLiteral("мойка"));
}

// Checks a generated user card. It should have one label per column, locked system fields, editors
// named field plus "_TCX", a combo for the lookup, a renamed caption, and every editor inside the
// card.
TEST_F(UiTest, GeneratedCardLayoutLocksAndLabelCaptions)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spUsersOpen"));
    Book b(ds, QStringLiteral("spUsers"));
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 1));
    // Renamed before the card opens, so the card must read the caption file when it is built.
    renameInCaptionFile(QStringLiteral("DictFM"), QStringLiteral("USER_NAME_LBL"), QStringLiteral("Имя входа"));
    onNextDialog([&](TCustomDictFM *card) {
        auto *dict = static_cast<TDictFM *>(card);
        const auto labels = dict->gbNames->findChildren<QLabel *>();
        EXPECT_EQ(labels.size(), ds->columnCount());
        struct Lock {
            const char *field;
            bool enabled;
        };
        // ID and SYS_CREATE_DATE are expected locked; the user-editable fields, including the
        // lookup, stay enabled.
        for (const Lock &l : {Lock{"ID", false}, Lock{"SYS_CREATE_DATE", false}, Lock{"PASSWORD", true},
                              Lock{"USER_NAME", true}, Lock{"ID_ROLE_LKP_ROLES_F_ROLE_NAME", true}}) {
            SCOPED_TRACE(l.field);
            QWidget *ed = card->editorOf(QString::fromLatin1(l.field));
            ASSERT_NE(ed, nullptr);
            EXPECT_EQ(ed->isEnabled(), l.enabled);
            EXPECT_EQ(ed->objectName(), QString::fromLatin1(l.field) + QStringLiteral("_TCX"));
        }
        EXPECT_NE(qobject_cast<QComboBox *>(card->editorOf(QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME"))), nullptr);
        EXPECT_EQ(dict->findChild<QLabel *>(QStringLiteral("USER_NAME_LBL"))->text(), QStringLiteral("Имя входа"));
        // Tall enough: every editor lies inside the card.
        for (QWidget *ed : dict->gbValues->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_LE(ed->mapTo(card, QPoint(0, ed->height())).y(), card->height() - card->Panel1->height());
        closeCard(card, Close::Escape);
    });
    b.frame->actEdit->trigger();
    // After the card, the file is expected to hold the field name as the caption of a label that
    // was never renamed (PASSWORD_LBL), while keeping the renamed one.
    const TCaptionFile ini(TGridFrame::captionFile());
    EXPECT_EQ(ini.value(QStringLiteral("DictFM"), QStringLiteral("PASSWORD_LBL")), QStringLiteral("PASSWORD"));
    EXPECT_EQ(ini.value(QStringLiteral("DictFM"), QStringLiteral("USER_NAME_LBL")), QStringLiteral("Имя входа"));
}

namespace {
// A designed card for the roles: one group box per field, as a descendant's design has.
class TRoleCardFM : public TComplexFM {
public:
    explicit TRoleCardFM(TGridView *v) : TComplexFM(v, QStringLiteral("spRolesEdit"))
    {
        auto *lay = new QVBoxLayout(pnlMain);
        for (const char *n : {"ID", "ROLE_NAME", "COMMENT"}) {
            auto *gb = new QGroupBox(pnlMain);
            gb->setObjectName(QString::fromLatin1(n));
            gb->setMinimumHeight(40);
            lay->addWidget(gb);
        }
    }
};
} // namespace

// In a designed card, Enter should move to the next field and, on the last field, accept and save.
TEST_F(UiTest, DesignedCardEnterWalksTheFieldsAndAcceptsFromTheLast)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Book b(ds, QStringLiteral("spRoles"));
    // Captures b by reference; b lives until the end of the test, past the trigger below.
    b.frame->CreateDictFM = [&] { b.frame->DictFM = new TRoleCardFM(b.frame->GridView); };
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    QString focusAfterFirstEnter;
    bool idLocked = false;
    int idValue = 0;
    onNextDialog([&](TCustomDictFM *card) {
        auto *c = static_cast<TComplexFM *>(card);
        idLocked = !c->findChild<QWidget *>(QStringLiteral("TCXID"))->isEnabled();
        // Reads the ID through the lowercase name "id"; the test expects 2.
        idValue = c->GetIntValue(QStringLiteral("id"));
        EXPECT_EQ(c->findChild<QGroupBox *>(QStringLiteral("ROLE_NAME"))->title(), QStringLiteral("ROLE_NAME"));
        auto *name = c->findChild<QLineEdit *>(QStringLiteral("TCXROLE_NAME"));
        replaceText(name, QStringLiteral("Кладовщик"));
        // Enter on ROLE_NAME should leave focus on TCXCOMMENT, checked after the trigger returns.
        pressKey(name, Qt::Key_Return);
        focusAfterFirstEnter = c->focusWidget() ? c->focusWidget()->objectName() : QString();
        auto *comment = c->findChild<QLineEdit *>(QStringLiteral("TCXCOMMENT"));
        replaceText(comment, QStringLiteral("склад"));
        pressKey(comment, Qt::Key_Return);   // the last field: "Принять"
    });
    b.frame->actEdit->trigger();
    EXPECT_TRUE(idLocked);
    EXPECT_EQ(idValue, 2);
    EXPECT_EQ(focusAfterFirstEnter, QStringLiteral("TCXCOMMENT"));
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Кладовщик"));
    EXPECT_EQ(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).toString(), QStringLiteral("склад"));
}

// Three ways an add can fail; each must leave the table count unchanged and open no card on a
// wrong row.
TEST_F(UiTest, AddFailuresLeaveNoRowBehind)
{
    // No Empty member: the database's error, no card, nothing created.
    {
        TListDataset *ds = dm().dataset(QStringLiteral("spPaytypeOpen"));
        Book b(ds, QStringLiteral("spPaytype"));
        // PAYTYPE has no procedure for preparing an empty row. The expected error names
        // SPPAYTYPEEMPTY, ProcName with "Empty" appended, and no card opens.
        const int before = scalar(QStringLiteral("select count(*) from PAYTYPE")).toInt();
        bool cardShown = false;
        onNextDialog([&](TCustomDictFM *) { cardShown = true; });
        messages.clear();
        b.frame->actAdd->trigger();
        EXPECT_FALSE(cardShown);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Procedure unknown")) &&
                    messages[0].text.contains(QStringLiteral("SPPAYTYPEEMPTY")))
            << messages[0].text.toStdString();
        EXPECT_EQ(b.frame->DictFM, nullptr);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from PAYTYPE")).toInt(), before);
    }
    // A failure while the new row is prepared: shown with its kind, the row deleted again.
    {
        TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
        Book b(ds, QStringLiteral("spRoles"));
        const int before = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        // Makes the frame's initialisation of the new row throw. The message is expected as the
        // exception class name, a colon, then its text, and the prepared row must be deleted.
        b.frame->InitValues = [](QObject *) { throw EDatabaseError(QStringLiteral("значение по умолчанию не записано")); };
        messages.clear();
        b.frame->actAdd->trigger();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("EDatabaseError: значение по умолчанию не записано"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES")).toInt(), before);
        // Compared with the table count, as this list shows every role.
        EXPECT_EQ(ds->rowCount(), before);
    }
    // A list that does not show the new row: no card on another record, the row deleted.
    {
        // Filters out rows without a name, so a new row with no name yet is absent from the list
        // and the frame cannot find it after the add.
        TListDataset *ds = dm().addDataset(QStringLiteral("spNamedRolesOpen"),
                                           QStringLiteral("select * from spRolesOpen where ROLE_NAME is not null"));
        Book b(ds, QStringLiteral("spRoles"));
        const int before = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        const QVariant firstName = ds->value(0, QStringLiteral("ROLE_NAME"));
        bool cardShown = false;
        onNextDialog([&](TCustomDictFM *) { cardShown = true; });
        messages.clear();
        b.frame->actAdd->trigger();
        EXPECT_FALSE(cardShown);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Exception: Новая запись не найдена в списке."));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES")).toInt(), before);
        // The first row's name is unchanged, so no card edited another record in place of the
        // missing one.
        EXPECT_EQ(ds->value(0, QStringLiteral("ROLE_NAME")), firstName);
    }
}

namespace {
// A designed service card: a lookup typed or chosen, a money field and a radio group.
class TServCardFM : public TComplexFM {
public:
    explicit TServCardFM(TGridView *v) : TComplexFM(v, QStringLiteral("spServEdit"))
    {
        auto *lay = new QVBoxLayout(pnlMain);
        for (const char *n : {"ID", "ID_SPAKS_LKP_SPAKS_F_SPAK_NAME", "SERV_NAME", "PRICE", "SYS_SUMM"}) {
            auto *gb = new QGroupBox(pnlMain);
            gb->setObjectName(QString::fromLatin1(n));
            lay->addWidget(gb);
        }
        payout = new TRadioGroup(pnlMain);
        payout->setObjectName(QStringLiteral("PAYOUT"));
        payout->setItems({QStringLiteral("% зарплаты"), QStringLiteral("Фикс. сумма")}, {}, 2);
        lay->addWidget(payout);
    }
    TRadioGroup *payout;
};
} // namespace

TEST_F(UiTest, DesignedCardBindsLookupsMoneyAndRadioGroups)
{
    db().execute(QStringLiteral("insert into SPAKS (SPAK_NAME) values ('Диски')"));
    // PAYOUT 1 is expected to show the first item; clicking the second item is expected to store
    // 2, so item index 0 goes with 1 and index 1 with 2.
    db().execute(QStringLiteral("insert into SERV (SERV_NAME, PRICE, NDS, PAYOUT) values ('Правка', 900, 20, 1)"));
    const QVariant serv = scalar(QStringLiteral("select max(ID) from SERV"));
    TListDataset *ds = dm().dataset(QStringLiteral("spServOpen"));
    Book b(ds, QStringLiteral("spServ"));
    b.frame->CreateDictFM = [&] { b.frame->DictFM = new TServCardFM(b.frame->GridView); };
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), serv));
    onNextDialog([&](TCustomDictFM *card) {
        auto *c = static_cast<TServCardFM *>(card);
        EXPECT_EQ(c->payout->value().toString(), QStringLiteral("% зарплаты"));
        EXPECT_EQ(c->payout->title(), QStringLiteral("PAYOUT"));
        // SYS_SUMM is expected to be locked in the designed card.
        EXPECT_FALSE(c->findChild<QWidget *>(QStringLiteral("TCXSYS_SUMM"))->isEnabled());
        auto *spak = c->findChild<QComboBox *>(QStringLiteral("TCXID_SPAKS_LKP_SPAKS_F_SPAK_NAME"));
        ASSERT_NE(spak, nullptr);
        EXPECT_TRUE(spak->isEditable());   // the user may type a name that is not in the list
        spak->setCurrentIndex(spak->findText(QStringLiteral("Диски")));
        auto *price = c->findChild<QLineEdit *>(QStringLiteral("TCXPRICE"));
        // The stored 900 is expected to be shown with two decimals and a decimal comma.
        EXPECT_EQ(price->text(), QStringLiteral("900,00"));
        replaceText(price, QStringLiteral("1500"));
        c->payout->findChildren<QRadioButton *>().at(1)->click();
        closeCard(card, Close::OkButton);
    });
    b.frame->actEdit->trigger();
    // The join reads the lookup back by name, proving the stored SPAKS ID belongs to 'Диски'.
    const auto row = db().select(QStringLiteral("select s.PRICE, s.PAYOUT, p.SPAK_NAME from SERV s join SPAKS p on p.ID = s.SPAKS where s.ID = ?"), {serv});
    ASSERT_EQ(row.size(), 1);
    EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 1500);
    EXPECT_EQ(row[0][1].toInt(), 2);
    EXPECT_EQ(row[0][2].toString(), QStringLiteral("Диски"));
    // Opened again, the stored choice is shown.
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), serv));
    QString shown;
    onNextDialog([&](TCustomDictFM *card) {
        shown = static_cast<TServCardFM *>(card)->payout->value().toString();
        closeCard(card, Close::Escape);
    });
    b.frame->actEdit->trigger();
    EXPECT_EQ(shown, QStringLiteral("Фикс. сумма"));
}

// Frame actions fired while an add's card is open must not start a second add, edit, or delete.
// There must be no messages and exactly one new row with the typed name.
TEST_F(UiTest, FrameStepsArrivingDuringTheAddWaitDoNotReenterIt)
{
    struct Case {
        const char *name;
        std::function<void(TGridFrame *)> step;
    };
    const Case cases[] = {
        {"add again", [](TGridFrame *f) { f->actAdd->trigger(); }},
        {"edit", [](TGridFrame *f) { f->actEdit->trigger(); }},
        {"double click", [](TGridFrame *f) { f->DblClick(); }},
        {"delete", [](TGridFrame *f) { f->actDel->trigger(); }},
    };
    // A static setting on TGridFrame, so it stays at 150 for the rest of the process.
    TGridFrame::AddWaitMs = 150;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
        Book b(ds, QStringLiteral("spRoles"));
        const int before = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        messages.clear();
        int cards = 0;
        QString title;
        bool stepRan = false;
        // Add no longer waits a fixed time: the step arrives while its card is open,
        // the add still under way.
        onNextDialog([&](TCustomDictFM *card) {
            stepRan = true;
            // Fired before the card is filled in, while the add that opened it is still running.
            c.step(b.frame);
            ++cards;
            title = card->windowTitle();
            replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Балансировщик"));
            closeCard(card, Close::OkButton);
        });
        b.frame->actAdd->trigger();
        EXPECT_TRUE(stepRan);
        EXPECT_EQ(cards, 1);
        EXPECT_EQ(title, QStringLiteral("Новая запись"));
        EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
        EXPECT_EQ(b.frame->DictFM, nullptr);
        // One row more than before; a re-entered add or a delete would change this count.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES")).toInt(), before + 1);
        EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = ?"), {b.frame->NewID}).toString(),
                  QStringLiteral("Балансировщик"));
        // Back to IDs 1 and 2 for the next case.
        db().execute(QStringLiteral("delete from ROLES where ID > 2"));
    }
}

namespace {
// The field a focused widget belongs to (an editor's inner parts count as the editor).
QString fieldOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QString n = w->objectName();
        if (n.endsWith(QStringLiteral("_TCX")) || n.startsWith(QStringLiteral("TCX")) ||
            n.startsWith(QStringLiteral("AdvGlowButton")))
            return n;
    }
    return {};
}

// Where Tab takes the user, step by step, from a starting field.
QStringList tabWalk(QWidget *card, QWidget *start, int steps)
{
    QStringList out;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < steps; ++i) {
        QWidget *f = card->focusWidget();
        out << fieldOf(f);
        UiTest::pressKey(f, Qt::Key_Tab);
    }
    return out;
}

// Reads the name that assistive technology receives through Qt's accessibility interface; empty
// when the widget has none.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// A designed card whose design puts the fields in another order than the list's columns.
class TReorderedCardFM : public TComplexFM {
public:
    explicit TReorderedCardFM(TGridView *v) : TComplexFM(v, QStringLiteral("spRolesEdit"))
    {
        auto *lay = new QVBoxLayout(pnlMain);
        for (const char *n : {"COMMENT", "DLG_ROLE", "ID"}) {
            auto *gb = new QGroupBox(pnlMain);
            gb->setObjectName(QString::fromLatin1(n));
            lay->addWidget(gb);
        }
    }
};
} // namespace

// Generated editors must be the buddies of their labels, carry the label caption as accessible
// name, and tab in column order, skipping locked fields.
TEST_F(UiTest, GeneratedCardEditorsAreNamedByTheirLabelsAndTabInOrder)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spUsersOpen"));
    Book b(ds, QStringLiteral("spUsers"));
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 1));
    renameInCaptionFile(QStringLiteral("DictFM"), QStringLiteral("USER_NAME_LBL"), QStringLiteral("Имя входа"));
    struct Field {
        const char *name;
        const char *caption;
    };
    // The lookup fields are expected to use the base field name before "_LKP" as caption;
    // USER_NAME uses the renamed caption.
    const Field fields[] = {
        {"ID", "ID"},
        {"USER_NAME", "Имя входа"},
        {"PASSWORD", "PASSWORD"},
        {"ID_ROLE_LKP_ROLES_F_ROLE_NAME", "ID_ROLE"},
        {"USER_FULL_NAME", "USER_FULL_NAME"},
        {"SYS_CREATE_DATE", "SYS_CREATE_DATE"},
        {"STATE_LKP_STATES_F_STATE_NAME", "STATE"},
    };
    QStringList walk;
    onNextDialog([&](TCustomDictFM *card) {
        for (const Field &f : fields) {
            SCOPED_TRACE(f.name);
            QWidget *ed = card->editorOf(QString::fromLatin1(f.name));
            auto *label = card->findChild<QLabel *>(QString::fromLatin1(f.name) + QStringLiteral("_LBL"));
            ASSERT_NE(ed, nullptr);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->buddy(), ed);
            EXPECT_EQ(ed->accessibleName(), QString::fromUtf8(f.caption));
            // A drop-down list reads out its current item on this platform, whatever its name.
            if (!qobject_cast<QComboBox *>(ed)) {
                EXPECT_EQ(accessibleName(ed), QString::fromUtf8(f.caption));
            }
        }
        // The locked ID and creation date are passed over.
        walk = tabWalk(card, card->editorOf(QStringLiteral("USER_NAME")), 8);
        card->AdvGlowButton2->click();
    });
    b.frame->actEdit->trigger();
    EXPECT_EQ(walk, (QStringList{"USER_NAME_TCX", "PASSWORD_TCX", "ID_ROLE_LKP_ROLES_F_ROLE_NAME_TCX",
                                 "USER_FULL_NAME_TCX", "STATE_LKP_STATES_F_STATE_NAME_TCX", "AdvGlowButton1",
                                 "AdvGlowButton2", "USER_NAME_TCX"}));
}

// Designed editors take their accessible names from the field, and Tab follows the design order
// rather than the column order.
TEST_F(UiTest, DesignedCardEditorsAreNamedByTheirFieldsAndTabAsDesigned)
{
    // The alias makes the field DLG_ROLE; the expected names read it as "ROLE".
    TListDataset *ds = dm().addDataset(QStringLiteral("spDlgRolesOpen"),
                                       QStringLiteral("select ID, ROLE_NAME as DLG_ROLE, COMMENT from ROLES"));
    Book b(ds, QStringLiteral("spRoles"));
    b.frame->CreateDictFM = [&] { b.frame->DictFM = new TReorderedCardFM(b.frame->GridView); };
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    QStringList names, walk;
    QString buttonName;
    onNextDialog([&](TCustomDictFM *card) {
        for (const char *n : {"TCXID", "TCXDLG_ROLE", "TCXCOMMENT"})
            names << accessibleName(card->findChild<QWidget *>(QString::fromLatin1(n)));
        // A button editor has a text part and a button, each with its own accessible name, checked
        // separately.
        auto *role = card->findChild<TButtonEdit *>(QStringLiteral("TCXDLG_ROLE"));
        names << accessibleName(role->lineEdit());
        buttonName = accessibleName(role->button());
        // Six steps from COMMENT: COMMENT, DLG_ROLE text, DLG_ROLE button, OK, Cancel, COMMENT;
        // locked ID is skipped.
        walk = tabWalk(card, card->findChild<QWidget *>(QStringLiteral("TCXCOMMENT")), 6);
        card->AdvGlowButton2->click();
    });
    b.frame->actEdit->trigger();
    EXPECT_EQ(names, (QStringList{"ID", "ROLE", "COMMENT", "ROLE"}));
    EXPECT_EQ(buttonName, QStringLiteral("Выбрать: ROLE"));
    // The button editor takes two steps: its text, then its button.
    EXPECT_EQ(walk, (QStringList{"TCXCOMMENT", "TCXDLG_ROLE", "TCXDLG_ROLE", "AdvGlowButton1", "AdvGlowButton2",
                                 "TCXCOMMENT"}));
}

// The Edit procedure and the row's own update are one save: the second refused
// undoes the first, the refusal is shown and the card keeps the input.
TEST_F(UiTest, SaveRefusedAfterTheEditProcedureWritesNothing)
{
    // The trigger refuses any update of a row whose stored COMMENT is already 'отказ'. The Edit
    // procedure's write therefore passes, and the row's own update after it meets OLD.COMMENT =
    // 'отказ' and is refused.
    db().execute(QStringLiteral("CREATE EXCEPTION E_REFUSED 'Строка отклонена'"));
    db().execute(QStringLiteral("CREATE TRIGGER T_REFUSE FOR ROLES BEFORE UPDATE AS BEGIN "
                                "IF (OLD.COMMENT = 'отказ') THEN EXCEPTION E_REFUSED; END"));
    // Commits the new exception and trigger before the card opens, so the save runs with them in
    // place.
    db().commit();
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Book b(ds, QStringLiteral("spRoles"));
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    const QString original = ds->fieldValue(QStringLiteral("ROLE_NAME")).toString();
    bool stillOpen = false;
    QString kept;
    onNextDialog([&](TCustomDictFM *card) {
        replaceText(lineOf(card, "ROLE_NAME"), QStringLiteral("Кассир"));
        replaceText(lineOf(card, "COMMENT"), QStringLiteral("отказ"));   // the Edit passes, the post is refused
        closeCard(card, Close::OkButton);
    });
    onNextDialog([&](TCustomDictFM *card) {
        stillOpen = card->isVisible();
        kept = lineOf(card, "ROLE_NAME")->text();
        // Both columns are back at their old values, so the Edit procedure's write was undone
        // along with the refused update.
        EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), original);
        EXPECT_TRUE(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).isNull());
        // The stored COMMENT is still null after the rollback, so this save writes 'пояснение' and
        // the trigger lets the second update through.
        replaceText(lineOf(card, "COMMENT"), QStringLiteral("пояснение"));
        closeCard(card, Close::OkButton);
    });
    b.frame->actEdit->trigger();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, QStringLiteral("Кассир"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Строка отклонена"))) << messages[0].text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Кассир"));
    EXPECT_EQ(scalar(QStringLiteral("select COMMENT from ROLES where ID = 2")).toString(), QStringLiteral("пояснение"));
}
