#pragma once
// The generated card: one label and one editor per list column, top to bottom.

#include "ui/uCustomDictFM.h"

class QSplitter;

class TDictFM : public TCustomDictFM {
    Q_OBJECT
public:
    TDictFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);
    TDictFM(TListDataset *ADS, const QString &AProcName, QWidget *parent = nullptr);

    QGroupBox *gbNames = nullptr;    // labels, 270 wide
    QGroupBox *gbValues = nullptr;   // editors
    QSplitter *Splitter1 = nullptr;

    void done(int r) override;       // writes the label captions, whatever the result

protected:
    void CreateControls() override;
    void DoCreateLabel(QLabel *label) override;
    void AlignControl(QWidget *AControl, QWidget *AParent) override;

private:
    void init();
    void readLabelCaptions();
    void writeLabelCaptions();
    int FLabelBottom = 0;
};
