#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Every pattern above and those of SystemErrorReason, each key once.
const QList<UserTextPattern> &all();

} // namespace UserTexts

// The reason of a failed system call: the common error numbers (ENOENT, EACCES, EISDIR ...)
// have texts of their own, keyed by their names; any other is SystemError with its number and
// the system's text.
UserText SystemErrorReason(int error);

} // namespace Corvella
