#pragma once
// The designed card: its design holds one container per field, named like the
// field's upper-cased result column; the card puts the right editor into each.
// Enter moves to the next field, and from the last one presses "Принять".

#include "ui/uCustomDictFM.h"

class QBoxLayout;
class QHBoxLayout;

class TComplexFM : public TCustomDictFM {
    Q_OBJECT
public:
    TComplexFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);
    TComplexFM(TListDataset *ADS, const QString &AProcName, QWidget *parent = nullptr);

    QGroupBox *FirstGroupBox = nullptr;

    int GetIntValue(const QString &FieldName) const;
    void FindNextCxControl(QWidget *gb);

protected:
    // One item of a row of field boxes: a box named like its field, or a control the
    // card made itself; each takes its share of the row's width.
    struct TBoxItem {
        TBoxItem(const char *field, int share = 1) : name(QString::fromLatin1(field)), share(share) {}
        TBoxItem(const QString &field, int share = 1) : name(field), share(share) {}
        TBoxItem(QWidget *control, int share = 1) : widget(control), share(share) {}
        QString name;
        QWidget *widget = nullptr;
        int share = 1;
    };
    // Adds a row of field boxes to a layout of the card's main panel; the first box the
    // card makes this way is FirstBox(). A box is at least minHeight high.
    QHBoxLayout *addBoxRow(QBoxLayout *into, std::initializer_list<TBoxItem> items, int minHeight = 0);
    QGroupBox *FirstBox() const { return FFirstBox; }

    void CreateControls() override;
    void DoCreateLabel(QLabel *) override {}
    void AlignControl(QWidget *AControl, QWidget *AParent) override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter in a field's editor: on to the next field.
    void ControlKeyPress(QWidget *editor);

private:
    void init();
    QGroupBox *FFirstBox = nullptr;
    void watch(QWidget *editor);
};
