/*
 * Holds the planning messages as compile-time constants and gathers them in `all`, the table
 * `liveDataMessage` searches. The Russian text doubles as the lookup key. A new constant is found
 * only once it is also listed in `all`, whose size is written out and has to grow with it.
 */
#pragma once

#include <QStringView>

#include <array>

namespace talvor {

// One message of the planning layer. Stored planning data and errors keep the Russian form;
// liveDataMessage shows it in the interface language.
struct LivePlanningText {
    // Compared character for character with stored texts. After a rewording, texts stored earlier
    // are recognised only if their old form stands in `formerRussian`, which has room for one.
    QStringView russian;
    // Display only: a stored English text is not looked up.
    QStringView english;
    // The Russian form earlier versions stored, where it was worded differently.
    QStringView formerRussian = {};
};

namespace LivePlanningTexts {

inline constexpr LivePlanningText unsupportedRecord{
    u"Формат слота или связи не поддерживается. Исходные данные сохранены.",
    u"Unsupported planning record. Original data was preserved."};
// A text stored in the third, former wording resolves to this entry too and is then shown in the
// current wording, Russian or English.
inline constexpr LivePlanningText accountChanged{
    u"Учётная запись облачной синхронизации изменилась. Данные сохранены локально; войдите в прежний аккаунт.",
    u"The cloud sync account changed. Local data is safe; sign in to the original account.",
    u"Учётная запись iCloud изменилась. Данные сохранены локально; войдите в прежний аккаунт."};
inline constexpr LivePlanningText cloudRecordsRemoved{
    u"Облачная зона или запись удалена. Автоматическое восстановление остановлено, локальные данные сохранены.",
    u"Cloud records were removed. Automatic recovery stopped; local data is safe."};
inline constexpr LivePlanningText incompatibleRecords{
    u"Получены несовместимые данные. Обмен остановлен, исходные записи сохранены.",
    u"Incompatible records received. Original records were preserved."};
// The two adjacent Russian literals join into one string, so the space that ends the first belongs
// to the key.
inline constexpr LivePlanningText signInRequired{
    u"Сервер синхронизации не настроен: добавьте его в Настройки > Сервер синхронизации, чтобы синхронизировать "
    u"слоты и связи.",
    u"No sync server is set up: add one in Settings > Sync Server to sync schedules and links.",
    u"Войдите в iCloud, чтобы синхронизировать слоты и связи."};
inline constexpr LivePlanningText migrationPending{
    u"Дождитесь завершения переноса локальных слотов и связей.",
    u"Wait for local schedules and links to finish migrating."};
inline constexpr LivePlanningText databaseOpenFailed{
    u"Не удалось открыть базу слотов и связей.",
    u"Could not open the schedules and links database."};
inline constexpr LivePlanningText databaseSaveFailed{
    u"Ошибка сохранения базы слотов и связей.",
    u"Could not save the schedules and links database."};
inline constexpr LivePlanningText databaseTooLarge{
    u"Слоты и связи не помещаются в базу: данных слишком много. Изменение не сохранено.",
    u"The schedules and links no longer fit in their database: there is too much data. The change was not saved."};
// The long dash is part of the key; a text with a hyphen in its place stays untranslated.
inline constexpr LivePlanningText documentTypePending{
    u"Документ ещё не загружен — тип уточняется",
    u"Document not downloaded yet — type pending"};
// Only a text that is exactly this word is translated, not a longer one containing it.
inline constexpr LivePlanningText transcript{u"Транскрипция", u"Transcript"};
inline constexpr LivePlanningText calendarOrList{u"Календарь / список", u"Calendar / list"};

// Every message liveDataMessage knows.
inline constexpr std::array<LivePlanningText, 12> all{
    unsupportedRecord, accountChanged,     cloudRecordsRemoved, incompatibleRecords,
    signInRequired,    migrationPending,   databaseOpenFailed,  databaseSaveFailed,
    databaseTooLarge,  documentTypePending, transcript,         calendarOrList,
};

} // namespace LivePlanningTexts
} // namespace talvor
