#pragma once
// Date fields whose minimum, shown blank, means "no date": Delete or Backspace
// empties them, and the calendar of an empty one opens at today.

class QDateTimeEdit;

void makeDateClearable(QDateTimeEdit *edit);
