/*
 * Converts link object types to the text stored in the links file and back; both directions use
 * the spellings in rawValue(), so they can't drift apart.
 */
#include "links/store/LinkObjectType.h"

#include <array>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Reading searches this list, not the enum: a type missing here would still be written by
// rawValue() but refused when the file is loaded.
constexpr std::array allTypes{LinkObjectType::Project, LinkObjectType::ReminderList, LinkObjectType::Reminder,
                              LinkObjectType::Note,    LinkObjectType::Contact,      LinkObjectType::Event};

} // namespace

QString rawValue(LinkObjectType type)
{
    switch (type) {
    case LinkObjectType::Project:
        return u"project"_s;
    case LinkObjectType::ReminderList:
        return u"reminderList"_s;
    case LinkObjectType::Reminder:
        return u"reminder"_s;
    case LinkObjectType::Note:
        return u"note"_s;
    case LinkObjectType::Contact:
        return u"contact"_s;
    case LinkObjectType::Event:
        return u"event"_s;
    }
    Q_UNREACHABLE();
}

std::optional<LinkObjectType> linkObjectTypeFromRawValue(QStringView text)
{
    for (const LinkObjectType type : allTypes) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

} // namespace talvor
