#pragma once
// The one list component: a read-only grid over a list dataset of the data module,
// a toolbar with refresh/add/edit/delete, and the protocols that tie the grid to
// one procedure set (Empty, Edit through a record card, Del).

#include "ui/uDatasetModel.h"
#include "ui/uFrameSetup.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QGroupBox;
class QToolBar;
class TCustomDictFM;
class TMasterLink;
class TQuery;

// The grid view: columns are the model's columns (result-column order); the user
// may move, hide and resize them, which never changes that order.
class TGridView : public QTreeView {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);
    TDatasetModel *datasetModel() const { return FModel; }
    TGridFilterProxy *filterModel() const { return FFilter; }
    TGridGroupProxy *groupModel() const { return FGroup; }
    TListDataset *dataset() const { return FModel->dataset(); }
    const QVector<TGridColumn> &columns() const { return FModel->columns(); }
    int columnCount() const { return FModel->columnCount(); }

    // Source row of a view index (-1 for group rows and nothing).
    int sourceRow(const QModelIndex &viewIndex) const;
    QModelIndex viewIndexOfRow(int sourceRow, int column = 0) const;

    // Spreads the width over the visible columns by their shares, none narrower than
    // its measure, and a column the user sized as the user left it.
    void fitColumns();
    void setBaseWidth(int column, int width);
    // Measures each column on its caption and the rows shown (text capped; money,
    // dates and plates never cut), then fits.
    void measureColumns();
    int measuredWidth(int column) const { return column < FMinWidth.size() ? FMinWidth[column] : 0; }
    // The widths and order the user gave the columns, and giving them back.
    void setUserWidth(int column, int width);
    bool userChangedLayout() const { return FUserChanged; }
    QHash<QString, int> userWidths() const;
    QStringList shownOrder() const;   // result columns in the order the header shows them
    void applyUserLayout(const QHash<QString, int> &widths, const QStringList &order);

    QString emptyText = QStringLiteral("Нет данных");

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TDatasetModel *FModel;
    TGridFilterProxy *FFilter;
    TGridGroupProxy *FGroup;
    QVector<int> FBaseWidth;
    QVector<int> FMinWidth;    // measured: caption and content
    QVector<int> FUserWidth;   // set by the user; 0 where not
    bool FFitting = false;
    bool FUserChanged = false;
};

// Sums under the grid, kept in line with the grid's columns.
class TFooterBar : public QWidget {
    Q_OBJECT
public:
    explicit TFooterBar(TGridView *view, QWidget *parent = nullptr);
    void setSum(int column, std::function<QString(double)> format);
    bool hasSums() const { return !FSums.isEmpty(); }
    QString text(int column) const;   // as shown
    double sum(int column) const;
    void recalc();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TGridView *FView;
    struct Sum {
        int column;
        std::function<QString(double)> format;
        double value = 0;
    };
    QVector<Sum> FSums;
};

class TGridFrame : public QWidget {
    Q_OBJECT
public:
    explicit TGridFrame(QWidget *parent = nullptr);
    ~TGridFrame() override;

    QGroupBox *gbGrid = nullptr;
    QAction *actAdd = nullptr;
    QAction *actEdit = nullptr;
    QAction *actDel = nullptr;
    TGridView *GridView = nullptr;
    QAction *actRefresh = nullptr;
    QToolBar *sToolBar1 = nullptr;
    QAction *actDblClick = nullptr;
    QAction *actExportCsv = nullptr;   // "Экспорт в CSV…": tool bar and the grid's context menu
    QLineEdit *edSearch = nullptr;     // "Поиск": rows with the text in a shown column
    QAction *actSearch = nullptr;      // Ctrl+F: to the search field
    TFooterBar *Footer = nullptr;

    QString ProcName;
    TCustomDictFM *DictFM = nullptr;
    QString EditCaption, AddCaption, DelCaption;
    std::function<void(QObject *sender)> InitValues;
    int NewID = 0;
    std::function<void()> CreateDictFM;

    // How long the add protocol lets the list settle before locating the new row.
    static int AddWaitMs;

    // Takes a window's declaration in one call. Throws EFrameSetupError, naming the
    // window, this frame and what is missing, when the dataset or a procedure the
    // frame will call does not exist, or the master link does not fit.
    void setup(const TFrameSetup &setup);
    // A named frame under parent, set up.
    static TGridFrame *make(QWidget *parent, const QString &name, const TFrameSetup &setup);
    const TFrameSetup &frameSetup() const { return FSetup; }
    TMasterLink *masterLink() const { return FMasterLink; }
    // Name of the window that owns the frame (a list window, dialog or card).
    QString formName() const;

    // The list dataset (the frame's data source).
    void setDataset(TListDataset *ds);
    TListDataset *dataset() const { return GridView->dataset(); }

    // A window's own step in place of the frame's for actRefresh/actAdd/actEdit/actDel.
    void setActionHandler(QAction *action, std::function<void()> handler);
    // Switches an action off and hides it (also its toolbar button).
    static void switchOff(QAction *action);

    // The protocol steps, public so that a window's own handler can call them.
    void Refresh();
    void Add();
    void Edit();
    void Delete();
    void DblClick();

    // Filter criteria: a predicate over dataset rows; null shows all rows.
    void setFilter(TGridFilterProxy::Predicate predicate);
    void setFilter(const TFilterCriteria &criteria);
    void clearFilter() { setFilter(nullptr); }
    // Grouping by result columns, nested in the given order; empty list: flat.
    void setGroupColumns(const QStringList &fieldNames);
    void expandAll();
    // A footer with the sum of a column; format null: "###,##0.00".
    void addFooterSum(const QString &fieldName, std::function<QString(double)> format = nullptr);

    // Grid column of a result column (-1: none) and its caption.
    int columnOf(const QString &fieldName) const;
    QString columnCaption(const QString &fieldName) const;
    // Rows as the user sees them (after filter), for windows and tests.
    int visibleRowCount() const;
    // The current row's name as the user sees it (its first shown text).
    QString recordTitle() const;
    // Searches the shown columns for text (what typing into the search field does).
    void search(const QString &text);

    // The caption file and this frame's section in it.
    static QString captionFile();
    QString captionSection() const;

signals:
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupKeys();
    void applySearch();
    void createColumns();
    // The user's column widths and order for this list: given back at the first
    // refresh, kept when the frame goes.
    void restoreColumnsLayout();
    void saveColumnsLayout();
    QString FLayoutSection;
    bool createColumn(const TFieldInfo &field, TGridColumn &column);
    void readWriteCaptions();
    void syncViewToDataset();
    void syncDatasetToView(const QModelIndex &current);
    void keepCursorVisible();
    void runAction(QAction *action);
    void freeCard();

    void checkSetup(const TFrameSetup &setup, TListDataset *&ds) const;
    QString setupMessage(const QString &what) const;
    [[noreturn]] void setupFailed(const QString &what) const;

    TFrameSetup FSetup;
    TMasterLink *FMasterLink = nullptr;
    QHash<QAction *, std::function<void()>> FHandlers;
    bool FSyncing = false;
    bool FInProtocol = false;   // an add or edit is under way
    QMetaObject::Connection FCurrentConn;
    QPointer<QWidget> FWatchedWindow;   // Ctrl+F pressed anywhere in it reaches the first list's search
};
