#include "app/uUserCardFM.h"

#include "db/uDataDM.h"
#include "ui/uMessages.h"

#include <QLineEdit>

static const QString kPassword = QStringLiteral("PASSWORD");
static const QString kState = QStringLiteral("STATE_LKP_STATES_F_STATE_NAME");

const QString TUserCardFM::NonAsciiPasswordText =
    QStringLiteral("Пароль может содержать только латинские буквы, цифры и знаки.\r\n"
                   "Русские буквы и другие символы не из латиницы в пароле не допускаются.");
const QString TUserCardFM::BlockAdminText =
    QStringLiteral("Встроенного администратора (пользователь 1) нельзя заблокировать:\r\n"
                   "без него в программу может стать некому войти.");

TUserCardFM::TUserCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TDictFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("UserCardFM"));
}

QString TUserCardFM::checkValues(int userId, const QVariant &password, const QVariant &state)
{
    if (!password.isNull()) {
        // The digest turns every non-Latin character into "?", so such a password
        // would let in anyone who types any letters of the same count.
        const QString p = password.toString();
        for (QChar c : p)
            if (c.unicode() > 127)
                return NonAsciiPasswordText;
    }
    if (userId == 1 && state.toInt() != 1)
        return BlockAdminText;
    return {};
}

QString TUserCardFM::rowError() const
{
    if (!Dataset)
        return {};
    return checkValues(Dataset->fieldValue(QStringLiteral("ID")).toInt(), Dataset->fieldValue(kPassword),
                       Dataset->fieldValue(kState));
}

void TUserCardFM::FormShow()
{
    TDictFM::FormShow();
    if (auto *ed = qobject_cast<QLineEdit *>(editorOf(kPassword))) {
        maskAsPassword(ed);
        ed->setEchoMode(QLineEdit::Password);
    }
}

void TUserCardFM::CreateDataArray()
{
    TDictFM::CreateDataArray();
    // Values go by position: ID, USER_NAME, PASSWORD, ... Only a typed password is
    // replaced; an untouched one is null and the procedure keeps the stored digest.
    const int pos = [this] {
        int i = 0;
        for (const TCardField &f : cardFields()) {
            if (f.fieldName.compare(kPassword, Qt::CaseInsensitive) == 0)
                return i;
            ++i;
        }
        return -1;
    }();
    if (pos >= 0 && pos < DataArray.size() && !DataArray.at(pos).isNull())
        DataArray[pos] = TDataDM::MD5(DataArray.at(pos).toString());
}
