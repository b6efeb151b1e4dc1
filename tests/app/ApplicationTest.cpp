/*
 * Checks that the standard button texts of a message box and a dialog button box, and the accept
 * and reject labels of Qt's own file dialog, read in Russian.
 */
#include "app/uApplication.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// The standard buttons and dialogs Qt makes speak Russian, as the rest of the program.
TEST(Application, StandardButtonsAndDialogsSpeakRussian)
{
    // Each row pairs the two enums for one button with the single text both widgets must show; Yes
    // and No keep their '&' mnemonic marker.
    struct Case {
        QMessageBox::StandardButton button;
        QDialogButtonBox::StandardButton boxButton;
        const char *text;
    } cases[] = {
        {QMessageBox::Ok, QDialogButtonBox::Ok, "OK"},
        {QMessageBox::Cancel, QDialogButtonBox::Cancel, "Отмена"},
        {QMessageBox::Close, QDialogButtonBox::Close, "Закрыть"},
        {QMessageBox::Yes, QDialogButtonBox::Yes, "&Да"},
        {QMessageBox::No, QDialogButtonBox::No, "&Нет"},
        {QMessageBox::Save, QDialogButtonBox::Save, "Сохранить"},
        {QMessageBox::Open, QDialogButtonBox::Open, "Открыть"},
    };
    // One box of each kind is reused: setStandardButtons replaces the previous row's buttons, so
    // each row looks up only its own.
    QMessageBox box;
    QDialogButtonBox buttons;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        box.setStandardButtons(c.button);
        buttons.setStandardButtons(c.boxButton);
        // Asserted first so that a missing button stops the row instead of being dereferenced
        // below.
        ASSERT_NE(box.button(c.button), nullptr);
        EXPECT_EQ(box.button(c.button)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(buttons.button(c.boxButton)->text(), QString::fromUtf8(c.text));
    }
    QFileDialog files;
    // labelText is read from Qt's own widget dialog, so the native one is switched off.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(files.labelText(QFileDialog::Accept), QStringLiteral("&Открыть"));
    EXPECT_EQ(files.labelText(QFileDialog::Reject), QStringLiteral("Отмена"));
}
