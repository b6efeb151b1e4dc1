#pragma once
// The record card: edits the list dataset's current row in place and, on OK, hands
// the whole row to the set's Edit procedure. Generated and designed cards derive
// from it and only decide where each field's editor goes.

#include "ui/uDialogForm.h"
#include "ui/uDatasetModel.h"

#include <QGroupBox>
#include <QPointer>

class QLabel;
class QLineEdit;
class QToolButton;
class QButtonGroup;
class TGridView;

// A text editor with a button: the dialog-column editor (the owning card opens a picker).
class TButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return FEdit; }
    QToolButton *button() const { return FButton; }
    QString text() const;
    void setText(const QString &text);
signals:
    void buttonClicked();
private:
    QLineEdit *FEdit;
    QToolButton *FButton;
};

// A group of radio buttons bound to one field; each item stores its value.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);
    void setItems(const QStringList &captions, const QVariantList &values = {}, int columns = 1);
    QVariant value() const;          // null when nothing is chosen
    void setValue(const QVariant &v);
signals:
    void valueChanged();
private:
    QButtonGroup *FGroup;
    QVariantList FValues;
};

class TCustomDictFM : public TfmDialog {
    Q_OBJECT
public:
    // For a grid frame: the list's view and the Edit procedure's name.
    TCustomDictFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);
    // On a bare dataset: its columns are the dataset's fields.
    TCustomDictFM(TListDataset *ADS, const QString &AProcName, QWidget *parent = nullptr);
    ~TCustomDictFM() override;

    QString FProcName;
    bool FEditMode = false;
    QVariantList DataArray;
    QPointer<TGridView> GridView;
    QString ExecuteError;
    QPointer<TListDataset> Dataset;
    QString uppers;
    // Columns the list computes (upper-cased names): shown, never typed into.
    QStringList ComputedFields;

    virtual void SetEditMode(bool AEditMode);
    virtual void CreateDataArray();
    QLabel *CreateLabel(QWidget *AParent, const QString &ACaption, const QString &AName);

    // A label's caption as the user wrote it, and setting it (which also names the
    // label's editor for screen readers and automation).
    static QString labelCaption(const QLabel *label);
    static void setLabelCaption(QLabel *label, const QString &caption);
    // Names an editor by its field's caption for screen readers and automation (a button
    // editor's button too); a group or check box that is the editor shows it as its title.
    static void nameEditor(QWidget *editor, const QString &caption);

    // The fields the card shows: the grid's columns, or the dataset's fields.
    struct TCardField {
        QString fieldName;
        TColumnDesc desc;
        QString caption;
        QPointer<TListDataset> lookup;
    };
    QVector<TCardField> cardFields() const;

    // Editors made so far, by field (tests and descendants read them).
    QWidget *editorOf(const QString &fieldName) const;
    // True when the user changed something not yet saved.
    bool dataChanged() const;

protected:
    virtual void CreateControls() = 0;
    virtual void DoCreateLabel(QLabel *label) = 0;
    virtual bool IsEnabled() const;
    virtual void AlignControl(QWidget *AControl, QWidget *AParent) = 0;

    enum class TEditorKind { Text, Money, Date, DateTime, Lookup, LookupEditList, Button, Check, Radio };
    // Creates (or, for a check box or radio group, binds) an editor for a field and
    // fills it from the current row; later changes go straight into the row.
    QWidget *createEditor(const TCardField &field, TEditorKind kind, QWidget *parent, const QString &name);
    void bindEditor(QWidget *editor, const TCardField &field, TEditorKind kind);
    void loadEditors();

    void FormShow() override;
    bool closeQuery() override;
    // Checks, posts and calls the Edit procedure; false leaves the card open.
    bool save();
    // A card's own rule on the row as typed: why it may not be saved, or empty.
    virtual QString rowError() const { return {}; }
    // Runs the Edit procedure with the data array; a card whose save is more than
    // this one call does all of its writes here.
    virtual void ExecuteEdit();
    void actOKExecute();
    void actCancelExecute();

private:
    struct TBoundEditor {
        QPointer<QWidget> editor;
        TCardField field;
        TEditorKind kind;
        bool invalid = false;   // holds text that is not a value of its kind
    };
    void editorChanged(TBoundEditor &b);
    bool validate(QString &message);
    QVector<TBoundEditor> FEditors;
    bool FLoading = false;
};

// A QComboBox over a lookup list: shows FIELD, holds ID.
class QComboBox;
void fillLookupCombo(QComboBox *combo, TListDataset *lookup, const QString &displayField);
