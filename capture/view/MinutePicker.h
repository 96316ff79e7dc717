#pragma once

#include "core/Date.h"

#include <QDateTime>
#include <QString>

class QDateTimeEdit;
class QWidget;

namespace talvor {

// The date and time pickers of the capture forms: local time, to the minute.

// A moment as the pickers show it, in the local zone.
QDateTime pickerDateTime(Date date);
// A locale's date-and-time format without its seconds.
QString withoutSeconds(QString format);
// A picker with a calendar popup that shows `format` without seconds.
QDateTimeEdit *minutePicker(const QString &format, QWidget *parent);

} // namespace talvor
