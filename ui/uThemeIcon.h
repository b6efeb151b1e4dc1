#pragma once
// Tool bar pictures from the desktop's icon theme, with the Adwaita theme (the
// adwaita-icon-theme package) where the desktop's lacks one, so every action shows
// a picture of one coherent set.

#include <QIcon>

QIcon themeIcon(const QString &name, const QIcon &fallback = {});
