/*
 * Lets the user edit the numbering values of the configuration store in a modal dialog. FormShow
 * re-reads the store through loadValues. The OK action calls saveValues, which checks the length
 * of every editable field before writing any of them, then writes all three inside one unit of
 * work. The version field is shown but never written back.
 */
#include "app/uOptionsFM.h"

#include "db/uDataDM.h"
#include "db/uUnitOfWork.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

TOptionsFM::TOptionsFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("OptionsFM"));
    setWindowTitle(QStringLiteral("OptionsFM"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(12, 12, 12, 12);
    auto *gb = new QGroupBox(QStringLiteral("Нумерация"), pnlMain);
    gb->setObjectName(QStringLiteral("gbNumbering"));
    auto *form = new QFormLayout(gb);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each call adds a labelled row to the group's form and returns the edit, so the order of the
    // calls below is the order on screen.
    auto field = [&](const QString &label, const QString &name) {
        auto *ed = new QLineEdit(gb);
        ed->setObjectName(name);
        form->addRow(label, ed);
        return ed;
    };
    edReportNum = field(QStringLiteral("Нумерация отчетов"), QStringLiteral("edReportNum"));
    edOrderNum = field(QStringLiteral("Нумерация заказов"), QStringLiteral("edOrderNum"));
    edOrderPostfix = field(QStringLiteral("Последний номер заказа"), QStringLiteral("edOrderPostfix"));
    edbVersion = field(QStringLiteral("Версия программы"), QStringLiteral("edbVersion"));
    // Shown for reference only: saveValues never writes VERSION_INFO.
    edbVersion->setEnabled(false);
    lay->addWidget(gb);
    lay->addStretch(1);
    resize(460, 260);

    // saveValues reports its own failures; on false the modal result is set to mrNone.
    connect(actOK, &QAction::triggered, this, [this] {
        if (!saveValues())
            setModalResult(mrNone);
    });
}

void TOptionsFM::FormShow() { loadValues(); }

void TOptionsFM::loadValues()
{
    // The store is a cache: an order made since it was read has moved the postfix.
    TListDataset *cfg = DataDM->tConfig();
    // Closing and reopening the dataset is what forces the re-read, so the GetConfigString calls
    // below see the stored values.
    cfg->close();
    cfg->open();
    edReportNum->setText(DataDM->GetConfigString(QStringLiteral("REPORTSNUM")));
    edOrderNum->setText(DataDM->GetConfigString(QStringLiteral("ORDERSNUM")));
    edOrderPostfix->setText(DataDM->GetConfigString(QStringLiteral("ORDERSPOSTFIX")));
    edbVersion->setText(DataDM->GetConfigString(QStringLiteral("VERSION_INFO")));
}

bool TOptionsFM::saveValues()
{
    // A value the store cannot hold would fail only at its own write, after the ones
    // before it were made: the numbering would be left half-changed. Refused up front.
    const std::pair<QLineEdit *, const char *> fields[] = {{edReportNum, "Нумерация отчетов"},
                                                           {edOrderNum, "Нумерация заказов"},
                                                           {edOrderPostfix, "Последний номер заказа"}};
    // Length is counted in code points through toUcs4, so a character outside the basic plane
    // counts once, not as two UTF-16 units. With the limit of 1024, a text of 1024 characters
    // passes and one of 1025 is refused. The first field over the limit gets the focus, and
    // nothing at all is written.
    for (const auto &[ed, label] : fields)
        if (ed->text().toUcs4().size() > MaxValueLength) {
            showMessage(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Значение поля «%1» длиннее %2 символов.\r\nНичего не записано.")
                            .arg(QString::fromUtf8(label))
                            .arg(MaxValueLength),
                        QMessageBox::Warning);
            ed->setFocus();
            return false;
        }
    // An exception from any write or from the commit leaves this scope before commit() has
    // completed. Its text is shown and false is returned.
    try {
        // The numbering is one setting: all three values, or none of them.
        TUnitOfWork work(DataDM->db());
        DataDM->SetConfigString(QStringLiteral("REPORTSNUM"), edReportNum->text());
        DataDM->SetConfigString(QStringLiteral("ORDERSNUM"), edOrderNum->text());
        DataDM->SetConfigString(QStringLiteral("ORDERSPOSTFIX"), edOrderPostfix->text());
        work.commit();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return false;
    }
    return true;
}
