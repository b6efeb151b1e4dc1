// Tyre storage walked as the clerk walks it, from the main window: a set taken in
// for a customer and car through the card and its pickers, a place filled by
// another desk meanwhile refused, the contract read back through LibreOffice,
// the set given back with the seasonal order made for its car and customer, and
// the overdue sets found in the reminders and exported for a calling list.

#include "AppTest.h"

#include "app/uMainFM.h"
#include "books/uAutoCardFM.h"
#include "books/uAutoDialogFM.h"
#include "books/uAutoFM.h"
#include "books/uCustCardFM.h"
#include "books/uCustFM.h"
#include "books/uCustDialogFM.h"
#include "books/uStPlaceFM.h"
#include "documents/uOrderDocuments.h"
#include "orders/uOrderCardFM.h"
#include "orders/uOrderFM.h"
#include "orders/uStorageCardFM.h"
#include "orders/uStorageFM.h"
#include "orders/uSummaryFM.h"
#include "ui/uCaptionFile.h"
#include "ui/uCsvExport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// An empty VELMORA_SCREENSHOTS turns picture saving off; save() and the PDF copies both check it.
QString shots() { return qEnvironmentVariable("VELMORA_SCREENSHOTS"); }

class StorageRoadTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The caption file is written before the main window and its lists exist.
        shippedCaptions();
        // The delivered templates, where the program reads them.
        QDir().mkpath(dm().programFolder() + QStringLiteral("templates"));
        // Both document templates are copied from VELMORA_PROGRAM_DIR into the program folder's
        // templates; a missing one fails setup at once.
        for (const char *kind : {"storage-contract", "storage-label"}) {
            const QString name = QString::fromLatin1(kind) + QStringLiteral(".dot");
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/templates/") + name,
                                    dm().programFolder() + QStringLiteral("templates/") + name));
        }
        CurrentUserID = 1;
        CurrentUserName = QStringLiteral("Администратор");
        login = std::make_unique<TLoginFM>();
        main = std::make_unique<TMainFM>(login.get(), false);
        main->resize(1366, 768);
        main->show();
        QApplication::processEvents();
        // Opened documents are only recorded in opened, so no viewer starts and the test can read
        // the files itself.
        setDocumentOpener([this](const QString &path) { opened << path; });
        // The return-date question is answered without a dialog: the hook fills in returnDate and
        // returns true.
        TStorageFM::setReturnDateAsker([this](QWidget *, QDateTime &when) {
            when = returnDate;
            return true;
        });
    }
    void TearDown() override
    {
        // Every hook installed in SetUp or in a test is reset before the windows go, so no later
        // test calls a lambda that captures this fixture.
        TStorageFM::setReturnDateAsker(nullptr);
        CsvExport::setFileChooser(nullptr);
        setDocumentOpener(nullptr);
        main.reset();
        login.reset();
        AppTest::TearDown();
    }
    // The captions the program ships for every list, as the user's caption file
    // would hold them for these windows' lists.
    void shippedCaptions()
    {
        // this file's own path, relative to the build folder the compiler ran in
        const QString self = QDir(QStringLiteral(VELMORA_TEST_BIN "/..")).filePath(QStringLiteral(__FILE__));
        // captions_ru.ini is looked for two folders above this file's folder, under ui; a failed
        // open stops setup and prints the path tried.
        const QString shipped = QFileInfo(self).absolutePath() + QStringLiteral("/../../ui/captions_ru.ini");
        QFile in(shipped);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << shipped.toStdString();
        TCaptionFile user(TGridFrame::captionFile());
        for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
            const int eq = line.indexOf(QLatin1Char('='));
            // Lines without '=' or starting with it hold no key and are skipped.
            if (eq <= 0)
                continue;
            // Each key=value pair is copied into all six list sections, so they all carry the same
            // captions.
            for (const char *section : {"StorageFM.frmStorage", "StorageFM.frmRemind", "StPlacesFM.frmPlaces",
                                        "StPlaceDialogFM.frmPlaces", "AutoCardFM.frmHistory", "CustCardFM.frmStorage"})
                user.setValue(QString::fromLatin1(section), line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
        user.save();
    }
    QVariant call(const QString &proc, const QVariantList &values = {})
    {
        // execProc runs the procedure and firstOutput gives its first output value, used as the
        // new row's ID after the ...Empty procedures.
        dm().Query().execProc(proc, values);
        return dm().Query().firstOutput();
    }
    int place(const QString &code, int capacity)
    {
        const int id = call("spStPlaceEmpty").toInt();
        // spStPlaceEdit gets the place ID, its code and capacity, with the last three arguments
        // left null.
        call("spStPlaceEdit", {id, code, capacity, QVariant(), QVariant(), QVariant()});
        return id;
    }
    // A set stored at another desk, straight through the procedures.
    int storedElsewhere(int placeId, const QString &customer, const QDateTime &plan)
    {
        const int id = call("spStorageEmpty").toInt();
        QVector<TFieldInfo> fields;
        // The opened row comes back with its field descriptions, so the values below are set by
        // field name and the whole row goes back to spStorageEdit in the same order.
        QVariantList row = db().select("SELECT * FROM spStorageOpen WHERE ID = ?", {id}, &fields).value(0);
        const QVariantMap set{{"DLG_CUST_NAME", customer}, {"PHONES", "8 495 000-11-22"}, {"CNT", 4},
                              {"ID_SEASON_LKP_SEASON_F_NAME", 2}, {"TSIZE", "195/65 R15"}, {"SYS_ID_PLACE", placeId},
                              {"TAKEN_DATE", plan.addMonths(-6)}, {"PLAN_DATE", plan}};
        for (int i = 0; i < fields.size(); ++i)
            if (set.contains(fields[i].name))
                row[i] = set.value(fields[i].name);
        call("spStorageEdit", row);
        return id;
    }
    static void pick(TGridFrame *frame, const QString &field, const QString &value)
    {
        // locate moves the picker's current row to the match; a miss stops the test with the value
        // shown.
        ASSERT_TRUE(frame->dataset()->locate(field, value)) << value.toStdString();
    }
    static void typeInto(TCustomDictFM *card, const char *field, const QString &text)
    {
        QWidget *ed = card->editorOf(field);
        auto *edit = qobject_cast<QLineEdit *>(ed);
        ASSERT_NE(edit, nullptr) << field;
        // Focus and select-all make the typed text replace whatever the field held.
        edit->setFocus();
        edit->selectAll();
        typeText(edit, text);
    }
    void save(QWidget *w, const QString &name)
    {
        // Without VELMORA_SCREENSHOTS no picture is taken.
        if (shots().isEmpty())
            return;
        QDir().mkpath(shots());
        EXPECT_TRUE(w->grab().save(shots() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    std::unique_ptr<TLoginFM> login;
    std::unique_ptr<TMainFM> main;
    QStringList opened;
    // Today at 11:30; the give-back checks compare RETURN_DATE with this exact value.
    QDateTime returnDate = QDateTime(QDate::currentDate(), QTime(11, 30));
};

// LibreOffice's reading of a document: its text, and a PDF beside it.
QString readThroughLibreOffice(const QString &rtf, const QString &workDir, QString *pdf)
{
    // If soffice is not on the path, or a conversion fails, the returned error text simply makes
    // the content checks fail and shows why.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        return "soffice not found";
    QString text;
    // Two conversions of the same file: UTF-8 text for the checks and a PDF for the pictures.
    for (const char *filter : {"txt:Text (encoded):UTF8", "pdf"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A profile folder under workDir keeps this run apart from any user profile and from other
        // runs.
        p.start(soffice, QStringList{"--headless", "--norestore", "-env:UserInstallation=file://" + workDir + "/profile",
                                     "--convert-to", QString::fromLatin1(filter), "--outdir", workDir, rtf});
        // Each conversion may take up to four minutes before it counts as failed.
        if (!p.waitForFinished(240000) || p.exitCode() != 0)
            return "soffice failed: " + QString::fromLocal8Bit(p.readAll());
    }
    // Outputs are named after the input's complete base name, so x.rtf becomes x.txt and x.pdf in
    // workDir.
    const QString base = workDir + "/" + QFileInfo(rtf).completeBaseName();
    QFile t(base + ".txt");
    if (!t.open(QIODevice::ReadOnly))
        return "no text";
    *pdf = base + ".pdf";
    return QString::fromUtf8(t.readAll());
}

} // namespace

TEST_F(StorageRoadTest, ASetTakenInPrintedGivenBackAndItsSeasonalOrder)
{
    // The books: the shop, a customer with a car, a place filled at another desk, an overdue set.
    db().select("SELECT * FROM spRequisitsOpen");   // makes the shop's own row
    db().execute("UPDATE CUST SET CUST_NAME = ?, INNKPP = ?, FACT_ADDR = ?, PHONES = ?, GEN_DIR = ? WHERE ID = 1",
                 {"ООО «Колесо»", "7701234567/770101001", "г. Москва, ул. Шинная, д. 5", "+7 495 123-45-67",
                  "Колесов К.К."});
    db().execute("INSERT INTO CUST (CUST_NAME, PHONES, FACT_ADDR) VALUES ('Петров Пётр', '+7 916 123-45-67', 'Москва')");
    // MAX(ID) picks the row just inserted; the car below is found the same way.
    const int customer = scalar("SELECT MAX(ID) FROM CUST").toInt();
    db().execute("INSERT INTO MODAUTO (MOD_NAME) VALUES ('Лада Веста')");
    db().execute("INSERT INTO AUTO (GOSNUM, ID_MODEL) VALUES ('А123ВС77', (SELECT MAX(ID) FROM MODAUTO))");
    const int car = scalar("SELECT MAX(ID) FROM AUTO").toInt();
    db().execute("INSERT INTO AUTOOWNER (ID_AUTO, ID_CUSTOMER) VALUES (?, ?)", {car, customer});
    // A shelf for four sets and a single slot; the slot fills as soon as the other desk stores a
    // set there.
    const int shelf = place("А-1-3", 4);
    const int lastSlot = place("Б-2-1", 1);
    // Five days past its plan date, so DAYS_LEFT reads -5 in the reminders; it is the first set
    // stored and takes Х-001.
    const int overdue = storedElsewhere(shelf, "Сидоров С.С.", QDateTime(QDate::currentDate().addDays(-5), QTime(0, 0)));

    auto *w = qobject_cast<TStorageFM *>(main->showChild(main->actShowStorage));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Хранение шин");
    QApplication::processEvents();

    int id = 0, other = 0;
    // The whole card session runs inside this handler, which fires when actAdd opens the card;
    // each picker is answered by an onNextModal handler set just before the call that opens it.
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TStorageCardFM *>(c);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), "Принять на хранение");
        // NewID is the new row's ID, read while the card is still open.
        id = w->frmStorage->NewID;
        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TCustDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            pick(dlg->frmCust, "CUST_NAME", "Петров Пётр");
            dlg->AdvGlowButton1->click();
        });
        card->pickCustomer();
        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TAutoDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            pick(dlg->frmAuto, "GOSNUM", "А123ВС77");
            dlg->AdvGlowButton1->click();
        });
        card->pickCar();
        // The picker offers the empty place first.
        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TStPlaceDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            // Б-2-1 is still empty here and is listed first, ahead of the shelf that holds the
            // overdue set.
            EXPECT_EQ(dlg->frmPlaces->dataset()->value(0, QStringLiteral("PLACE_CODE")).toString(), "Б-2-1");
            dlg->AdvGlowButton1->click();
        });
        card->pickPlace();
        auto *season = qobject_cast<QComboBox *>(card->editorOf("ID_SEASON_LKP_SEASON_F_NAME"));
        ASSERT_NE(season, nullptr);
        season->setCurrentIndex(season->findText("Зима"));
        typeInto(card, "BRAND", "Nokian");
        typeInto(card, "TMODEL", "Hakkapeliitta 10");
        typeInto(card, "TSIZE", "205/55 R16");
        typeInto(card, "TREAD", "7,5");
        typeInto(card, "CONDITION", "без повреждений");
        typeInto(card, "PRICE", "2400");
        save(card, "storage-card");

        // Meanwhile another desk puts a set on the last slot: the save is refused and
        // the card stays open with nothing written.
        other = storedElsewhere(lastSlot, "Кто-то другой", QDateTime(QDate::currentDate().addMonths(6), QTime(0, 0)));
        messages.clear();
        // The click must fail: the card stays visible, the last message names the full place, and
        // the row still has no customer written.
        card->AdvGlowButton1->click();
        ASSERT_TRUE(card->isVisible());
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages.back().text.contains("Место хранения «Б-2-1» заполнено")) << messages.back().text.toStdString();
        EXPECT_TRUE(scalar("SELECT ID_CUST FROM TSTORAGE WHERE ID = ?", {id}).isNull());

        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TStPlaceDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            // The shelf still has room for three more sets, so this time the save goes through and
            // the card closes.
            pick(dlg->frmPlaces, "PLACE_CODE", "А-1-3");
            dlg->AdvGlowButton1->click();
        });
        card->pickPlace();
        messages.clear();
        card->AdvGlowButton1->click();
        EXPECT_FALSE(card->isVisible()) << texts().join('\n').toStdString();
    });
    w->frmStorage->actAdd->trigger();
    ASSERT_GT(id, 0);

    const auto stored = db().select("SELECT STORE_NUM, ID_CUST, ID_AUTO, ID_PLACE, PRICE, RETURN_DATE FROM TSTORAGE "
                                    "WHERE ID = ?", {id});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), "Х-002");   // drawn when the card opened, before the other desk's
    EXPECT_EQ(stored[0][1].toInt(), customer);
    EXPECT_EQ(stored[0][2].toInt(), car);
    EXPECT_EQ(stored[0][3].toInt(), shelf);
    EXPECT_EQ(stored[0][4].toDouble(), 2400.0);
    // No return date until the set is given back.
    EXPECT_TRUE(stored[0][5].isNull());
    ASSERT_TRUE(w->frmStorage->dataset()->locate("ID", id));
    EXPECT_EQ(w->frmStorage->dataset()->fieldValue("STATE_NAME").toString(), "На хранении");
    save(main.get(), "storage-window");

    // The contract, read back by another word processor.
    w->actContract->trigger();
    // The contract went to the document opener hook, so opened holds its path.
    ASSERT_EQ(opened.size(), 1) << texts().join('\n').toStdString();
    QTemporaryDir work;
    QString pdf;
    const QString text = readThroughLibreOffice(opened.first(), work.path(), &pdf);
    // The sum appears both in figures and in words, next to the customer, plate, place and the
    // shop's requisites set at the start.
    for (const QString &expected : {QString("Х-002"), QString("Петров Пётр"), QString("+7 916 123-45-67"),
                                    QString("205/55 R16"), QString("А-1-3"), QString("А123ВС77"),
                                    QString("без дисков"),
                                    QString("2400.00 руб."), QString("Две тысячи четыреста руб. 00 коп."),
                                    QString("ООО «Колесо»"), QString("/Колесов К.К./")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains('#')) << text.toStdString();
    w->actLabel->trigger();
    ASSERT_EQ(opened.size(), 2);
    QString labelPdf;
    const QString label = readThroughLibreOffice(opened.last(), work.path(), &labelPdf);
    for (const QString &expected : {QString("Х-002"), QString("Петров Пётр"), QString("205/55 R16"), QString("А-1-3")})
        EXPECT_TRUE(label.contains(expected)) << expected.toStdString() << "\n" << label.toStdString();
    if (!shots().isEmpty()) {
        // The PDFs are copied beside the screenshots only when that folder is set; an older copy
        // is removed first because QFile::copy does not overwrite.
        for (const auto &[from, to] : {std::pair{pdf, QString("storage-contract.pdf")}, std::pair{labelPdf, QString("storage-label.pdf")}}) {
            QFile::remove(shots() + "/" + to);
            EXPECT_TRUE(QFile::copy(from, shots() + "/" + to));
        }
    }

    // Given back: the question, the date, then the seasonal order in the order card.
    ASSERT_TRUE(w->frmStorage->dataset()->locate("ID", id));
    messages.clear();
    int orderId = 0;
    // The order card arrives filled with the set's car and customer; a status is chosen and the
    // order saved, its ID kept for the checks after.
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TOrderCardFM *>(c);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), "Новый заказ");
        auto *plate = qobject_cast<TButtonEdit *>(card->editorOf("DLG_GOSNUM"));
        auto *cust = qobject_cast<TButtonEdit *>(card->editorOf("DLG_CUST_NAME"));
        ASSERT_TRUE(plate && cust);
        EXPECT_EQ(plate->text(), "А123ВС77");
        EXPECT_EQ(cust->text(), "Петров Пётр");
        auto *stat = qobject_cast<QComboBox *>(card->editorOf("ID_STAT_LKP_STATUS_F_STAT_NAME"));
        ASSERT_NE(stat, nullptr);
        stat->setCurrentIndex(stat->findText("Заявлен"));
        orderId = card->Dataset->fieldValue("ID").toInt();
        card->AdvGlowButton1->click();
        EXPECT_FALSE(card->isVisible()) << texts().join('\n').toStdString();
    });
    w->actGiveBack->trigger();
    // messages[0] is the give-back question and messages[1] the seasonal order notice; RETURN_DATE
    // must equal the hooked returnDate.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.contains("Выдать комплект Х-002")) << messages[0].text.toStdString();
    EXPECT_EQ(messages[1].text, TStorageFM::SeasonalOrderText);
    EXPECT_EQ(scalar("SELECT RETURN_DATE FROM TSTORAGE WHERE ID = ?", {id}).toDateTime(), returnDate);
    ASSERT_GT(orderId, 0);
    const auto order = db().select("SELECT ID_AUTO, ID_CUST FROM ORDERS WHERE ID = ?", {orderId});
    ASSERT_EQ(order.size(), 1);
    EXPECT_EQ(order[0][0].toInt(), car);
    EXPECT_EQ(order[0][1].toInt(), customer);

    // It has left "На хранении"; giving it back again is refused, nothing changes.
    main->showChild(main->actShowStorage);
    ASSERT_TRUE(w->frmStorage->dataset()->locate("ID", id));
    EXPECT_EQ(w->frmStorage->dataset()->fieldValue("STATE_NAME").toString(), "Выдано");
    messages.clear();
    // A second give-back is refused with GivenBackText for Х-002, and RETURN_DATE keeps its
    // earlier value.
    w->actGiveBack->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, TStorageFM::GivenBackText.arg("Х-002"));
    EXPECT_EQ(scalar("SELECT RETURN_DATE FROM TSTORAGE WHERE ID = ?", {id}).toDateTime(), returnDate);

    // The overdue set, in the reminders and in the filter; the calling list.
    w->chkOverdue->setChecked(true);
    w->FFilter->apply();
    // A row counts as shown only when the grid's view maps it to a valid index, so rows hidden by
    // the filter give false.
    auto shown = [w](int setId) {
        TListDataset *ds = w->frmStorage->dataset();
        for (int r = 0; r < ds->rowCount(); ++r)
            if (ds->value(r, "ID").toInt() == setId)
                return w->frmStorage->GridView->viewIndexOfRow(r).isValid();
        return false;
    };
    EXPECT_TRUE(shown(overdue));
    EXPECT_FALSE(shown(other));   // the set just added stays in sight whatever the filter says
    // The reminders page is made current and refreshed; the overdue set must come first.
    w->PageControl->setCurrentIndex(1);
    w->refreshReminders();
    TListDataset *remind = w->frmRemind->dataset();
    ASSERT_GE(remind->rowCount(), 1);
    EXPECT_EQ(remind->value(0, "ID").toInt(), overdue);
    EXPECT_EQ(remind->value(0, "DAYS_LEFT").toInt(), -5);
    save(main.get(), "storage-reminders");
    const QString csv = work.filePath("calls.csv");
    // The file chooser hook hands back the CSV path without a dialog.
    CsvExport::setFileChooser([&](QWidget *, const QString &) { return csv; });
    w->frmRemind->actExportCsv->trigger();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(f.readAll());
    // The overdue set Х-001 is in the calling list with its name and phone; Х-002, already given
    // back, is not.
    EXPECT_TRUE(lines.contains("Х-001;")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Сидоров С.С.;8 495 000-11-22")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Выдать до")) << lines.toStdString();
    EXPECT_FALSE(lines.contains("Х-002")) << lines.toStdString();
}

