// "Основные сведения" from the main window: the shop's requisites card, modal.
#include "AppTest.h"

#include "app/uMainFM.h"
#include "books/uRequisitsFM.h"

#include <QAction>
#include <QPushButton>

// The handler receives the card once it opens, records whether it is a modal TRequisitsFM, checks
// its title and clicks AdvGlowButton2 so the modal card ends and trigger() below can return.
TEST_F(AppTest, TheRequisitsActionOpensRowOneModally)
{
    CurrentUserID = 1;
    CurrentUserName = QStringLiteral("Администратор");
    TLoginFM login;
    TMainFM m(&login, false);
    m.show();
    QApplication::processEvents();
    ASSERT_TRUE(m.actRequisits->isEnabled());
    bool shown = false;
    onNextDialog([&](TCustomDictFM *card) {
        shown = qobject_cast<TRequisitsFM *>(card) && card->isModal();
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Основные сведения"));
        card->AdvGlowButton2->click();
    });
    m.actRequisits->trigger();
    EXPECT_TRUE(shown);
    // The ended card leaves no child behind on the main window, and row 1 of CUST is there.
    EXPECT_TRUE(m.children().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE ID = 1")).toInt(), 1);
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}
