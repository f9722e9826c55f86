/*
 * Turns what the user typed into a GoToRequest and then into a record number. ParseGoTo looks at
 * the text alone: it tries the marked forms first, then a plain number, and takes what is left as
 * an identifier. ResolveGoTo checks the request against the file through the lookups in GoToFile.
 * Failures travel as errorText with no record set. RecordAtByteOffset finds a record by halving
 * over ascending start offsets.
 */
#include "goto.h"

#include "core/text.h"

namespace Corvella {

namespace {

// A whole number of digits in base, at most 18 of them; none otherwise.
std::optional<qint64> readNumber(QStringView digits, int base)
{
    // The limits keep the value inside qint64: 18 decimal digits stay below 10^18 and 15
    // hexadecimal ones below 2^60.
    if (digits.isEmpty() || digits.size() > (base == 16 ? 15 : 18))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, base);
    // toLongLong takes a sign and blanks; a request does not.
    for (const QChar c : digits) {
        if (!(c.isDigit() && c.unicode() < 0x80) && !(base == 16 && QStringView(u"abcdefABCDEF").contains(c)))
            return std::nullopt;
    }
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool startsWithHexPrefix(QStringView text)
{
    // At least one character must follow the prefix, so "0x" typed alone is not an offset and ends
    // as an identifier in ParseGoTo.
    return text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

GoToRequest invalid(const QString &why)
{
    GoToRequest request;
    request.errorText = why;
    return request;
}

} // namespace

GoToRequest ParseGoTo(QStringView typed)
{
    const QStringView text = Trim(typed);
    if (text.isEmpty())
        return invalid(QStringLiteral("Введите номер записи, @смещение или идентификатор"));
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return invalid(QStringLiteral("В тексте есть управляющий знак"));
    }
    GoToRequest request;
    const QChar head = text[0];
    if (head == u'=') {
        request.identifier = Trim(text.sliced(1)).toString();
        if (request.identifier.isEmpty())
            return invalid(QStringLiteral("После «=» нужен идентификатор"));
        request.kind = GoToRequest::Identifier;
        return request;
    }
    if (head == u'@' || startsWithHexPrefix(text)) {
        // "@4096", "@0x1000" and "0x1000" all give 4096; without "@" the prefix is needed, as
        // plain digits mean a record number.
        const QStringView rest = head == u'@' ? Trim(text.sliced(1)) : text;
        const std::optional<qint64> offset = startsWithHexPrefix(rest) ? readNumber(rest.sliced(2), 16) : readNumber(rest, 10);
        if (!offset)
            return invalid(QStringLiteral("Смещение пишется числом: @4096 или 0x1000"));
        request.kind = GoToRequest::ByteOffset;
        request.number = *offset;
        return request;
    }
    const bool marked = head == u'#' || head == u'№';
    const QStringView digits = marked ? Trim(text.sliced(1)) : text;
    // An identifier made of digits alone, up to 18 of them, is read as a record number; "=" before
    // it selects the identifier.
    if (const std::optional<qint64> number = readNumber(digits, 10)) {
        request.kind = GoToRequest::RecordNumber;
        request.number = *number;
        return request;
    }
    if (marked)
        return invalid(QStringLiteral("После «%1» нужен номер записи").arg(head));
    request.kind = GoToRequest::Identifier;
    request.identifier = text.toString();
    return request;
}

GoToResult ResolveGoTo(const GoToRequest &request, const GoToFile &file)
{
    GoToResult result;
    switch (request.kind) {
    case GoToRequest::Invalid:
        result.errorText = request.errorText;
        break;
    case GoToRequest::RecordNumber:
        if (request.number >= 1 && request.number <= file.recordCount)
            result.record = qsizetype(request.number);
        else
            result.errorText = QStringLiteral("Нет записи с номером %1: в файле записей %2").arg(request.number).arg(file.recordCount);
        break;
    case GoToRequest::ByteOffset:
        // An empty std::function would throw when called, so a lookup that is not set gives the
        // same error as a search without result.
        if (file.recordAtByteOffset)
            result.record = file.recordAtByteOffset(request.number);
        if (!result.record)
            result.errorText = QStringLiteral("Смещение %1 лежит за последней записью файла").arg(request.number);
        break;
    case GoToRequest::Identifier:
        if (file.recordOfIdentifier)
            result.record = file.recordOfIdentifier(request.identifier);
        if (!result.record)
            result.errorText = QStringLiteral("Нет записи с идентификатором «%1»").arg(request.identifier);
        break;
    }
    return result;
}

std::optional<qsizetype> RecordAtByteOffset(qsizetype recordCount, const std::function<qint64(qsizetype)> &startOf,
                                            qint64 end, qint64 offset)
{
    if (recordCount < 1 || offset >= end)
        return std::nullopt;
    const qint64 first = startOf(1);
    if (first < 0 || offset < first)
        return std::nullopt;
    // The last record whose start is at or before offset: starts are ascending.
    qsizetype low = 1;
    qsizetype high = recordCount;
    while (low < high) {
        // Rounding up makes the loop end: with low 1 and high 2 the middle is 2, while rounding
        // down would give 1 and setting low to it would change nothing. For starts 0, 100, 250 and
        // offset 120, middle 2 (100) raises low to 2, then middle 3 (250) lowers high to 2: record
        // 2.
        const qsizetype middle = low + (high - low + 1) / 2;
        const qint64 start = startOf(middle);
        if (start < 0)
            return std::nullopt;
        if (start <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace Corvella