// The car card's history: every order of the car, newest first.
TEST_F(StorageRoadTest, TheCarCardShowsTheCarsOrders)
{
    db().execute("INSERT INTO AUTO (ID, GOSNUM) VALUES (5, 'М500ММ50')");
    db().execute("INSERT INTO SERV (ID, SERV_NAME, PRICE, NDS, SUMM) VALUES (1, 'Сезонная замена шин', 2000, 0, 2000)");
    db().execute("INSERT INTO EMPLS (ID, EMPL_NAME) VALUES (1, 'Иванов')");
    // Two orders for car 5, in April and November; the history must list order 2 first.
    db().execute("INSERT INTO ORDERS (ID, ID_AUTO, PERF_DATE) VALUES (1, 5, ?)", {QDateTime(QDate(2026, 4, 12), QTime(10, 0))});
    db().execute("INSERT INTO ORDERS (ID, ID_AUTO, PERF_DATE) VALUES (2, 5, ?)", {QDateTime(QDate(2026, 11, 2), QTime(9, 0))});
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (1, 1, 1, 1)");
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (2, 1, 1, 1)");
    QCoreApplication::processEvents();
    TCaptionFile user(TGridFrame::captionFile());
    // History captions are written for the car card's list before the card opens.
    for (const auto &[k, v] : {std::pair{"PERF_DATE", "Дата заказа"}, {"ORDER_NUM", "Номер заказа"}, {"SERVICES", "Услуги"},
                               {"EMPLOYEES", "Сотрудники"}, {"SUMM", "Сумма"}})
        user.setValue("AutoCardFM.frmHistory", k, v);
    user.save();

    auto *cars = qobject_cast<TAutoFM *>(main->showChild(main->actShowAuto));
    ASSERT_NE(cars, nullptr);
    QApplication::processEvents();
    // The car list's current row is moved to car 5, so actEdit opens its card.
    ASSERT_TRUE(cars->frmAuto->dataset()->locate("ID", 5));
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TAutoCardFM *>(c);
        ASSERT_NE(card, nullptr);
        // The history tab is made current and events processed before its rows are read.
        card->PageControl->setCurrentWidget(card->frmHistory);
        QApplication::processEvents();
        TListDataset *h = card->frmHistory->dataset();
        ASSERT_EQ(h->rowCount(), 2);
        EXPECT_EQ(h->value(0, "ID").toInt(), 2);
        EXPECT_EQ(h->value(0, "SERVICES").toString(), "Сезонная замена шин");
        EXPECT_EQ(h->value(0, "EMPLOYEES").toString(), "Иванов");
        EXPECT_EQ(h->value(0, "SUMM").toDouble(), 2000.0);
        EXPECT_EQ(h->value(1, "ID").toInt(), 1);
        save(card, "car-history");
        // AdvGlowButton2 ends the card so the trigger of actEdit below returns.
        card->AdvGlowButton2->click();
    });
    cars->frmAuto->actEdit->trigger();
}

