/*
 * Offers to make the connection settings file private when group or other users can read or write
 * it. A missing file, or one with none of those four bits set, passes at once.
 */
#include "app/uStartChecks.h"

#include "db/uDataDM.h"
#include "ui/uMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StartChecks {

bool connectionSettings(QWidget *parent)
{
    const QString file = TDataDM::connectionSettingsFile();
    if (!QFileInfo(file).isFile())
        return true;
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Execute bits are not checked: a file with mode 0644 has ReadGroup set and is reported, while
    // one with 0600 passes.
    if (!(QFile::permissions(file) & others))
        return true;
    const QString text = QStringLiteral("Файл настроек подключения %1 хранит пароль, но доступен другим "
                                        "пользователям этого компьютера.")
                             .arg(QDir::toNativeSeparators(file));
    if (DataDM)
        DataDM->logStartupWarning(text);
    if (!askOkCancel(parent, QStringLiteral("Безопасность"), text + QStringLiteral("\n\nОставить доступ к нему только вам?")))
        return false;
    // The new mode keeps only owner read and write, so 0644 becomes 0600. Declining, or failing to
    // change the mode, returns false.
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        showMessage(parent, QStringLiteral("Безопасность"),
                    QStringLiteral("Не удалось изменить права доступа к файлу %1.").arg(QDir::toNativeSeparators(file)),
                    QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace StartChecks
