#pragma once
// The order card: the car and its customer, the services done with their
// quantities and performing employees, and the payments taken on the order.
// Lines and payments are stored the moment they change; the header on "Принять".

#include "ui/uComplexFM.h"

class TGridFrame;

class TOrderCardFM : public TComplexFM {
    Q_OBJECT
public:
    TOrderCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    TGridFrame *frmServices = nullptr;
    TGridFrame *frmPayment = nullptr;
    QAction *actCount = nullptr;   // the current line's quantity
    QAction *actEmpl = nullptr;    // the current line's employee

    // The steps behind the buttons, public for the journal and for tests.
    void pickCar();
    void pickCustomer();
    void addServices();
    void addPayment();
    void chooseEmployee();
    // Asks for the current line's quantity.
    void editQuantity();
    // The current line's quantity as typed; refused (with a message) unless a whole number above zero.
    bool setQuantity(const QString &text);
    // Stores the current service line as it stands.
    void UpdateService();

    void SetEditMode(bool AEditMode) override;

    // The money under the lists: "1 234,50 р.".
    static QString footerText(double value);
    static const QString SaveErrorCaption;
    static const QString QuantityText;
    static const QString NotAddedText;

protected:
    void FormShow() override;
    // Also holds when the changes are saved from the question on cancel.
    QString rowError() const override { return requiredMissing(); }
    bool closeQuery() override;

private:
    void accept();
    QString requiredMissing() const;
    void refreshServices(const QVariant &lineId);
    int orderId() const;
};
