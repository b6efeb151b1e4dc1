#pragma once
// The developer's console: the two schema script texts beside the executable, and
// a query typed by hand run on the program's own connection and transaction.

#include "ui/uBaseForm.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

class TScriptFM : public TfmBase {
    Q_OBJECT
public:
    explicit TScriptFM(QWidget *parent = nullptr);

    QString Path;   // the program folder, with a trailing separator

    QTabWidget *pcMain = nullptr;
    QGroupBox *gbTables = nullptr;
    QGroupBox *gbProcedures = nullptr;
    QPlainTextEdit *mTables = nullptr;
    QPlainTextEdit *mProcedures = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QTableView *grScript = nullptr;
    QStandardItemModel *pScript = nullptr;   // rows of the last query

    // Reads script_tab.txt / script_proc.txt from Path; missing files leave the editor empty.
    void loadTexts();
    // Writes one editor to its file, replacing it; a failure is shown and the old
    // file stays as it was. False on failure.
    bool saveTables();
    bool saveProcedures();
    // Runs the text of Memo1. A failure is shown with the database's text and the
    // grid keeps what it showed. False on failure.
    bool runScript();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool saveText(QPlainTextEdit *editor, const QString &fileName);
    void fitColumns();
    bool FShown = false;
};
