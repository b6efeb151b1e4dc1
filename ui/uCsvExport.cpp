/*
 * Turns the rows a grid shows, or cells a window gathered itself, into CSV bytes and writes them
 * to a file. gridCells takes the columns in the header's visual order and walks the shown model's
 * tree, mapping each row back to its source row and formatting the cell by column kind. toCsv
 * guards formula-like text and quotes special values. exportCellsToFile writes through QSaveFile.
 * exportCells picks the path through the replaceable chooser or a save dialog and reports
 * failures.
 */
#include "ui/uCsvExport.h"

#include "db/uMoney.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace CsvExport {

namespace {

// Function-local static, empty until setFileChooser fills it; while empty, exportCells shows the
// real save dialog.
TFileChooser &chooser()
{
    static TFileChooser c;
    return c;
}

// A spreadsheet takes a value beginning so for a formula, which it then runs.
bool formulaLike(const QString &v)
{
    // Example: "=SUM(A1)" and "-5" both become text with a leading apostrophe, while an empty
    // value stays empty.
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !v.isEmpty() && starts.contains(v.at(0));
}

QString asText(const QString &v) { return formulaLike(v) ? QLatin1Char('\'') + v : v; }

// A value gathered as text that reads as a plain number (a window's own figures).
bool plainNumber(const QString &v)
{
    // An optional minus, a digit, then digits, spaces or no-break spaces, and an optional decimal
    // part after "." or ",". "1 234,50" and "-5" match; "12a" does not. Matching values skip the
    // apostrophe in toCsv.
    static const QRegularExpression number(QStringLiteral("^-?\\d[\\d\\x{00A0} ]*([.,]\\d+)?$"));
    return number.match(v).hasMatch();
}

QString cellText(const TDatasetModel *m, int row, int column)
{
    const QModelIndex i = m->index(row, column);
    switch (m->columns()[column].desc.kind) {
    // Money is formatted from the raw value, not the shown text. If TMoney overflows, it is
    // written with two decimals and a comma as the decimal sign.
    case TColumnKind::Money: {
        const QVariant raw = i.data(RawValueRole);
        if (raw.isNull())
            return QString();
        try {
            return TMoney::fromVariant(raw).toEditText();
        } catch (const std::overflow_error &) {
            return QString::number(raw.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        }
    }
    case TColumnKind::Check:
        return i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("Да") : QStringLiteral("Нет");
    default: {
        const QVariant raw = i.data(RawValueRole);
        const QString shown = i.data(Qt::DisplayRole).toString();
        // Stored numbers and dates stay what they are; any text is shown as text.
        switch (raw.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
            return shown;
        default:
            return asText(shown);
        }
    }
    }
}

QString quoted(QString v)
{
    // Only values holding ";", a quote, CR or LF are quoted, with inner quotes doubled: a"b;c
    // becomes "a""b;c".
    static const QRegularExpression special(QStringLiteral("[;\"\r\n]"));
    if (!v.contains(special))
        return v;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

QVector<QStringList> gridCells(const TGridView *view)
{
    const QHeaderView *h = view->header();
    const TDatasetModel *m = view->datasetModel();
    QVector<int> columns;
    QStringList header;
    // v is the on-screen position and c the model column. Hidden sections, and sections past the
    // model's columns, are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < m->columnCount() && !h->isSectionHidden(c)) {
            columns << c;
            header << m->columns()[c].caption;
        }
    }
    QVector<QStringList> cells{header};
    const QAbstractItemModel *shown = view->model();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < shown->rowCount(parent); ++r) {
            const QModelIndex i = shown->index(r, 0, parent);
            const int row = view->sourceRow(i);
            // sourceRow below zero marks a group row: its children are walked recursively and the
            // group row itself is not written.
            if (row < 0) {
                walk(i);   // a group row: its rows, not itself
                continue;
            }
            QStringList line;
            for (int c : columns)
                line << cellText(m, row, c);
            cells << line;
        }
    };
    walk({});
    return cells;
}

QByteArray toCsv(const QVector<QStringList> &cells)
{
    // The UTF-8 byte-order mark comes first. Each line, the last included, ends with CRLF.
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &line : cells) {
        QStringList fields;
        for (const QString &v : line)
            fields << quoted(plainNumber(v) ? v : asText(v));
        out += fields.join(QLatin1Char(';')).toUtf8();
        out += "\r\n";
    }
    return out;
}

bool exportToFile(const TGridView *view, const QString &path, QString *error)
{
    return exportCellsToFile(gridCells(view), path, error);
}

bool exportCellsToFile(const QVector<QStringList> &cells, const QString &path, QString *error)
{
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves any
    // existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toCsv(cells)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1:\n%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

void exportGrid(QWidget *parent, const TGridView *view, const QString &title)
{
    exportCells(parent, gridCells(view), title);
}

void exportCells(QWidget *parent, const QVector<QStringList> &cells, const QString &title)
{
    QString name = title.trimmed();
    // Characters not allowed in file names become "-", so the title "A/B: list" suggests "A-B-
    // list.csv" in the Documents folder. An empty title becomes "Список".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("-"));
    if (name.isEmpty())
        name = QStringLiteral("Список");
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(name + QStringLiteral(".csv"));
    QString path = chooser() ? chooser()(parent, suggested)
                             : QFileDialog::getSaveFileName(parent, QStringLiteral("Экспорт в CSV"), suggested,
                                                            QStringLiteral("Файлы CSV (*.csv)"));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    // ".csv" is added only when the name has no suffix at all, so "report.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QString error;
    if (!exportCellsToFile(cells, path, &error))
        showMessage(parent, QStringLiteral("Ошибка"), error, QMessageBox::Critical);
}

void setFileChooser(TFileChooser c) { chooser() = std::move(c); }

} // namespace CsvExport
