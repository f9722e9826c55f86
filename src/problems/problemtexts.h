#pragma once

#include "core/usertext.h"

#include <QList>

// The texts of the problems list, kept by key like the other user texts so that the window can
// show them in the interface language.
namespace Corvella::ProblemTexts {

// The directory and the data of a record disagree: fields by terminators, entries in the
// directory.
inline constexpr UserTextPattern ListsDiffer{"ProblemListsDiffer",
                                             u"Списки не равны: полей по разделителям %1, в справочнике %2"};
// The same, read through the directory by tolerant reading.
inline constexpr UserTextPattern ListsDifferReadByDirectory{
    "ProblemListsDifferReadByDirectory",
    u"Списки не равны: полей по разделителям %1, в справочнике %2; запись прочитана по справочнику"};
// A directory entry that points outside its record: tag, start, length.
inline constexpr UserTextPattern EntryOutsideRecord{"ProblemEntryOutsideRecord",
                                                    u"Поле %1 по справочнику лежит вне записи (начало %2, длина %3) и пропущено"};
// Leader positions (1-based, as "1-5, 13-17") and the leader's text there.
inline constexpr UserTextPattern LeaderNotNumeric{"ProblemLeaderNotNumeric",
                                                  u"Маркер записи не числовой в позициях %1: \"%2\""};
inline constexpr UserTextPattern BaseAddressBeyondRecord{"ProblemBaseAddressBeyondRecord",
                                                         u"Базовый адрес данных %1 лежит за концом записи длиной %2"};
inline constexpr UserTextPattern RecordLengthDiffers{"ProblemRecordLengthDiffers",
                                                     u"Длина записи в маркере %1, а в файле %2 байт"};

// Why a record has no node of its own in the tree.
inline constexpr UserTextPattern NoIdentifier{"ProblemNoIdentifier", u"Запись не в дереве: нет идентификатора (поле 001)"};
inline constexpr UserTextPattern ParentNotInFile{"ProblemParentNotInFile",
                                                 u"Запись не в дереве: родительской записи \"%1\" нет в этом файле"};
inline constexpr UserTextPattern ParentLaterAndLinked{
    "ProblemParentLaterAndLinked",
    u"Запись не в дереве: родительская запись \"%1\" стоит дальше в файле (запись %2) и сама связана"};
inline constexpr UserTextPattern LinkToItself{"ProblemLinkToItself", u"Запись не в дереве: ссылка на саму себя"};
inline constexpr UserTextPattern LinksInCircle{"ProblemLinksInCircle", u"Запись не в дереве: ссылки идут по кругу через \"%1\""};
inline constexpr UserTextPattern ParentNotPlaced{"ProblemParentNotPlaced",
                                                 u"Запись не в дереве: родительская запись \"%1\" сама не в дереве"};
// A record read through its directory: damaged, shown all the same.
inline constexpr UserTextPattern Damaged{"ProblemDamaged", u"Запись повреждена: прочитана по справочнику"};

// An identifier and the numbers of the records that have it.
inline constexpr UserTextPattern SharedIdentifier{"ProblemSharedIdentifier",
                                                  u"Идентификатор \"%1\" у нескольких записей: %2"};

// Characters between records, as the text holds them (a lone line feed of the file stands
// there as CR LF): their count and their names ("CR LF", "NUL", "0x1A"); before a record, or
// after the last one.
inline constexpr UserTextPattern BytesBeforeRecord{"ProblemBytesBeforeRecord",
                                                   u"Перед записью знаков между записями: %1 (%2)"};
inline constexpr UserTextPattern BytesBeforeRecordSkipped{"ProblemBytesBeforeRecordSkipped",
                                                          u"Перед записью знаков между записями: %1 (%2); пропущены"};
inline constexpr UserTextPattern BytesAfterLastRecord{"ProblemBytesAfterLastRecord",
                                                      u"После последней записи знаков: %1 (%2)"};

// The text ends at the file's first NUL, as the buffer's rule has it: its offset in the file and
// the bytes not shown from it on. Tolerant reading cuts only at a NUL inside a record.
inline constexpr UserTextPattern TextCutAtNul{"ProblemTextCutAtNul",
                                              u"Текст обрезан на нулевом байте %1: не показано %2 байт"};
// Tolerant reading left the NULs between records out of the text: how many, the first's offset.
inline constexpr UserTextPattern NulsBetweenRecordsSkipped{"ProblemNulsBetweenRecordsSkipped",
                                                           u"Нулевые байты между записями пропущены: %1, первый по смещению %2"};

// The character set: the code declared, the entry it names ("?" for none), the one used.
inline constexpr UserTextPattern CharSetDeclaredIn100a{"ProblemCharSetDeclaredIn100a",
                                                       u"Кодировка: 100 $a объявляет \"%1\" (%2), использована %3"};
inline constexpr UserTextPattern CharSetDeclaredInLeader{
    "ProblemCharSetDeclaredInLeader", u"Кодировка: маркер MARC 21 (позиция 09) объявляет \"%1\" (%2), использована %3"};
inline constexpr UserTextPattern CharSetNotDeclared{"ProblemCharSetNotDeclared",
                                                    u"Кодировка не объявлена (нет поля 100 $a), использована %1"};
inline constexpr UserTextPattern CharSetCodeUnknown{"ProblemCharSetCodeUnknown",
                                                    u"Объявленный код кодировки \"%1\" не из списка"};
// Non-ASCII bytes in a valid UTF-8 file, the set used instead.
inline constexpr UserTextPattern CharSetFileIsUtf8{"ProblemCharSetFileIsUtf8",
                                                   u"Файл — правильный UTF-8 (%1 байт не ASCII), а прочитан как %2"};
inline constexpr UserTextPattern CharSetReplacements{"ProblemCharSetReplacements",
                                                     u"При декодировании получено символов замены: %1, первый на байте %2"};
// The set tolerant reading chose from the bytes, and why.
inline constexpr UserTextPattern CharSetChosenUtf8{"ProblemCharSetChosenUtf8",
                                                   u"Кодировка выбрана по байтам: UTF-8 (файл — правильный UTF-8 с байтами не ASCII)"};
inline constexpr UserTextPattern CharSetChosenByLetters{
    "ProblemCharSetChosenByLetters",
    u"Кодировка выбрана по байтам: %1 (строчных букв среди символов не ASCII %2%, у %3 — %4%)"};
// The detection chose MARC-8 for its escapes, or UTF-16 for its byte-order mark.
inline constexpr UserTextPattern CharSetChosenMarc8{"ProblemCharSetChosenMarc8",
                                                    u"Кодировка выбрана по байтам: MARC-8 (в файле есть её escape-последовательности)"};
inline constexpr UserTextPattern CharSetChosenByMark{"ProblemCharSetChosenByMark",
                                                     u"Кодировка выбрана по байтам: %1 (файл начинается с метки порядка байтов)"};
inline constexpr UserTextPattern CharSetChosenByMarks{
    "ProblemCharSetChosenByMarks", u"Кодировка выбрана по байтам: %1 (диакритические знаки стоят перед гласными)"};
// MARC-8 fields that end in another set than ASCII: how many, the byte of the first one's end.
inline constexpr UserTextPattern CharSetEscapeNotClosed{
    "ProblemCharSetEscapeNotClosed",
    u"MARC-8: полей без возврата к ASCII в конце: %1, первое кончается на байте %2; следующие поля прочитаны с ASCII"};
// UTF-8 with faults, tolerantly chosen over another set, or kept: the share in percent of
// well-formed sequences above ASCII, the faulty ones, the offset of the first.
inline constexpr UserTextPattern CharSetChosenMostlyUtf8{
    "ProblemCharSetChosenMostlyUtf8",
    u"Кодировка выбрана по байтам: UTF-8 (правильных последовательностей %1%); ошибочных %2, первая на байте %3"};
inline constexpr UserTextPattern CharSetKeptUtf8{
    "ProblemCharSetKeptUtf8",
    u"Кодировка UTF-8 оставлена: правильных последовательностей %1%; ошибочных %2, первая на байте %3"};

// Records with nothing to read: one, or a run of them (first, last, count).
inline constexpr UserTextPattern EmptyRecord{"ProblemEmptyRecord", u"Запись пуста: два разделителя записей подряд"};
inline constexpr UserTextPattern EmptyRecords{"ProblemEmptyRecords",
                                              u"Записи %1–%2 пусты: разделители записей подряд (%3)"};
inline constexpr UserTextPattern LeaderOnlyRecord{"ProblemLeaderOnlyRecord", u"Запись из одного маркера: полей нет"};
inline constexpr UserTextPattern LeaderOnlyRecords{"ProblemLeaderOnlyRecords",
                                                   u"Записи %1–%2 из одного маркера: полей нет (%3)"};

// The last record lacks its record terminator: its bytes and their offset; tolerantly read to
// the end of the file.
inline constexpr UserTextPattern UnterminatedRecordLeftOut{
    "ProblemUnterminatedRecordLeftOut",
    u"Последняя запись без разделителя записи: %1 байт с байта %2 не прочитаны (прочесть: «читая всё»)"};
inline constexpr UserTextPattern UnterminatedRecordRead{
    "ProblemUnterminatedRecordRead", u"Последняя запись без разделителя записи: прочитана до конца файла"};
// Bytes after the last record too few for a leader: their count and the first one's offset.
inline constexpr UserTextPattern StrayBytesAfterLastRecord{"ProblemStrayBytesAfterLastRecord",
                                                           u"После последней записи лишние байты: %1, с байта %2; не запись"};
// UTF-8 byte-order marks between records left out: before one record, or a run of them.
inline constexpr UserTextPattern ByteOrderMarkSkipped{"ProblemByteOrderMarkSkipped",
                                                      u"Метка порядка байтов UTF-8 (EF BB BF) между записями пропущена"};
inline constexpr UserTextPattern ByteOrderMarksSkipped{
    "ProblemByteOrderMarksSkipped", u"Метки порядка байтов UTF-8 (EF BB BF) между записями пропущены перед записями %1–%2 (%3)"};
// The ISIS framing read: records, the line length, the line breaks left out, the set used.
inline constexpr UserTextPattern IsisFramingRead{
    "ProblemIsisFramingRead",
    u"Прочитан формат ISIS: записей %1; переводы строк через каждые %2 байт убраны (%3), «#» прочитаны как "
    u"разделители полей и записей, «^» как разделители подполей. ISIS пишет в кодовой странице DOS (часто cp850), "
    u"которой нет в списке: текст прочитан как %4"};

// Every pattern above, each key once.
const QList<UserTextPattern> &all();

} // namespace Corvella::ProblemTexts
