// What an unusable order, template or folder gives: the message, a readable file
// whenever one is written, and nothing else touched.
#include "DocFixture.h"

#include <functional>

namespace {

// A template with a single table, followed by the order-number marker. The generator's message
// shows it looks for table 2.
const QByteArray kOneTable = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\pard\\intbl x\\cell\\row"
                             "\\pard #nomer#\\par}";
// A second table whose row has five cells. The expected message shows that cell 6 of row 2 is
// asked for.
const QByteArray kFiveColumns = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\pard\\intbl x\\cell\\row"
                                "\\pard\\par\\trowd\\cellx1\\cellx2\\cellx3\\cellx4\\cellx5\\pard\\intbl"
                                " 1\\cell 2\\cell 3\\cell 4\\cell 5\\cell\\row\\pard #nomer#\\par}";

// If the open fails, ASSERT_TRUE returns from this helper only, so the test goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

TEST_F(DocFixture, BadInputGivesItsMessageAndTouchesNothingElse)
{
    // This placeholder is replaced in each case by that case's own output path, because each case
    // gets a fresh program folder.
    const QString out = QStringLiteral("%OUT%");   // the output path of the case's own program folder
    // %TPL% becomes the template path in native separators, as the message shows it.
    const QString wordError = QStringLiteral("Ошибка в шаблоне документа %TPL%:\r\n");
    struct Case {
        const char *name;
        std::function<int()> setUp;
        QString message;    // the whole text, or its beginning when it ends with "…"
        bool written;       // a file stands at the output path and is opened
    };
    // The setUp of each case returns the order id that is passed to the print. Multiplying by 0
    // gives id 0. Adding 1000 gives an id that the journal does not list, so the cursor stays
    // where it was.
    const Case cases[] = {
        {"order without customer",
         [this] {
             // The order is created empty and gets a service line, but no customer is ever saved
             // on it.
             const int id = call("spOrdersEmpty").toInt();
             addLine(id, addService("Услуга", 100, 20));
             return id;
         },
         "В данном заказе отсутствует заказчик(клиент)", false},
        {"order without services", [this] { return makeOrder("Иванов", {}); },
         "В данном заказе отсутствуют предоставленные услуги", false},
        {"no order", [this] { return makeOrder("Иванов", {{"Услуга", 100, 20, 1}}) * 0; },
         "Необходимо выбрать заказ", false},
        {"order not in the journal", [this] { return makeOrder("Иванов", {{"Услуга", 100, 20, 1}}) + 1000; },
         "Необходимо выбрать заказ", false},
        {"missing template",
         [this] {
             QFile::remove(prog() + "templates/schet.dot");
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         "Не удалось скопировать шаблон " + out, false},
        {"missing templates folder",
         [this] {
             QDir(prog() + "templates").removeRecursively();
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         "Не удалось скопировать шаблон " + out, false},
        {"output path taken by a folder",
         [this] {
             // A folder with content at the output path cannot be replaced by the copied template.
             QDir().mkpath(docPath("schet") + "/kept");
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         "Не удалось скопировать шаблон " + out, false},
        {"doc folder is a file",
         [this] {
             // A file named doc keeps the output folder from being created.
             writeFile(prog() + "doc", "not a folder");
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         "Не удалось скопировать шаблон " + out, false},
        {"template without the services table",
         [this] {
             writeFile(prog() + "templates/schet.dot", kOneTable);
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         wordError + "Запрошенный элемент коллекции не существует: таблица 2, в документе таблиц 1", false},
        {"services table with too few columns",
         [this] {
             writeFile(prog() + "templates/schet.dot", kFiveColumns);
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}, {"Другая", 100, 20, 1}});
         },
         wordError + "Запрошенный элемент коллекции не существует: ячейка 6 строки 2, в строке ячеек 5", false},
        {"truncated template",
         [this] {
             // The template is cut to its first half, which keeps the opening brace and loses the
             // closing one.
             QFile t(prog() + "templates/schet.dot");
             const QByteArray whole = t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
             t.close();
             writeFile(prog() + "templates/schet.dot", whole.left(whole.size() / 2));
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         wordError + "Документ RTF повреждён: не закрыта фигурная скобка", false},
        {"template that is no RTF",
         [this] {
             // These bytes do not start as RTF.
             writeFile(prog() + "templates/schet.dot", "PK\x03\x04 a binary file");
             return makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
         },
         wordError + "Файл %TPL% не является документом RTF", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again for each case, so the cases do not see each other's files or
        // orders.
        SetUp();   // a fresh database and program folder per case
        const QString out = docPath("schet");
        const int id = c.setUp();
        // The snapshot is taken after the case's own changes, so only what the print does counts
        // as a difference.
        const QStringList before = files(prog());
        // The template's bytes are read before the print; the result is empty when the case
        // removed the template.
        const QByteArray templateBefore = [&] {
            QFile t(prog() + "templates/schet.dot");
            return t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
        }();
        make(id, "schet");
        // Exactly one message is expected, with both placeholders filled in.
        EXPECT_EQ(messages, QStringList({QString(c.message).replace("%OUT%", out).replace(
                                "%TPL%", QDir::toNativeSeparators(prog() + "templates/schet.dot"))}));
        // the output file and the doc folder are the print's own
        auto own = [](const QString &f) { return f.startsWith("doc/schetA-001.rtf:") || f == "doc:4096"; };
        QStringList after = files(prog()), expected = before;
        after.removeIf(own);
        expected.removeIf(own);
        EXPECT_EQ(after, expected) << "nothing else touched";
        if (c.written) {
            EXPECT_EQ(opened, QStringList({out}));
            QFile written(out);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // An RTF template must give a document that parses. Any other template is expected as
            // an unchanged byte copy.
            if (templateBefore.startsWith("{\\rtf")) {
                TRtfDocument doc;
                EXPECT_NO_THROW(doc.open(out)) << "a readable document";
            } else {
                EXPECT_EQ(written.readAll(), templateBefore) << "the copy as it was";
            }
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_FALSE(QFileInfo(out).isFile());
        }
        // TearDown and clearing the recorded lists end the case, because the fixture members
        // outlive the iterations.
        TearDown();
        messages.clear();
        opened.clear();
    }
}

// The old document goes before the new copy is made, as the print always did; a
// later failure does not open the stale one.
TEST_F(DocFixture, AFailedReprintLeavesNoStaleDocumentToOpen)
{
    const int id = makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
    // The first print succeeds and leaves a document at the output path.
    make(id, "schet");
    ASSERT_TRUE(QFileInfo(docPath("schet")).isFile());
    QFile::remove(prog() + "templates/schet.dot");
    // The list is cleared so that only what the second print opens is checked.
    opened.clear();
    make(id, "schet");
    EXPECT_EQ(messages, QStringList({"Не удалось скопировать шаблон " + docPath("schet")}));
    EXPECT_TRUE(opened.isEmpty());
}
