/*
 * A developer window with two tabs. One tab edits the table and procedure script files kept in the
 * program folder. The other runs a typed statement through DataDM and lists the rows it returns.
 * The script files are read once, on the first show, which also fixes the width of the tables
 * group. Return, Enter or the run button calls runScript, which rebuilds the grid model from the
 * returned fields and rows and then shares the grid width equally among the columns.
 */
#include "app/uScriptFM.h"

#include "db/uDataDM.h"
#include "ui/uMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Turns one result value into grid text. SQL NULL becomes an empty cell, so it looks the same as
// an empty string. Date-times use a fixed day-first format with seconds, and byte arrays are
// decoded as UTF-8. Anything else uses QVariant's own conversion.
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}
}   // namespace

TScriptFM::TScriptFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("ScriptFM"));
    setWindowTitle(QStringLiteral("Скрипты и настройка БД"));
    // Both script files are read from and written to this folder, not the current directory.
    Path = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    pcMain = new QTabWidget(pnlMain);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pnlMain->layout()->addWidget(pcMain);

    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);

    // Page one: the two script texts.
    auto *pageScripts = new QWidget(pcMain);
    auto *scriptsLay = new QHBoxLayout(pageScripts);
    // Builds one group box holding a no-wrap monospace editor and a Save button. The editor comes
    // back through the reference parameter. The group and the button come back as a pair for the
    // caller to place and connect.
    auto makeGroup = [&](const QString &title, const QString &name, QPlainTextEdit *&editor,
                         const QString &editorName) {
        auto *gb = new QGroupBox(title, pageScripts);
        gb->setObjectName(name);
        auto *l = new QVBoxLayout(gb);
        editor = new QPlainTextEdit(gb);
        editor->setObjectName(editorName);
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor->setFont(mono);
        auto *save = new QPushButton(QStringLiteral("Сохранить"), gb);
        save->setObjectName(name + QStringLiteral("Save"));
        l->addWidget(editor, 1);
        l->addWidget(save, 0, Qt::AlignLeft);
        return std::pair{gb, save};
    };
    auto [gbT, saveT] = makeGroup(QStringLiteral("Таблицы"), QStringLiteral("gbTables"), mTables, QStringLiteral("mTables"));
    auto [gbP, saveP] = makeGroup(QStringLiteral("Процедуры"), QStringLiteral("gbProcedures"), mProcedures,
                                  QStringLiteral("mProcedures"));
    gbTables = gbT;
    gbProcedures = gbP;
    scriptsLay->addWidget(gbTables);
    // Only the procedures group stretches; the tables group gets a fixed width in showEvent.
    scriptsLay->addWidget(gbProcedures, 1);
    connect(saveT, &QPushButton::clicked, this, [this] { saveTables(); });
    connect(saveP, &QPushButton::clicked, this, [this] { saveProcedures(); });

    // Page two: a query and its rows.
    auto *pageQuery = new QWidget(pcMain);
    auto *queryLay = new QHBoxLayout(pageQuery);
    auto *split = new QSplitter(Qt::Horizontal, pageQuery);
    auto *left = new QWidget(split);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(left);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(mono);
    Memo1->installEventFilter(this);
    auto *run = new QPushButton(QStringLiteral("Выполнить"), left);
    run->setObjectName(QStringLiteral("btnRunScript"));
    leftLay->addWidget(Memo1, 1);
    leftLay->addWidget(run, 0, Qt::AlignLeft);
    connect(run, &QPushButton::clicked, this, [this] { runScript(); });

    grScript = new QTableView(split);
    grScript->setObjectName(QStringLiteral("grScript"));
    pScript = new QStandardItemModel(grScript);
    grScript->setModel(pScript);
    grScript->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grScript->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The columns share the grid's width among them, so there is nothing to scroll sideways.
    grScript->verticalHeader()->hide();
    grScript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(left);
    split->addWidget(grScript);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    queryLay->addWidget(split);

    pcMain->addTab(pageScripts, QStringLiteral("Скрипты"));
    pcMain->addTab(pageQuery, QStringLiteral("Запрос"));
    pcMain->setCurrentIndex(1);
}

void TScriptFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Only the first show sets the width and reads the files, so hiding and showing the window
    // again keeps unsaved edits.
    if (FShown)
        return;
    FShown = true;
    // The tables group takes 40 percent of the main window's width.
    QWidget *main = window();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea())
        main = sub->mdiArea()->window();
    // The width is taken once and then stays fixed: a main window 1200 pixels wide gives a
    // 480-pixel tables group, whatever later resizes do.
    gbTables->setFixedWidth(main->width() * 40 / 100);
    loadTexts();
}

void TScriptFM::loadTexts()
{
    auto load = [](QPlainTextEdit *editor, const QString &file) {
        QFile f(file);
        // A file that cannot be opened leaves the editor's current text as it was, and no error is
        // shown.
        if (f.open(QIODevice::ReadOnly))
            editor->setPlainText(QString::fromUtf8(f.readAll()));
    };
    load(mTables, Path + QStringLiteral("script_tab.txt"));
    load(mProcedures, Path + QStringLiteral("script_proc.txt"));
}

bool TScriptFM::saveText(QPlainTextEdit *editor, const QString &fileName)
{
    // Written aside and put in place at the end, so a failed write leaves the old file.
    QSaveFile f(Path + fileName);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(editor->toPlainText().toUtf8());
        // commit() also fails when an earlier write failed, so this one check covers both. The
        // message then uses the save file's own error text.
        if (f.commit())
            return true;
    }
    showMessage(this, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось сохранить файл %1.\r\nПричина: %2\r\nТекст остался в окне.")
                    .arg(QDir::toNativeSeparators(Path + fileName), f.errorString()),
                QMessageBox::Critical);
    return false;
}

bool TScriptFM::saveTables() { return saveText(mTables, QStringLiteral("script_tab.txt")); }
bool TScriptFM::saveProcedures() { return saveText(mProcedures, QStringLiteral("script_proc.txt")); }

bool TScriptFM::runScript()
{
    // Blank or whitespace-only text returns false without reaching the database or touching the
    // grid.
    if (Memo1->toPlainText().trimmed().isEmpty())
        return false;
    TDataDM::TConsoleResult result;
    QString failure;
    {
        // The window keeps painting while the statement runs; the wait is modal so
        // nothing else reaches the database meanwhile, and it can be cancelled.
        QProgressDialog wait(QStringLiteral("Выполняется запрос…"), QStringLiteral("Отмена"), 0, 0, this);
        wait.setWindowTitle(windowTitle());
        wait.setWindowModality(Qt::ApplicationModal);
        connect(&wait, &QProgressDialog::canceled, this, [] { DataDM->cancelConsoleStatement(); });
        wait.show();
        try {
            result = DataDM->runConsoleStatement(Memo1->toPlainText());
        } catch (const std::exception &e) {
            failure = exceptionText(e);
        }
    }
    // The wait dialog was destroyed at the end of the block above, so it is gone before any error
    // is shown.
    if (!failure.isNull()) {
        showErrorText(this, failure);
        return false;
    }
    const QVector<TFieldInfo> &fields = result.fields;
    const QVector<QVariantList> &rows = result.rows;

    // clear() drops the previous headers and rows, so the grid shows only this result. A row with
    // fewer values than fields leaves its last cells empty.
    pScript->clear();
    pScript->setColumnCount(fields.size());
    QStringList headers;
    for (const TFieldInfo &f : fields)
        headers << f.name;
    pScript->setHorizontalHeaderLabels(headers);
    for (const QVariantList &r : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : r)
            items << new QStandardItem(cellText(v));
        pScript->appendRow(items);
    }
    fitColumns();
    return true;
}

void TScriptFM::fitColumns()
{
    const int n = pScript->columnCount();
    if (n == 0)
        return;
    // Each column gets an integer share of the current grid width: 900 pixels over 4 columns gives
    // 225 each, and any remainder is left unused. A result with no columns returned early above,
    // so this never divides by zero.
    const int w = grScript->width() / n;
    for (int c = 0; c < n; ++c)
        grScript->setColumnWidth(c, w);
}

bool TScriptFM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Modifiers are not checked, so Shift+Return also runs the statement, and no line break
        // can be typed by key in this editor.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runScript();
            return true;
        }
    }
    return TfmBase::eventFilter(watched, event);
}
