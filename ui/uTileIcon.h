#pragma once
// The program's tool bar pictures: a coloured tile with a short sign on it, so that
// every action has a picture of its own without image files.

#include <QColor>
#include <QIcon>
#include <QString>

QIcon tileIcon(const QString &sign, const QColor &colour);