// The customer card's storage tab lists the customer's sets; the summary counts them.
TEST_F(StorageRoadTest, TheCustomerCardAndTheSummaryShowTheStorage)
{
    db().select("SELECT * FROM spRequisitsOpen");   // the shop's own row first
    db().execute("INSERT INTO CUST (CUST_NAME) VALUES ('Орлов О.О.')");
    const int customer = scalar("SELECT MAX(ID) FROM CUST").toInt();
    const int shelf = place("В-1-1", 2);
    place("В-1-2", 3);
    // Plan date yesterday: overdue by one day, and due this month unless today is the 1st, when
    // yesterday lies in last month.
    const int id = storedElsewhere(shelf, "Орлов О.О.", QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    // The set is then tied to the customer's row, since storedElsewhere fills only the name.
    db().execute("UPDATE TSTORAGE SET ID_CUST = ? WHERE ID = ?", {customer, id});

    auto *summary = qobject_cast<TSummaryFM *>(main->showChild(main->actShowSummary));
    ASSERT_NE(summary, nullptr);
    summary->RefreshPanels();
    // One place is taken, В-1-1 with one set, and В-1-2 is free; free cells are 2 - 1 + 3 = 4.
    EXPECT_EQ(summary->lblStorage->text(),
              "На хранении: 1 компл.   Места: занято 1, свободно 1 (свободных ячеек 4)   К выдаче в этом месяце: "
                  + QString::number(QDate::currentDate().day() > 1 ? 1 : 0) + "   Просрочено: 1");

    auto *customers = qobject_cast<TCustFM *>(main->showChild(main->actShowCust));
    ASSERT_NE(customers, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(customers->frmCust->dataset()->locate("ID", customer));
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TCustCardFM *>(c);
        ASSERT_NE(card, nullptr);
        card->PageControl->setCurrentWidget(card->frmStorage);
        EXPECT_EQ(card->PageControl->tabText(card->PageControl->currentIndex()), "Хранение");
        TListDataset *sets = card->frmStorage->dataset();
        ASSERT_EQ(sets->rowCount(), 1);
        // The only set stored so far takes number Х-001.
        EXPECT_EQ(sets->value(0, "STORE_NUM").toString(), "Х-001");
        EXPECT_EQ(sets->value(0, "PLACE_CODE").toString(), "В-1-1");
        EXPECT_EQ(sets->value(0, "STATE_NAME").toString(), "На хранении");
        card->AdvGlowButton2->click();
    });
    customers->frmCust->actEdit->trigger();
}
