#include "db/uDataDM.h"

#include "db/uPlatform.h"

#include <QFileInfo>

bool TDataDM::programFolderReadOnly() const
{
    // Root may write an installed folder too, and must not use up the files every
    // other account's database still has to be upgraded with.
    return QFileInfo::exists(FProgramFolder + programFolderMarker()) || !Platform::folderWritable(FProgramFolder);
}

QString TDataDM::documentFolder() const
{
    return (programFolderReadOnly() ? UserIniFolder : FProgramFolder) + QStringLiteral("doc/");
}

QString TDataDM::templateFile(const QString &fileName) const
{
    if (programFolderReadOnly()) {
        const QString own = UserIniFolder + QStringLiteral("templates/") + fileName;
        if (QFileInfo(own).isFile())
            return own;
    }
    return FProgramFolder + QStringLiteral("templates/") + fileName;
}
