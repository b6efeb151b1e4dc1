#pragma once
// The designed card: its design holds one container per field, named like the
// field's upper-cased result column; the card puts the right editor into each.
// Enter moves to the next field, and from the last one presses "Принять".

#include "ui/uCustomDictFM.h"

class TComplexFM : public TCustomDictFM {
    Q_OBJECT
public:
    TComplexFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);
    TComplexFM(TListDataset *ADS, const QString &AProcName, QWidget *parent = nullptr);

    QGroupBox *FirstGroupBox = nullptr;

    int GetIntValue(const QString &FieldName) const;
    void FindNextCxControl(QWidget *gb);

protected:
    void CreateControls() override;
    void DoCreateLabel(QLabel *) override {}
    void AlignControl(QWidget *AControl, QWidget *AParent) override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter in a field's editor: on to the next field.
    void ControlKeyPress(QWidget *editor);

private:
    void init();
    void watch(QWidget *editor);
};
