#pragma once
// "Проверить базу": the engine checks the whole database file and the administrator
// reads what it found, in Russian.

class QWidget;

namespace CheckDatabase {
void run(QWidget *parent);
}
