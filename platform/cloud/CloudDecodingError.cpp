/*
 * Turns a failure to read back kept bytes into a sentence in one of two languages, chosen by what
 * the bytes held, and passes the untranslated detail along with it.
 */
#include "platform/cloud/CloudDecodingError.h"

#include "core/LocalizedText.h"
#include "core/ErrorText.h"

namespace talvor {

QString CloudDecodingError::description() const
{
    const QString sentence = subject == Subject::SystemFields
        ? localized(u"Не удалось прочитать служебные данные облачной записи",
                    u"The system data of a cloud record could not be read")
        : localized(u"Не удалось прочитать сохранённое состояние синхронизации",
                    u"The saved sync state could not be read");
    return describedWithFile(sentence, QString(), detail);
}

} // namespace talvor
