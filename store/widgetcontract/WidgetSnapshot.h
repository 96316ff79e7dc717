#pragma once

#include "core/Date.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// What the application shows the widget: today's rows ("WidgetTodayV2.json").
struct WidgetSnapshot {
    // The application writes at most this many rows.
    static constexpr qsizetype maximumTasks = 100;

    Date generatedAt;
    QList<WidgetTask> tasks;
    // The interface language as a locale: "ru_RU", "en_US", "zh_CN", "ja_JP", "es_ES", "de_DE".
    QString language;
    // Full access to calendars or to reminders.
    bool hasAccess = false;

    // Compact JSON without white space.
    QByteArray encode() const;
    // None unless the bytes are one object with every key of the right type.
    static std::optional<WidgetSnapshot> decode(const QByteArray &bytes);

    bool operator==(const WidgetSnapshot &) const = default;
};

} // namespace talvor
