#include "capture/view/MinutePicker.h"

#include <QDateTimeEdit>

namespace talvor {

QDateTime pickerDateTime(Date date)
{
    return date.toDateTime().toLocalTime();
}

QString withoutSeconds(QString format)
{
    return format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
}

QDateTimeEdit *minutePicker(const QString &format, QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    // The locale's own order and separators, to the minute.
    edit->setDisplayFormat(withoutSeconds(format));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace talvor
