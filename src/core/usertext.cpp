#include "usertext.h"

#include "regularfile.h"

#include <cerrno>

namespace Corvella {

namespace {

// The error numbers a file open or read meets, with their texts.
const UserTextPattern SystemReasons[] = {
    {"ENOENT", u"нет такого файла или папки"},
    {"ENOTDIR", u"часть пути — не папка"},
    {"EISDIR", u"это папка"},
    {"EACCES", u"нет доступа"},
    {"EPERM", u"действие не разрешено"},
    {"ELOOP", u"слишком много символических ссылок"},
    {"ENAMETOOLONG", u"слишком длинное имя файла"},
    {"EIO", u"ошибка ввода-вывода"},
    {"ENOMEM", u"недостаточно памяти"},
    {"EMFILE", u"открыто слишком много файлов"},
    {"ENFILE", u"в системе открыто слишком много файлов"},
    {"EFBIG", u"файл слишком велик"},
    {"EOVERFLOW", u"файл слишком велик"},
    {"ENXIO", u"нет такого устройства или адреса"},
};

const int SystemReasonNumbers[] = {ENOENT, ENOTDIR, EISDIR, EACCES, EPERM, ELOOP, ENAMETOOLONG,
                                   EIO, ENOMEM, EMFILE, ENFILE, EFBIG, EOVERFLOW, ENXIO};

static_assert(std::size(SystemReasons) == std::size(SystemReasonNumbers));

} // namespace

QString UserText::fill(const QString &pattern, const QStringList &args)
{
    // Values are put in one pass, so a value that holds "%2" stays as it is.
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            const int number = pattern[i + 1].digitValue();
            if (number >= 1 && number <= args.size()) {
                text += args[number - 1];
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

std::optional<QStringList> UserText::valuesIn(const QString &pattern, QStringView text)
{
    // The pattern's plain pieces around its marks: each value runs from one piece to the first
    // place after it where the next piece stands, the last piece ending the text.
    QStringList pieces(1);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            if (pattern[i + 1].digitValue() != pieces.size())
                return std::nullopt;
            pieces.append(QString());
            ++i;
            continue;
        }
        pieces.last() += pattern[i];
    }
    if (!text.startsWith(pieces.first()))
        return std::nullopt;
    qsizetype at = pieces.first().size();
    QStringList values;
    for (qsizetype n = 1; n < pieces.size(); ++n) {
        const QString &piece = pieces[n];
        const bool last = n + 1 == pieces.size();
        const qsizetype end = last ? text.size() - piece.size() : (piece.isEmpty() ? at : text.indexOf(piece, at));
        if (end < at || (last && !text.endsWith(piece)))
            return std::nullopt;
        values.append(text.sliced(at, end - at).toString());
        at = end + piece.size();
    }
    if (pieces.size() == 1 && text.size() != at)
        return std::nullopt;
    return values;
}

UserText UserTextPattern::with(const QStringList &args) const
{
    return {QString::fromLatin1(key), QString::fromUtf16(pattern), args};
}

const QList<UserTextPattern> &UserTexts::all()
{
    static const QList<UserTextPattern> patterns = [] {
        QList<UserTextPattern> list = {
            CannotOpenFile,      CannotReadFile,       CannotWriteFile,     ExportOntoItsSource, InvalidPropertyValue,
            PropertyNotFromText, PropertyReadOnly,     FileTooLong,         TextTooLong,         UnknownError,
            FileNotFound,        NotRegularFile,       ReadFailed,          WriteFailed,         FileChangedWhileRead,
            WholeNumberExpected, NumberOutOfRange,     TrueOrFalseExpected, NumberExpected,      NameOfExpected,
            SystemError,         SaveOntoRecordsFile,  ReplaceExistingFile, FileOverLimit,       CodeTablesFaults,
            FileTooLarge,
        };
        list += {StageFileOpen, StageStart, StageListCreate, StageTreeParents, StageTreeChilds, StageFinish, StageExport, RecordCounter, InitialRecordCounter, RowCounter, InitialRowCounter, GridColumnTitles, LeaderRowName, FormatUnimarcBibliographic, FormatUnimarcAuthority, FormatMarc21Bibliographic, FormatMarc21Authority, FormatUnknown, FindScopeAllFields, FindEmpty, FindTooLong, FindControlCharacter, FindBadScope, FindBadRegularExpression, ExportWritten, ExportWrittenAndSkipped, ExportNoteOfRecord, ExportNoteOfRecords, ExportNoteRecordSkipped, ExportNoteRecordsSkipped, ExportMoreNotes, ExportNotFinished, ExportRecordTitle, ExportRecordsTitle, ExportMnemonicFormat, ExportIsoUtf8Format, OpenFileTitle, SaveProblemsTitle, AllFiles, GoToTitle, GoToPrompt, DoNotShowAgain, SettingsNotSaved, CopyTooLong};
        for (const UserTextPattern &reason : SystemReasons)
            list.append(reason);
        return list;
    }();
    return patterns;
}

UserText SystemErrorReason(int error)
{
    for (std::size_t i = 0; i < std::size(SystemReasonNumbers); ++i) {
        if (SystemReasonNumbers[i] == error)
            return SystemReasons[i].with();
    }
    return UserTexts::SystemError.with({QString::number(error), SystemErrorText(error)});
}

} // namespace Corvella
