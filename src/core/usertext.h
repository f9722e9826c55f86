#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Texts the user reads in a message or an error report, kept apart from their values so that
// the window can show them in the interface language: each has a key, the program's Russian
// pattern with %1, %2 ... and the values for them.
namespace Corvella {

struct UserText
{
    QString key;
    QString pattern;
    QStringList args;

    // The pattern with the values put in; a pattern without a %N mark takes none.
    static QString fill(const QString &pattern, const QStringList &args);
    // The values that fill would put into pattern to give text, each %N of the pattern once and
    // in order; none when text does not read so.
    static std::optional<QStringList> valuesIn(const QString &pattern, QStringView text);
    // In Russian.
    QString text() const { return fill(pattern, args); }

    friend bool operator==(const UserText &, const UserText &) = default;
};

// A text of the catalogue below, ready to be given its values.
struct UserTextPattern
{
    const char *key;
    const char16_t *pattern;

    UserText with(const QStringList &args = {}) const;
};

namespace UserTexts {

// Failures that the general error report shows; the reason, where there is one, is the last
// value.
inline constexpr UserTextPattern CannotOpenFile{"CannotOpenFile", u"Не удаётся открыть файл \"%1\": %2"};
inline constexpr UserTextPattern CannotReadFile{"CannotReadFile", u"Не удаётся прочитать файл \"%1\": %2"};
inline constexpr UserTextPattern InvalidPropertyValue{"InvalidPropertyValue",
                                                      u"Недопустимое значение \"%1\" свойства %2.%3: %4"};
inline constexpr UserTextPattern PropertyNotFromText{"PropertyNotFromText", u"Свойство %1.%2 нельзя задать текстом"};
inline constexpr UserTextPattern PropertyReadOnly{"PropertyReadOnly", u"Свойство %1.%2 только для чтения"};
inline constexpr UserTextPattern CannotWriteFile{"CannotWriteFile", u"Не удалось записать файл \"%1\": %2"};
inline constexpr UserTextPattern ExportOntoItsSource{"ExportOntoItsSource",
                                                     u"Экспорт не пишет в файл, из которого читает: \"%1\""};
inline constexpr UserTextPattern SaveOntoRecordsFile{"SaveOntoRecordsFile",
                                                     u"Список замечаний не записывается поверх файла записей: \"%1\""};
inline constexpr UserTextPattern FileTooLong{"FileTooLong",
                                             u"Файл \"%1\" слишком велик: его текст длиннее %2 символов и не помещается в буфер"};
inline constexpr UserTextPattern FileTooLarge{
    "FileTooLarge", u"Файл \"%1\" слишком велик: в нём %2 байт, а в кодировке %3 открывается файл не больше %4 байт"};
inline constexpr UserTextPattern TextTooLong{"TextTooLong", u"Текст длиннее %1 символов не помещается в буфер"};
inline constexpr UserTextPattern UnknownError{"UnknownError", u"Неизвестная ошибка"};
// Messages.
inline constexpr UserTextPattern FileNotFound{"FileNotFound", u"Файл \"%1\" не найден."};
inline constexpr UserTextPattern ReplaceExistingFile{"ReplaceExistingFile", u"Файл \"%1\" уже существует. Заменить его?"};
// The faults, one a line, follow the colon (its value begins with a line break).
inline constexpr UserTextPattern CodeTablesFaults{"CodeTablesFaults", u"Таблицы кодов прочитаны не полностью:%1"};

// Reasons.
inline constexpr UserTextPattern NotRegularFile{"NotRegularFile", u"это не обычный файл, а канал, устройство или сокет"};
inline constexpr UserTextPattern ReadFailed{"ReadFailed", u"ошибка чтения"};
inline constexpr UserTextPattern WriteFailed{"WriteFailed", u"ошибка записи"};
inline constexpr UserTextPattern FileChangedWhileRead{"FileChangedWhileRead",
                                                      u"файл изменился или стал недоступен во время загрузки"};
inline constexpr UserTextPattern FileOverLimit{"FileOverLimit", u"файл больше %1 МБ"};
inline constexpr UserTextPattern WholeNumberExpected{"WholeNumberExpected", u"ожидается целое число"};
inline constexpr UserTextPattern NumberOutOfRange{"NumberOutOfRange", u"число вне допустимых пределов"};
inline constexpr UserTextPattern TrueOrFalseExpected{"TrueOrFalseExpected", u"ожидается True или False"};
inline constexpr UserTextPattern NumberExpected{"NumberExpected", u"ожидается число"};
inline constexpr UserTextPattern NameOfExpected{"NameOfExpected", u"ожидается одно из имён %1"};
// A system error without a text of its own here: its number and the system's text.
inline constexpr UserTextPattern SystemError{"SystemError", u"системная ошибка %1: %2"};

// The window's own texts. The stage labels and counters stand for those the logic writes (the
// dump keeps the logic's); lists are joined by "|".
inline constexpr UserTextPattern StageFileOpen{"StageFileOpen", u"Открытие файла"};
inline constexpr UserTextPattern StageStart{"StageStart", u"Начало"};
inline constexpr UserTextPattern StageListCreate{"StageListCreate", u"Создание списка"};
inline constexpr UserTextPattern StageTreeParents{"StageTreeParents", u"Построение дерева (родители)"};
inline constexpr UserTextPattern StageTreeChilds{"StageTreeChilds", u"Построение дерева (потомки)"};
inline constexpr UserTextPattern StageFinish{"StageFinish", u"Готово"};
inline constexpr UserTextPattern StageExport{"StageExport", u"Экспорт записей"};
inline constexpr UserTextPattern RecordCounter{"RecordCounter", u"Кол-во записей = %1"};
inline constexpr UserTextPattern InitialRecordCounter{"InitialRecordCounter", u"Количество записей=0"};
inline constexpr UserTextPattern RowCounter{"RowCounter", u"Кол-во строк = %1"};
inline constexpr UserTextPattern InitialRowCounter{"InitialRowCounter", u"Количество строк=0"};
inline constexpr UserTextPattern GridColumnTitles{"GridColumnTitles", u"№|Название|Код|Инд|Значение"};
inline constexpr UserTextPattern LeaderRowName{"LeaderRowName", u"Маркер"};
inline constexpr UserTextPattern FormatUnimarcBibliographic{"FormatUnimarcBibliographic",
                                                            u"RUSMARC/UNIMARC, библиографическая запись"};
inline constexpr UserTextPattern FormatUnimarcAuthority{"FormatUnimarcAuthority", u"RUSMARC/UNIMARC, авторитетная запись"};
inline constexpr UserTextPattern FormatMarc21Bibliographic{"FormatMarc21Bibliographic", u"MARC 21, библиографическая запись"};
inline constexpr UserTextPattern FormatMarc21Authority{"FormatMarc21Authority", u"MARC 21, авторитетная запись"};
inline constexpr UserTextPattern FormatUnknown{"FormatUnknown", u"формат записи не определён"};
inline constexpr UserTextPattern FindScopeAllFields{"FindScopeAllFields", u"все поля"};
inline constexpr UserTextPattern FindEmpty{"FindEmpty", u"Введите текст для поиска"};
inline constexpr UserTextPattern FindTooLong{"FindTooLong", u"Запрос длиннее %1 знаков"};
inline constexpr UserTextPattern FindControlCharacter{"FindControlCharacter", u"В запросе есть управляющий знак %1"};
inline constexpr UserTextPattern FindBadScope{
    "FindBadScope", u"Неверная область поиска «%1»: нужно поле (200), подполе (200$a), диапазон (7XX$a) или 001"};
inline constexpr UserTextPattern FindBadRegularExpression{"FindBadRegularExpression",
                                                          u"Ошибка в регулярном выражении (позиция %1): %2"};
inline constexpr UserTextPattern ExportWritten{"ExportWritten", u"Записано записей: %1"};
inline constexpr UserTextPattern ExportWrittenAndSkipped{"ExportWrittenAndSkipped", u"Записано записей: %1, не записано: %2."};
inline constexpr UserTextPattern ExportNoteOfRecord{"ExportNoteOfRecord", u"Запись %1: %2"};
inline constexpr UserTextPattern ExportNoteOfRecords{"ExportNoteOfRecords", u"Записи %1–%2: %3"};
inline constexpr UserTextPattern ExportNoteRecordSkipped{"ExportNoteRecordSkipped", u"Запись %1: %2 (не записана)"};
inline constexpr UserTextPattern ExportNoteRecordsSkipped{"ExportNoteRecordsSkipped", u"Записи %1–%2: %3 (не записаны)"};
inline constexpr UserTextPattern ExportMoreNotes{"ExportMoreNotes", u"… и ещё замечаний: %1"};
inline constexpr UserTextPattern ExportNotFinished{"ExportNotFinished", u"Экспорт не закончен. Прервать его и закрыть окно?"};
inline constexpr UserTextPattern ExportRecordTitle{"ExportRecordTitle", u"Экспорт записи"};
inline constexpr UserTextPattern ExportRecordsTitle{"ExportRecordsTitle", u"Экспорт записей"};
inline constexpr UserTextPattern ExportMnemonicFormat{"ExportMnemonicFormat", u"Мнемонический текст"};
inline constexpr UserTextPattern ExportIsoUtf8Format{"ExportIsoUtf8Format", u"ISO 2709 в UTF-8"};
inline constexpr UserTextPattern OpenFileTitle{"OpenFileTitle", u"Открыть файл"};
inline constexpr UserTextPattern SaveProblemsTitle{"SaveProblemsTitle", u"Сохранить список замечаний"};
inline constexpr UserTextPattern AllFiles{"AllFiles", u"Все файлы"};
inline constexpr UserTextPattern GoToTitle{"GoToTitle", u"Перейти к записи"};
inline constexpr UserTextPattern GoToPrompt{
    "GoToPrompt", u"Номер записи в файле (125), смещение в байтах (@4096, 0x1000) или идентификатор (=RU\\...):"};
inline constexpr UserTextPattern DoNotShowAgain{"DoNotShowAgain", u"Больше не показывать"};
inline constexpr UserTextPattern SettingsNotSaved{
    "SettingsNotSaved",
    u"Настройки не сохранены: файл настроек \"%1\" занят другой копией программы (её файл блокировки \"%2\")."};
inline constexpr UserTextPattern CopyTooLong{"CopyTooLong", u"Выделено %1 символов, а скопировать можно не больше %2: ничего не "
                                                            u"скопировано. Выделите меньше или возьмите записи через Файл - Экспорт."};

// Every pattern above and those of SystemErrorReason, each key once.
const QList<UserTextPattern> &all();

} // namespace UserTexts

// The reason of a failed system call: the common error numbers (ENOENT, EACCES, EISDIR ...)
// have texts of their own, keyed by their names; any other is SystemError with its number and
// the system's text.
UserText SystemErrorReason(int error);

} // namespace Corvella
