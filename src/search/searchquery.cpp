/*
 * Turns what the user typed into a checked search query and decides whether a value or a field
 * matches it. A plain query is folded unit by unit through a shared table and compared with values
 * folded the same way, while a regular expression is compiled once with a backtracking limit in
 * front. In both, ё and е count as the same letter, in the query as well as in the value. A query
 * that fails a check keeps its problem and error text and matches nothing. A scope narrows the
 * search to fields by a tag pattern and, if given, a subfield code.
 */
#include "searchquery.h"

#include "core/text.h"

#include <algorithm>
#include <memory>

namespace Corvella {

namespace {

// SearchFold of every 16-bit unit.
const char16_t *foldTable()
{
    // Built on first use; the initialization of a local static is thread-safe, so searching
    // threads may get here together. With 0x10000 entries, any char16_t is a valid index.
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            char16_t f = char16_t(c);
            // Half of a surrogate pair has no case of its own and stays as it is. One unit always
            // folds to one unit, so folding never changes a length.
            if (!QChar::isSurrogate(c))
                f = QChar::toCaseFolded(char16_t(c));
            // ё folds to itself; Ё to ё.
            if (f == u'ё')
                f = u'е';
            t[c] = f;
        }
        return t;
    }();
    return table.get();
}

bool isTagPatternCharacter(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() != 0x7F && c != u'$';
}

// The value with ё and Ё read as е and Е, when it holds either; else the value as it is.
QStringView withoutYo(QStringView value, QString &scratch)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] != u'ё' && value[i] != u'Ё')
        ++i;
    // The usual value has neither letter and is returned without a copy. Otherwise the result is a
    // view of scratch, which must outlive its use.
    if (i == value.size())
        return value;
    scratch = value.toString();
    for (; i < scratch.size(); ++i) {
        if (scratch[i] == u'ё')
            scratch[i] = u'е';
        else if (scratch[i] == u'Ё')
            scratch[i] = u'Е';
    }
    return scratch;
}

// QRegularExpression tells a match that PCRE2 gave up on only as an invalid match of a valid
// expression: no match, and isValid() false.
ValueMatch outcome(const QRegularExpressionMatch &match)
{
    if (match.hasMatch())
        return ValueMatch::Yes;
    return match.isValid() ? ValueMatch::No : ValueMatch::GaveUp;
}

} // namespace

char16_t SearchFold(char16_t c)
{
    return foldTable()[c];
}

std::optional<SearchScope> SearchScope::parse(QStringView text)
{
    text = Trim(text);
    SearchScope scope;
    if (text.isEmpty() || text == u"*")
        return scope;
    const qsizetype dollar = text.indexOf(u'$');
    const QStringView tag = dollar < 0 ? text : text.first(dollar);
    // "200$a" splits into tag "200" and code "a"; "20" and "2000" are refused.
    if (tag.size() != 3)
        return std::nullopt;
    for (const QChar c : tag) {
        if (!isTagPatternCharacter(c))
            return std::nullopt;
    }
    if (dollar >= 0) {
        const QStringView code = text.sliced(dollar + 1);
        if (code.size() != 1 || code[0].unicode() < 0x20 || code[0].unicode() == 0x7F)
            return std::nullopt;
        scope.subfieldCode = code[0];
    }
    // Upper case here lets takesTag compare without folding the pattern: "7xx" is kept as "7XX".
    scope.tagPattern = tag.toString().toUpper();
    // Only a bare "001" is the identifier scope; "001$a" stays a field scope with a subfield.
    scope.kind = scope.tagPattern == u"001" && !scope.subfieldCode ? Identifier : Fields;
    if (scope.kind == Identifier)
        scope.tagPattern.clear();
    return scope;
}

QString SearchScope::text() const
{
    switch (kind) {
    case AnyField: return {};
    case Identifier: return QStringLiteral("001");
    case Fields: break;
    }
    return subfieldCode ? tagPattern + u'$' + *subfieldCode : tagPattern;
}

