#pragma once
// The card of a stored tyre set: the customer and the car (picked or typed, as in
// the order card), the set itself, its place on the shelf (picked from the places
// with room), the dates, the price and the billing order.

#include "ui/uComplexFM.h"

class TStorageCardFM : public TComplexFM {
    Q_OBJECT
public:
    TStorageCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    // The steps behind the fields' buttons, public for tests.
    void pickCustomer();
    void pickCar();
    void pickPlace();

    // Months a new set is kept for until its planned pick-up.
    static constexpr int DefaultMonths = 6;

protected:
    void FormShow() override;
    QString rowError() const override;

private:
    void setFields(const QList<std::pair<QString, QVariant>> &values);
};
