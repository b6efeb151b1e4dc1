/*
 * Answers --version, --help and -h on standard output before any GUI exists, and returns 0. Any
 * other first argument, or none, returns -1 so that start-up continues.
 */
#include "app/uCommandLine.h"

#include <cstdio>
#include <cstring>

int answerCommandLine(int argc, char **argv)
{
    // Only the first argument counts, as with DEBUG.
    if (argc < 2)
        return -1;
    const char *a = argv[1];
    // The comparison is exact and case-sensitive: "--Version" or "--version=x" falls through to -1
    // and the program starts.
    if (std::strcmp(a, "--version") == 0) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
        std::printf("Использование: velmora [DEBUG | --help | --version]\n"
                    "Шиномонтаж — Velmora: заказы, клиенты, автомобили, услуги, зарплата и документы\n"
                    "шиномонтажа и автосервиса.\n"
                    "\n"
                    "  DEBUG      режим разработчика: база данных создаётся заново при каждом запуске\n"
                    "  --help     показать эту справку и выйти\n"
                    "  --version  показать версию и выйти\n"
                    "\n"
                    "Данные пользователя: ~/.local/share/Velmora/ (база данных db/database.fdb,\n"
                    "документы установленной программы doc/, свои шаблоны документов templates/).\n"
                    "База данных на сервере Firebird: connection.ini там же или переменные\n"
                    "VELMORA_DB_TARGET, VELMORA_DB_USER и VELMORA_DB_PASSWORD.\n");
        return 0;
    }
    // Unrecognised arguments, DEBUG included, are left to the rest of start-up.
    return -1;
}
