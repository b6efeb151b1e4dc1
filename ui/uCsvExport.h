#pragma once
// Any grid to a spreadsheet: what the user sees in a grid, written as a CSV file a
// Russian spreadsheet opens without a wizard (UTF-8 with a byte-order mark, ";"
// between values, "," as the decimal sign, CRLF between lines).

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;
class TGridView;

namespace CsvExport {

// The header (captions of the visible columns in their shown order), then one line
// per row the filter shows, in the shown order; group rows are left out. Values as
// shown, but money without digit grouping and check boxes as "Да"/"Нет".
QVector<QStringList> gridCells(const TGridView *view);
// The file's bytes; values with ";", quotes or line breaks are quoted. A value a
// spreadsheet would take for a formula (=, +, -, @, tab, CR first) gets a leading
// apostrophe and so reads as text; plain numbers stay numbers. gridCells does the
// same by the stored type, so a text "-5" stays text there.
QByteArray toCsv(const QVector<QStringList> &cells);
// Writes the grid whole or not at all; false with a Russian text in *error.
bool exportToFile(const TGridView *view, const QString &path, QString *error);
// "Экспорт в CSV…": asks where to, then writes; failures are shown to the user.
void exportGrid(QWidget *parent, const TGridView *view, const QString &title);
// The same for cells a window has gathered itself (header line first).
bool exportCellsToFile(const QVector<QStringList> &cells, const QString &path, QString *error);
void exportCells(QWidget *parent, const QVector<QStringList> &cells, const QString &title);

// Answers the save dialog in place of a person (tests): the path, or empty to cancel.
using TFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
void setFileChooser(TFileChooser chooser);

} // namespace CsvExport