bool SearchScope::takesTag(QStringView tag) const
{
    switch (kind) {
    case AnyField: return true;
    case Identifier: return tag == u"001";
    case Fields: break;
    }
    if (tag.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const char16_t p = tagPattern[i].unicode();
        char16_t c = tag[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        else if (c > 0x7F)
            c = QChar::toUpper(c);
        // An X in the pattern takes any character: "7XX" takes "700" and "7ab", but not "801".
        if (p != u'X' && p != c)
            return false;
    }
    return true;
}

SearchQuery::SearchQuery(const QString &text, const SearchScope &scope, bool regularExpression)
    : m_text(text), m_scope(scope), m_regex(regularExpression), m_problem(QueryProblem::None)
{
    // Trimming only serves this test. The blanks around a query that has other text are kept and
    // must match too.
    if (Trim(text).isEmpty()) {
        fail(QueryProblem::Empty, QStringLiteral("Введите текст для поиска"));
        return;
    }
    if (text.size() > MaxLength) {
        fail(QueryProblem::TooLong, QStringLiteral("Запрос длиннее %1 знаков").arg(MaxLength));
        return;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            fail(QueryProblem::ControlCharacter,
                 QStringLiteral("В запросе есть управляющий знак %1").arg(QString(QChar(ControlSign(c.unicode())))));
            return;
        }
    }
    if (m_regex) {
        QString scratch;
        const QString pattern = withoutYo(text, scratch).toString();
        // PCRE2 gives up on a value after MatchLimit steps of backtracking: Qt sets no limit of
        // its own, and the pattern may lower PCRE2's.
        const QString limit = QStringLiteral("(*LIMIT_MATCH=%1)").arg(MatchLimit);
        // \w, \b and the classes take the letters of every script, Cyrillic included.
        m_expression = QRegularExpression(limit + pattern, QRegularExpression::CaseInsensitiveOption |
                                                               QRegularExpression::UseUnicodePropertiesOption);
        // The error offset counts the limit prefix, so its length is taken off and 1 added: with a
        // prefix of 20 characters, offset 23 is shown as position 4.
        if (!m_expression.isValid()) {
            fail(QueryProblem::BadRegularExpression,
                 QStringLiteral("Ошибка в регулярном выражении (позиция %1): %2")
                     .arg(std::max<qsizetype>(0, m_expression.patternErrorOffset() - limit.size()) + 1)
                     .arg(m_expression.errorString()));
            return;
        }
        // Compiled now, before threads share it.
        m_expression.optimize();
        m_joinedValuesTell = true;
        // These can depend on where the text begins or ends, so a miss over joined values would
        // not prove a miss in each one. The test is a coarse substring search: a harmless "(?:"
        // also turns the shortcut off, which costs only time.
        for (const char16_t *reads : {u"\\A", u"\\z", u"\\Z", u"\\G", u"(?"})
            m_joinedValuesTell = m_joinedValuesTell && !pattern.contains(QStringView(reads));
        return;
    }
    m_folded.reserve(size_t(text.size()));
    for (const QChar c : text)
        m_folded.push_back(SearchFold(c.unicode()));
}

SearchQuery SearchQuery::parse(const QString &text, QStringView scope, bool regularExpression)
{
    const std::optional<SearchScope> parsed = SearchScope::parse(scope);
    // An unreadable scope is replaced by the default one so that the text is still checked; a
    // problem with the text is reported before one with the scope.
    SearchQuery query(text, parsed.value_or(SearchScope()), regularExpression);
    if (!parsed && query.isValid()) {
        query.fail(QueryProblem::BadScope,
                   QStringLiteral("Неверная область поиска «%1»: нужно поле (200), подполе (200$a), "
                                  "диапазон (7XX$a) или 001")
                       .arg(scope.toString()));
    }
    return query;
}

QRegularExpression SearchQuery::compileExpression(bool lines) const
{
    // The stored pattern already has the limit prefix and no ё. With lines set, ^ and $ also match
    // at the line breaks between joined values.
    QRegularExpression expression(m_expression.pattern(), m_expression.patternOptions() |
                                                              (lines ? QRegularExpression::MultilineOption
                                                                     : QRegularExpression::NoPatternOption));
    expression.optimize();
    return expression;
}

ValueMatch SearchQuery::matchValue(const QRegularExpression &expression, QStringView value)
{
    QString scratch;
    // The match may refer to scratch, so it is reduced to a ValueMatch before scratch goes away.
    return outcome(expression.match(withoutYo(value, scratch)));
}

ValueMatch SearchQuery::matchValueWithoutYo(const QRegularExpression &expression, QStringView value)
{
    return outcome(expression.match(value));
}

void SearchQuery::fail(QueryProblem problem, const QString &text)
{
    // Clearing both compiled forms leaves nothing half-built to search with; the text and scope
    // stay.
    m_problem = problem;
    m_error = text;
    m_folded.clear();
    m_expression = QRegularExpression();
}

ValueMatch SearchQuery::matchValue(QStringView value) const
{
    // Needed before the plain search below, which reads the first folded unit: a failed query has
    // none.
    if (!isValid())
        return ValueMatch::No;
    if (m_regex)
        return matchValue(m_expression, value);
    const qsizetype m = qsizetype(m_folded.size());
    // The last position where the query still fits: 4 units and a query of 2 give starts 0 to 2.
    const qsizetype last = value.size() - m;
    if (last < 0)
        return ValueMatch::No;
    const char16_t *table = foldTable();
    const char16_t *v = value.utf16();
    const char16_t *q = m_folded.data();
    const char16_t first = q[0];
    for (qsizetype i = 0; i <= last; ++i) {
        if (table[v[i]] != first)
            continue;
        qsizetype j = 1;
        while (j < m && table[v[i + j]] == q[j])
            ++j;
        if (j == m)
            return ValueMatch::Yes;
    }
    return ValueMatch::No;
}

bool SearchQuery::matchesField(const Record &record, const RecordField &field) const
{
    if (!isValid() || !m_scope.takesTag(field.tag))
        return false;
    // One matching value is enough for the field.
    return AnyFieldValue(record, field, m_scope.valueCode(), [this](QStringView value) { return matchesValue(value); });
}

} // namespace Corvella
