// Documents of a program whose folder is only read (installed by the package).
#include "DocFixture.h"

namespace {

// The fixture's program folder, with a marker file written into it.
class InstalledFolderTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // An empty marker file is created. With it present, the tests below expect documents in
        // the user folder.
        QFile f(prog() + TDataDM::programFolderMarker());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The database folder, which holds the prog/ subfolder.
    QString userFolder() const { return FDb->folder(); }
};

} // namespace

TEST_F(InstalledFolderTest, DocumentsGoToTheUserFolderAndTheProgramFolderStaysAsInstalled)
{
    const int id = makeOrder("Иванов И.И.", {{"Шиномонтаж R15", 1000, 18, 2}});
    // The program folder is listed before printing so it can be compared after both prints.
    const QStringList installed = files(prog());
    for (const char *kind : {"zakaz", "schet-fact"}) {
        make(id, kind);
        const QString doc = userFolder() + "doc/" + kind + "A-001.rtf";
        ASSERT_TRUE(QFile::exists(doc)) << kind << messages.join('|').toStdString();
        EXPECT_TRUE(read(doc)->plainText().contains("Иванов И.И.")) << kind;
        EXPECT_EQ(opened.last(), doc);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Neither print added, removed or resized anything under the program folder.
    EXPECT_EQ(files(prog()), installed);
}

TEST_F(InstalledFolderTest, TheUsersOwnTemplateIsPreferredByName)
{
    // The shop's own request form; the other kinds still come from the program folder.
    QDir().mkpath(userFolder() + "templates");
    QFile from(prog() + "templates/zakaz.dot");
    ASSERT_TRUE(from.open(QIODevice::ReadOnly));
    QByteArray own = from.readAll();
    // The paragraph is inserted before the last closing brace, so it stays inside the document's
    // outer group.
    own.insert(own.lastIndexOf('}'), "\\pard\\plain Our own request form\\par\n");
    QFile to(userFolder() + "templates/zakaz.dot");
    ASSERT_TRUE(to.open(QIODevice::WriteOnly));
    to.write(own);
    to.close();

    const int id = makeOrder("Иванов И.И.", {{"Шиномонтаж R15", 1000, 18, 2}});
    make(id, "zakaz");
    make(id, "act");
    EXPECT_TRUE(read(userFolder() + "doc/zakazA-001.rtf")->plainText().contains("Our own request form"));
    // The act has no template in the user folder, so it comes from the program folder's template,
    // without the added text.
    EXPECT_FALSE(read(userFolder() + "doc/actA-001.rtf")->plainText().contains("Our own request form"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
