/*
 * Builds a designed card by putting an editor into each design container whose object name matches
 * a card field's upper-cased name. CreateControls sorts the matched fields by where their
 * containers appear among the main panel's descendants, so editors are created, and tabbed
 * through, in design order. A radio group or check box container is bound as the editor itself; a
 * group box gets a new editor chosen by the column kind. Every created editor and its child
 * widgets pass key presses through eventFilter, where a plain Enter moves focus to the next field
 * box through FindNextCxControl. When that walk wraps past the card itself, it clicks the accept
 * button if OK is enabled.
 */
#include "ui/uComplexFM.h"
#include "ui/uGridFrame.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

TComplexFM::TComplexFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TCustomDictFM(AGridView, AProcName, parent)
{
    init();
}

TComplexFM::TComplexFM(TListDataset *ADS, const QString &AProcName, QWidget *parent)
    : TCustomDictFM(ADS, AProcName, parent)
{
    init();
}

void TComplexFM::init()
{
    setObjectName(QStringLiteral("ComplexFM"));
    setOkDefault(false);
}

// An item with no widget becomes a new group box on the main panel, named after its field. The
// first such box is kept in FFirstBox and is never replaced. The share is the stretch factor:
// items {"NAME", 2}, {"CODE"} give NAME twice CODE's width.
QHBoxLayout *TComplexFM::addBoxRow(QBoxLayout *into, std::initializer_list<TBoxItem> items, int minHeight)
{
    auto *h = new QHBoxLayout;
    h->setSpacing(2);
    for (const TBoxItem &item : items) {
        QWidget *w = item.widget;
        if (!w) {
            auto *gb = new QGroupBox(pnlMain);
            gb->setObjectName(item.name);
            if (!FFirstBox)
                FFirstBox = gb;
            w = gb;
        }
        // The minimum height applies to controls passed in as well as to the new boxes.
        if (minHeight > 0)
            w->setMinimumHeight(minHeight);
        h->addWidget(w, item.share);
    }
    into->addLayout(h);
    return h;
}

void TComplexFM::CreateControls()
{
    // The fields in the order the design lays out their containers: editors are made
    // in that order, and Tab walks them as they are made.
    const QList<QWidget *> design = pnlMain->findChildren<QWidget *>();
    // A field with no container of its name gets no editor. Only the first widget of that name in
    // descendant order is used.
    QList<QPair<QWidget *, TCardField>> fields;
    for (const TCardField &f : cardFields()) {
        const QString name = f.fieldName.toUpper();
        for (QWidget *w : design)
            if (w->objectName() == name) {
                fields.append({w, f});
                break;
            }
    }
    // A stable sort keeps cardFields order wherever two fields share one container.
    std::stable_sort(fields.begin(), fields.end(), [&design](const auto &a, const auto &b) {
        return design.indexOf(a.first) < design.indexOf(b.first);
    });
    for (const auto &[host, f] : fields) {
        // IsEnabled reads uppers, so it must hold this field's name before any enabled state below
        // is decided.
        uppers = f.fieldName.toUpper();
        const QString editorName = QStringLiteral("TCX") + uppers;
        // The radio group is both container and editor; it is bound only if nothing is bound to
        // the field yet, so a second CreateControls run does not bind it twice.
        if (auto *rg = qobject_cast<TRadioGroup *>(host)) {
            nameEditor(rg, f.caption);
            if (!editorOf(f.fieldName))
                bindEditor(rg, f, TEditorKind::Radio);
            rg->setEnabled(IsEnabled());
            continue;
        }
        if (auto *cb = qobject_cast<QCheckBox *>(host)) {
            nameEditor(cb, f.caption);
            QFont font = cb->font();
            font.setPointSize(10);
            cb->setFont(font);
            if (!editorOf(f.fieldName))
                bindEditor(cb, f, TEditorKind::Check);
            continue;
        }
        // A container that is neither a radio group, a check box nor a group box takes no editor.
        auto *gb = qobject_cast<QGroupBox *>(host);
        if (!gb)
            continue;
        nameEditor(gb, f.caption);
        // An editor named "TCX" plus the field already in the box is only renamed, not created
        // again, so rebuilding the controls does not duplicate editors.
        if (QWidget *made = gb->findChild<QWidget *>(editorName)) {
            nameEditor(made, f.caption);
            continue;
        }
        // Lookup, Dialog, Date and Money columns get their own editors; every other kind gets a
        // text field.
        TEditorKind kind = TEditorKind::Text;
        switch (f.desc.kind) {
        case TColumnKind::Lookup: kind = TEditorKind::LookupEditList; break;
        case TColumnKind::Dialog: kind = TEditorKind::Button; break;
        case TColumnKind::Date: kind = TEditorKind::DateTime; break;
        case TColumnKind::Money: kind = TEditorKind::Money; break;
        default: break;
        }
        QWidget *ed = createEditor(f, kind, gb, editorName);
        nameEditor(ed, f.caption);
        AlignControl(ed, gb);
        watch(ed);
    }
}

