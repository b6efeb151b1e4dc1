// Run as a shop's account after the installed program made its database:
// "pkg_order_document PROGRAM_FOLDER" makes an order in that account's database
// the way the journal and the card do, prints its work order from the installed
// templates and prints "document: PATH". Messages a user would have seen are
// printed as "message: text"; any of them fails the run.
#include "db/uDataDM.h"
#include "db/uFbEngine.h"
#include "documents/uOrderDocuments.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

// The list's row with some values replaced, in the list's column order.
QVariantList edited(TDataDM &dm, const QString &sql, const QVariantList &params, const QVariant &id,
                    const QVariantMap &changes)
{
    QVector<TFieldInfo> fields;
    for (QVariantList row : dm.db().select(sql, params, &fields)) {
        if (row.value(0) != id)
            continue;
        for (int i = 0; i < fields.size(); ++i)
            if (changes.contains(fields[i].name))
                row[i] = changes.value(fields[i].name);
        return row;
    }
    throw EDatabaseError(QStringLiteral("строка %1 не найдена").arg(id.toString()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    int said = 0;
    auto say = [&said](const QString &t) {
        std::printf("message: %s\n", qPrintable(t));
        ++said;
    };
    FbEngine::useAccountLockFolder();   // as the program does
    TDataDM::Options o = TDataDM::optionsFromArguments({});
    o.programFolder = QString::fromLocal8Bit(argv[1]);
    o.reportError = say;
    TDataDM dm(o);
    if (dm.initFailed())
        return 3;
    DataDM = &dm;
    setUiMessageHook([&say](const TUiMessage &m) {
        say(m.text);
        return QMessageBox::Ok;
    });
    QString document;
    setDocumentOpener([&document](const QString &path) { document = path; });
    try {
        TQuery &q = dm.Query();
        q.execProc(QStringLiteral("spServEmpty"));
        const QVariant service = q.firstOutput();
        q.execProc(QStringLiteral("spServEdit"),
                   edited(dm, QStringLiteral("select * from spServOpen"), {}, service,
                          {{QStringLiteral("SERV_NAME"), QStringLiteral("Шиномонтаж R16")},
                           {QStringLiteral("PRICE"), 1500},
                           {QStringLiteral("NDS"), 20}}));
        q.execProc(QStringLiteral("spOrdersEmpty"));
        const QVariant order = q.firstOutput();
        q.execProc(QStringLiteral("spOrdersEdit"),
                   edited(dm, QStringLiteral("select * from spOrdersOpen"), {}, order,
                          {{QStringLiteral("DLG_CUST_NAME"), QStringLiteral("Петров П.П.")},
                           {QStringLiteral("DLG_GOSNUM"), QStringLiteral("В456ОР77")},
                           {QStringLiteral("MOD_NAME"), QStringLiteral("Лада Веста")},
                           {QStringLiteral("ACTIV_DATE"), QDateTime::currentDateTime()},
                           {QStringLiteral("MODE_LKP_MODE_F_NAME"), 2},
                           {QStringLiteral("ID_STAT_LKP_STATUS_F_STAT_NAME"), 2}}));
        q.execProc(QStringLiteral("spOrdServAdd"), {order, service});
        TListDataset *journal = dm.dataset(QStringLiteral("spOrdersOpen"));
        journal->open();
        journal->locate(QStringLiteral("ID"), order);
        TOrderDocuments(nullptr).MakеZakaz(order.toInt(), QStringLiteral("zakaz-nar"));
    } catch (const std::exception &e) {
        say(errorMessage(e));
    }
    setUiMessageHook(nullptr);
    DataDM = nullptr;
    if (said || !QFileInfo(document).isFile())
        return 1;
    std::printf("document: %s\n", qPrintable(document));
    return 0;
}
