#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The widget's own fixed texts in six languages. The language is a locale identifier: the
// snapshot's, or the system's without a snapshot; only its first two characters count
// ("zh_CN" and "zh-Hans_CN" are Chinese, "de_CH" German), and any other language is English.
class WidgetText {
public:
    enum class Key { Today, Tasks, Add, Empty, Open, Access, Stale, Pending, Retry };

    WidgetText() = delete;

    // The key named exactly "today" ... "retry"; none for any other text.
    static std::optional<Key> key(QStringView raw);
    static QString text(Key key, QStringView language);
};

} // namespace talvor