// With a box layout the editor sits at the bottom of its cell. With no layout, a new vertical
// layout with a stretch above it pushes the editor to the box's bottom edge.
void TComplexFM::AlignControl(QWidget *AControl, QWidget *AParent)
{
    if (auto *l = qobject_cast<QBoxLayout *>(AParent->layout())) {
        l->addWidget(AControl, 0, Qt::AlignBottom);
    } else if (AParent->layout()) {
        AParent->layout()->addWidget(AControl);   // the design's own layout stays
    } else {
        auto *v = new QVBoxLayout(AParent);
        v->setContentsMargins(4, 2, 4, 4);
        v->addStretch(1);
        v->addWidget(AControl);
    }
    AControl->setEnabled(IsEnabled());
    AControl->show();   // the card is already up when its editors are made
}

// Key presses reach the focused child, such as the line edit inside a TButtonEdit, so the filter
// goes on each current descendant as well as on the editor.
void TComplexFM::watch(QWidget *editor)
{
    editor->installEventFilter(this);
    for (QWidget *child : editor->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TComplexFM::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Only Return or Enter with no modifier is taken; other keys and Shift+Enter go to the
        // base filter.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->modifiers() == Qt::NoModifier) {
            // The editor is the direct child of its field's group box.
            QWidget *w = qobject_cast<QWidget *>(watched);
            // If no ancestor is a group box, the walk stops at the topmost widget, and
            // ControlKeyPress then finds no box to move from.
            while (w && w->parentWidget() && !qobject_cast<QGroupBox *>(w->parentWidget()))
                w = w->parentWidget();
            if (w) {
                ControlKeyPress(w);
                return true;
            }
        }
    }
    return TCustomDictFM::eventFilter(watched, event);
}

void TComplexFM::ControlKeyPress(QWidget *editor)
{
    if (auto *gb = qobject_cast<QGroupBox *>(editor->parentWidget()))
        FindNextCxControl(gb);
}

namespace {
// Returns the first direct child widget, in creation order, or null if the widget has none.
QWidget *firstChild(QWidget *w)
{
    const auto kids = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return kids.isEmpty() ? nullptr : kids.first();
}
} // namespace

void TComplexFM::FindNextCxControl(QWidget *gb)
{
    if (!gb)
        return;
    // Walk the tab order (every widget, focusable or not) from the field's box to the
    // next field box; passing the card itself means the walk has wrapped round.
    bool wrapped = false;
    // A candidate must lie inside the card, be visible and enabled, and be a group box or button.
    // Its first child must be enabled and not a list or grid. Example: with fields A, B, C, Enter
    // in C passes the card before reaching A, so OK is pressed instead of A being focused.
    for (QWidget *w = gb->nextInFocusChain(); w && w != gb; w = w->nextInFocusChain()) {
        if (w == this) {
            wrapped = true;
            continue;
        }
        if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled())
            continue;
        if (!qobject_cast<QGroupBox *>(w) && !qobject_cast<QAbstractButton *>(w))
            continue;
        // A detail list's own box is part of the list, not a field.
        if (qobject_cast<TGridFrame *>(w->parentWidget()))
            continue;
        QWidget *child = firstChild(w);
        if (!child || !child->isEnabled() || qobject_cast<QAbstractItemView *>(child) ||
            qobject_cast<TGridFrame *>(child))
            continue;
        if (!wrapped) {
            // Focus goes to the box's editor, and a line edit's text is selected so typing
            // replaces it.
            child->setFocus(Qt::TabFocusReason);
            if (auto *le = qobject_cast<QLineEdit *>(child))
                le->selectAll();
        } else if (actOK->isEnabled()) {
            AdvGlowButton1->click();
        }
        return;
    }
}

void TComplexFM::FormShow()
{
    TCustomDictFM::FormShow();
    // The walk starts after FirstGroupBox, so focus lands on the first field box that follows it
    // in the tab order; a null FirstGroupBox does nothing.
    if (!pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        FindNextCxControl(FirstGroupBox);
}

// The first box whose name matches, ignoring case, decides the result: its first child's text is
// read as an int. A non-numeric text, any other kind of editor, or no matching box gives 0.
int TComplexFM::GetIntValue(const QString &FieldName) const
{
    for (QGroupBox *gb : pnlMain->findChildren<QGroupBox *>()) {
        if (gb->objectName().compare(FieldName, Qt::CaseInsensitive) != 0)
            continue;
        QWidget *child = firstChild(gb);
        if (auto *le = qobject_cast<QLineEdit *>(child))
            return le->text().toInt();
        if (auto *be = qobject_cast<TButtonEdit *>(child))
            return be->text().toInt();
        return 0;
    }
    return 0;
}
