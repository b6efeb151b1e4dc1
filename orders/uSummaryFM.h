#pragma once
// "Сводка": the shop's figures over a period of whole days, four panels of
// charts, each with its figures as a table one click away. The lists come from
// the data module's summary datasets; the window holds no SQL.

#include "ui/uBaseForm.h"

#include <QDate>

class QChartView;
class QDateEdit;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class TListDataset;

// A table's rows as the clipboard gets them: headers first, cells tab-separated;
// the selected rows, or every row when none is selected.
QString tableText(QTableWidget *t);

class TSummaryFM : public TfmBase {
    Q_OBJECT
public:
    explicit TSummaryFM(QWidget *parent = nullptr);

    QDateEdit *deBegin = nullptr;
    QDateEdit *deEnd = nullptr;
    QAction *actToday = nullptr;
    QAction *actWeek = nullptr;
    QAction *actMonth = nullptr;
    QAction *actYear = nullptr;
    QLabel *lblMessage = nullptr;   // why the panels are empty, when they are for a reason

    // The tables beside the charts: screen readers, copying, opening a record.
    QTableWidget *tblRevenue = nullptr;
    QTableWidget *tblOrders = nullptr;
    QTableWidget *tblServices = nullptr;
    QTableWidget *tblEarnings = nullptr;
    QTableWidget *tblDebts = nullptr;
    // The tyre storage as it stands today (not the period's): sets, places, sets due.
    QLabel *lblStorage = nullptr;
    QTabWidget *pcRevenue = nullptr, *pcOrders = nullptr, *pcServices = nullptr, *pcPeople = nullptr;

    // Sets both dates and reads the panels at once.
    void setPeriod(const QDate &from, const QDate &to);
    // Reads the four lists for the period on screen.
    void RefreshPanels();

    // The period a quick choice stands for, counted from the given day.
    enum class TQuickPeriod { Today, Week, Month, Year };
    static QPair<QDate, QDate> quickPeriod(TQuickPeriod kind, const QDate &today);

signals:
    // A customer with a debt or a service was asked for (its row double-clicked or
    // Enter pressed on it, or its bar clicked): whoever has the customers or
    // services window opens it on that record.
    void customerRequested(int id);
    void serviceRequested(int id);

protected:
    void tmrFilterTimer() override;

private:
    struct TChartPage {
        QStackedWidget *stack = nullptr;   // the chart, or "Нет данных"
        QChartView *view = nullptr;
    };
    TChartPage makeChartPage(QWidget *parent, const QString &accessibleName);
    QTabWidget *makePanel(const QString &name, const QList<QPair<QString, QWidget *>> &charts, QWidget *tables);
    QTableWidget *makeTable(const QString &name, const QStringList &headers);
    TListDataset *readList(const QString &name);

    void showRevenue(TListDataset *ds);
    void showOrders(TListDataset *ds);
    void showServices(TListDataset *ds);
    void showPeople(TListDataset *ds);
    void showStorage();
    void clearPanels();

    TChartPage FRevenueChart, FStatusChart, FModeChart, FServicesChart, FEarningsChart, FDebtsChart;
};
