/*
 * Looks up the widget's fixed texts by key and language in a table built into the program. The
 * numeric value of a Key is the index into both the texts of a language and the raw key names, so
 * the enum and the two arrays must keep one order. A language is matched by its first two
 * characters, and English serves whatever has no row.
 */
#include "widget/model/WidgetText.h"

#include <QTextBoundaryFinder>

#include <array>

namespace talvor {
namespace {

// Must equal the number of keys. A row given fewer texts would still compile and hold null
// pointers at its end.
constexpr int keyCount = 9;

struct LanguageTexts {
    const char16_t *code;
    std::array<const char16_t *, keyCount> texts;
};

// In the order of WidgetText::Key.
const std::array<LanguageTexts, 6> table{{
    {u"en",
     {u"Today", u"Tasks", u"New task", u"Nothing for today", u"Open Talvor", u"Allow access in Talvor",
      u"Open Talvor to refresh", u"Saving\u2026", u"Retry completion"}},
    {u"ru",
     {u"Сегодня", u"Задачи", u"Новая задача", u"На сегодня дел нет", u"Открыть Talvor", u"Разрешите доступ в Talvor",
      u"Откройте Talvor для обновления", u"Сохранение\u2026", u"Повторить завершение"}},
    {u"de",
     {u"Heute", u"Aufgaben", u"Neue Aufgabe", u"Heute steht nichts an", u"Talvor öffnen", u"Zugriff in Talvor erlauben",
      u"Talvor zum Aktualisieren öffnen", u"Speichern\u2026", u"Abschließen erneut versuchen"}},
    {u"es",
     {u"Hoy", u"Tareas", u"Nueva tarea", u"No hay nada para hoy", u"Abrir Talvor", u"Permite el acceso en Talvor",
      u"Abre Talvor para actualizar", u"Guardando\u2026", u"Reintentar completar"}},
    {u"ja",
     {u"今日", u"タスク", u"新規タスク", u"今日の予定はありません", u"Talvorを開く", u"Talvorでアクセスを許可",
      u"Talvorを開いて更新", u"保存中\u2026", u"完了を再試行"}},
    {u"zh",
     {u"今天", u"任务", u"新建任务", u"今天没有待办事项", u"打开Talvor", u"请在Talvor中允许访问", u"打开Talvor以刷新",
      u"正在保存\u2026", u"重试完成"}},
}};

// Also in the order of WidgetText::Key, since key() casts the index found here straight to the
// enum.
constexpr std::array<const char16_t *, keyCount> rawKeys{u"today", u"tasks", u"add", u"empty", u"open",
                                                         u"access", u"stale", u"pending", u"retry"};

// The first two user-perceived characters of `language`, or all of it when shorter.
QStringView firstTwoCharacters(QStringView language)
{
    // Counts graphemes and not code units, so a letter is not cut off from its combining mark.
    // "ru-RU" gives "ru".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, language.data(), int(language.size()));
    qsizetype end = 0;
    for (int count = 0; count < 2; ++count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 past the end, which leaves a shorter text whole.
        if (next < 0)
            break;
        end = next;
    }
    return language.first(end);
}

} // namespace

std::optional<WidgetText::Key> WidgetText::key(QStringView raw)
{
    for (int index = 0; index < keyCount; ++index) {
        if (raw == QStringView(rawKeys[size_t(index)]))
            return Key(index);
    }
    return std::nullopt;
}

QString WidgetText::text(Key key, QStringView language)
{
    const QStringView code = firstTwoCharacters(language);
    // English is the first row and stays chosen when no code matches, as for "pt-BR". Moving
    // another language to the front would change the fallback.
    const LanguageTexts *chosen = &table.front();
    for (const LanguageTexts &texts : table) {
        // The comparison is case-sensitive: "de_AT" finds the German row, "DE" falls back to
        // English.
        if (code == QStringView(texts.code))
            chosen = &texts;
    }
    return QString::fromUtf16(chosen->texts[size_t(key)]);
}

} // namespace talvor
