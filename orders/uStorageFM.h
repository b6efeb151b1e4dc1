#pragma once
// "Хранение шин": the customers' tyre sets kept between the seasons, grouped as on
// storage and given back, with their filter; taking a set in through its card,
// giving it back (and offering the seasonal order), its contract and shelf label;
// and the reminders of sets due for pick-up, for a calling list.

#include "ui/uBaseForm.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class TFrameFilter;
class TGridFrame;

class TStorageFM : public TfmBase {
    Q_OBJECT
public:
    explicit TStorageFM(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QComboBox *lcbCustomer = nullptr;
    QComboBox *lcbAuto = nullptr;
    QComboBox *lcbSeason = nullptr;
    QComboBox *lcbPlace = nullptr;
    QCheckBox *chkOverdue = nullptr;
    TGridFrame *frmStorage = nullptr;
    TFrameFilter *FFilter = nullptr;
    QSpinBox *seDays = nullptr;
    TGridFrame *frmRemind = nullptr;

    QAction *actGiveBack = nullptr;
    QAction *actContract = nullptr;
    QAction *actLabel = nullptr;

    // Asks the date a set is given back; false: the user gave up. Tests answer it.
    using TDateAsker = std::function<bool(QWidget *parent, QDateTime &when)>;
    static void setReturnDateAsker(TDateAsker asker);

    static const QString GivenBackText;
    static const QString SeasonalOrderText;

    void actGiveBackExecute();
    void actContractExecute();
    void actLabelExecute();
    // Reads the reminders for the days chosen.
    void refreshReminders();

signals:
    // The clerk wants the seasonal order for this car and customer (either may be 0).
    void seasonalOrderRequested(int autoId, int custId);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refreshStorage();
    void fillLookups();
    QVariant currentValue(const QString &field) const;
    bool FShown = false;
};
