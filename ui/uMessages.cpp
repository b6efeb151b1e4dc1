/*
 * Shows the program's message boxes and turns database errors into plain sentences for the user.
 * Every dialog passes through run or askChoice, which hand the message to an installed hook
 * instead of building a box when one is set. refusalText matches a database error's text against
 * foreign-key, procedure-exception, uniqueness, lock, truncation, null and arithmetic patterns,
 * and uses the noun, holder and own-refusal tables to build "cannot delete" sentences. showError
 * shows those words with the engine's text as details, or just the engine's text when nothing
 * matched. A static initializer registers the write-conflict prompt with the unit of work at load
 * time.
 */
#include "ui/uMessages.h"
#include "db/uFbDatabase.h"
#include "db/uUnitOfWork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>

namespace {
// A function-local static is built on first use, so it exists before any static initializer in
// another translation unit calls setUiMessageHook or run.
TUiMessageHook &hook()
{
    static TUiMessageHook h;
    return h;
}

QMessageBox::StandardButton run(QWidget *parent, const TUiMessage &m)
{
    // With a hook set, no box is built and the hook's return value is taken as the button the user
    // pressed.
    if (hook())
        return hook()(m);
    QMessageBox box(m.icon, m.caption, m.text, m.buttons, parent);
    if (QAbstractButton *b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Да"));
    if (QAbstractButton *b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Нет"));
    if (!m.details.isEmpty()) {
        box.setDetailedText(m.details);
        // Qt's own captions of the details button are English without its translation.
        for (QAbstractButton *b : box.buttons())
            if (box.buttonRole(b) == QMessageBox::ActionRole) {
                b->setText(QStringLiteral("Подробнее"));
                // Using the button as the context object ties the connection's life to it; each
                // click flips the label between the two captions.
                QObject::connect(b, &QAbstractButton::clicked, b, [b] {
                    b->setText(b->text() == QStringLiteral("Подробнее") ? QStringLiteral("Скрыть подробности")
                                                                        : QStringLiteral("Подробнее"));
                });
            }
    }
    // exec returns the pressed standard button as an int, which is cast back.
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

// Setting an empty function brings back real dialogs, because run and askChoice test the hook for
// emptiness.
void setUiMessageHook(TUiMessageHook h) { hook() = std::move(h); }

namespace {
// A step that met another workstation's write asks the user at the active window.
const bool kConflictPromptSet = [] {
    // Runs once during static initialization; the prompt answers true only when the user picks Yes
    // at whatever window is active then.
    TUnitOfWork::setConflictPrompt([] {
        return run(QApplication::activeWindow(),
                   {QMessageBox::Question, QStringLiteral("Шиномонтаж"), QString::fromUtf8(kWriteConflictText),
                    QMessageBox::Yes | QMessageBox::No, {}}) == QMessageBox::Yes;
    });
    // The bool's value is never used; it exists only so the registration runs.
    return true;
}();
} // namespace

bool askOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    return run(parent, {QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, {}}) ==
           QMessageBox::Ok;
}

bool askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return run(parent, {QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, {}}) == QMessageBox::Yes;
}

QMessageBox::StandardButton askChoice(QWidget *parent, const QString &caption, const QString &text,
                                      const QList<QPair<QMessageBox::StandardButton, QString>> &buttons)
{
    // All buttons are joined into one flag set so that a hook sees the same choice a real box
    // would offer.
    QMessageBox::StandardButtons all;
    for (const auto &b : buttons)
        all |= b.first;
    // The hook gets neither the parent nor the custom button labels, only the standard buttons.
    if (hook())
        return hook()({QMessageBox::Question, caption, text, all, {}});
    QMessageBox box(QMessageBox::Question, caption, text, all, parent);
    for (const auto &b : buttons)
        if (QAbstractButton *button = box.button(b.first))
            button->setText(b.second);
    // Escape maps to Cancel only when Cancel is offered; otherwise QMessageBox keeps its own
    // escape rules.
    if (all.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Maps the clicked button back to its standard value, which is what callers compare against.
    return box.standardButton(box.clickedButton());
}

void showMessage(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon)
{
    run(parent, {icon, caption, text, QMessageBox::Ok, {}});
}

void showErrorText(QWidget *parent, const QString &text)
{
    // Falls back to the word for an error when the application has no display name.
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty())
        caption = QStringLiteral("Ошибка");
    run(parent, {QMessageBox::Critical, caption, text, QMessageBox::Ok, {}});
}

QString exceptionText(const std::exception &e)
{
    return errorMessage(e);
}

QString exceptionClassName(const std::exception &e)
{
    // Only EDatabaseError and its subclasses are told apart; every other exception gets the
    // generic name.
    if (dynamic_cast<const EDatabaseError *>(&e))
        return QStringLiteral("EDatabaseError");
    return QStringLiteral("Exception");
}

namespace {
struct TSetNoun {
    const char *set;
    const char *noun;     // whom or what is deleted (accusative)
    const char *pronoun;  // "него" / "неё"
};
// Looked up case-insensitively by nounOf; a set not listed gets a generic noun with the feminine
// pronoun.
const TSetNoun kNouns[] = {
    {"spAuto", "автомобиль", "него"},        {"spCust", "клиента", "него"},
    {"spEmpls", "сотрудника", "него"},       {"spServ", "услугу", "неё"},
    {"spSpaks", "группу услуг", "неё"},      {"spUsers", "пользователя", "него"},
    {"spRoles", "роль", "неё"},              {"spStates", "состояние", "него"},
    {"spPositions", "должность", "неё"},     {"spEmplStates", "состояние сотрудника", "него"},
    {"spOrders", "заказ", "него"},           {"spPayments", "платёж", "него"},
    {"spSalary", "начисление", "него"},      {"spModAuto", "марку", "неё"},
    {"spColAuto", "цвет", "него"},           {"spOrdServ", "услугу заказа", "неё"},
    {"spAutoOwner", "владельца", "него"},    {"spServEmpl", "исполнителя услуги", "него"},
    {"spOrdPay", "оплату", "неё"},           {"spSalType", "вид начисления", "него"},
};

// What holds a record, by the table that refers to it.
struct THolder {
    const char *set;     // nullptr: any
    const char *table;
    const char *phrase;  // %1: the pronoun
};
// The first matching entry wins, so set-specific rows sit before the nullptr rows for the same
// table: spCust with AUTOOWNER gets its own phrase, while spServ with AUTOOWNER falls through to
// the generic one.
const THolder kHolders[] = {
    {"spAuto", "AUTOOWNER", "у %1 есть владельцы"},
    {"spCust", "AUTOOWNER", "за %1 записаны автомобили"},
    {"spAuto", "ORDERS", "по %1 есть заказы"},
    {"spCust", "ORDERS", "у %1 есть заказы"},
    {"spEmpls", "ORDSERV", "у %1 есть работы в заказах"},
    {"spEmpls", "SALARY", "у %1 есть начисления зарплаты"},
    {"spEmpls", "SERVEMPL", "за %1 закреплены услуги"},
    {"spServ", "ORDSERV", "%1 есть в заказах"},
    {"spServ", "SERVEMPL", "за %1 закреплены сотрудники"},
    {"spOrders", "PAY", "по %1 есть платежи"},
    {"spOrders", "ORDPAY", "по %1 есть платежи"},
    {"spOrders", "ORDSERV", "в %1 есть услуги"},
    {nullptr, "AUTO", "есть автомобили с ней"},
    {nullptr, "AUTOOWNER", "есть автомобили, связанные с записью"},
    {nullptr, "ORDERS", "есть заказы, связанные с записью"},
    {nullptr, "ORDSERV", "есть услуги в заказах, связанные с записью"},
    {nullptr, "SERV", "есть услуги, связанные с записью"},
    {nullptr, "SERVEMPL", "есть услуги, связанные с записью"},
    {nullptr, "EMPLS", "есть сотрудники, связанные с записью"},
    {nullptr, "USERS", "есть пользователи, связанные с записью"},
    {nullptr, "SALARY", "есть начисления зарплаты, связанные с записью"},
    {nullptr, "PAY", "есть платежи, связанные с записью"},
    {nullptr, "ORDPAY", "есть платежи, связанные с записью"},
};

// The engine's own words of the exceptions the procedures raise, as sentences.
struct TOwnRefusal {
    const char *name;
    const char *phrase;   // a reason (after the colon) or, with no deleting, a whole sentence
};
// Consulted only when deleting; the key is the exception name captured from the engine's text.
const TOwnRefusal kOwn[] = {
    {"AUTO_HAS_OWNERS", "у него есть владельцы"},
    {"AUTO_HAS_ORDERS", "по нему были заказы"},
    {"ORDER_HAS_PAYMENT", "по нему есть платежи"},
};

QString nounOf(const QString &set, QString *pronoun)
{
    for (const TSetNoun &n : kNouns)
        if (set.compare(QLatin1String(n.set), Qt::CaseInsensitive) == 0) {
            *pronoun = QString::fromUtf8(n.pronoun);
            return QString::fromUtf8(n.noun);
        }
    *pronoun = QStringLiteral("неё");
    return QStringLiteral("запись");
}

// Example: set "spAuto", record " A 1 ", reason "у %1 есть владельцы" gives "Нельзя удалить
// автомобиль «A 1»: у него есть владельцы."; a blank record leaves just the noun.
QString cannotDelete(const QString &set, const QString &record, const QString &reason)
{
    QString pronoun;
    const QString noun = nounOf(set, &pronoun);
    const QString what = record.trimmed().isEmpty() ? noun : QStringLiteral("%1 «%2»").arg(noun, record.trimmed());
    return QStringLiteral("Нельзя удалить %1: %2.").arg(what, reason.arg(pronoun));
}
} // namespace

// An empty result means "no friendly words": it comes back for non-database exceptions and for
// text no pattern recognises.
QString refusalText(const std::exception &e, const QString &procSet, const QString &record, bool deleting)
{
    const auto *db = dynamic_cast<const EDatabaseError *>(&e);
    if (!db)
        return {};
    const QString text = db->message();
    // A reference from another table.
    static const QRegularExpression fk(QStringLiteral("FOREIGN KEY constraint \\S+ on table \"?([A-Z0-9_$]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // A foreign-key hit reads two ways: when deleting, or when the text says references are
    // present, the record is held by another table; otherwise the written row points at a value
    // that no longer exists.
    if (const auto m = fk.match(text); m.hasMatch()) {
        const QString table = m.captured(1).toUpper();
        if (deleting || text.contains(QLatin1String("references are present"), Qt::CaseInsensitive)) {
            for (const THolder &h : kHolders)
                if (table == QLatin1String(h.table) &&
                    (!h.set || procSet.compare(QLatin1String(h.set), Qt::CaseInsensitive) == 0))
                    return cannotDelete(procSet, record, QString::fromUtf8(h.phrase));
            // A table with no entry for this set, and no generic entry, still yields a
            // cannot-delete sentence with a general reason.
            return cannotDelete(procSet, record, QStringLiteral("на запись ссылаются другие данные"));
        }
        return QStringLiteral("Выбранное значение уже удалено из справочника. Обновите список и выберите заново.");
    }
    // An exception of the procedures: its name, then its own (Russian) message.
    static const QRegularExpression own(QStringLiteral("exception \\d+\\s*\\n-?([A-Z0-9_$]+)\\s*\\n-?([^\\n]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = own.match(text); m.hasMatch()) {
        const QString name = m.captured(1).toUpper();
        // Known names become a cannot-delete sentence only while deleting; otherwise the
        // procedure's own message is shown.
        if (deleting)
            for (const TOwnRefusal &o : kOwn)
                if (name == QLatin1String(o.name))
                    return cannotDelete(procSet, record, QString::fromUtf8(o.phrase));
        QString said = m.captured(2).trimmed();
        // An empty message gives an empty result, so showError falls back to the raw text.
        if (said.isEmpty())
            return {};
        if (!said.endsWith(QLatin1Char('.')))
            said += QLatin1Char('.');
        return said;
    }
    // These substring tests run only after the two patterns above failed, so a foreign-key or
    // procedure error is never reported as a duplicate.
    if (text.contains(QLatin1String("UNIQUE KEY constraint"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("attempt to store duplicate value"), Qt::CaseInsensitive))
        return QStringLiteral("Такая запись уже есть: значение должно быть единственным.");
    if (text.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive))
        return QStringLiteral("Эту запись сейчас изменяет другой пользователь. Повторите немного позже.");
    if (text.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive))
        return QStringLiteral("Слишком длинный текст: поле столько знаков не вмещает.");
    // Both substrings are required, so other validation errors fall through to the raw text.
    if (text.contains(QLatin1String("validation error for column"), Qt::CaseInsensitive) &&
        text.contains(QLatin1String("value \"*** null ***\""), Qt::CaseInsensitive))
        return QStringLiteral("Не заполнено обязательное поле.");
    if (text.contains(QLatin1String("arithmetic exception"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("numeric value is out of range"), Qt::CaseInsensitive))
        return QStringLiteral("Слишком большое число.");
    return {};
}

void showError(QWidget *parent, const std::exception &e, const QString &procSet, const QString &record, bool deleting)
{
    // The technical text is always taken, so the user still sees something when no friendly words
    // are found.
    const QString own = exceptionText(e);
    const QString words = refusalText(e, procSet, record, deleting);
    if (words.isEmpty()) {
        showErrorText(parent, own);
        return;
    }
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty())
        caption = QStringLiteral("Ошибка");
    // The friendly words go in the box and the technical text into its details, which enables the
    // toggle button set up in run.
    run(parent, {QMessageBox::Warning, caption, words, QMessageBox::Ok, own});
}
