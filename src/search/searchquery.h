#pragma once

#include "core/filetext.h"
#include "core/marcrecord.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Corvella {

// Where a query looks in a record.
//
// Written as the user types it: empty or "*" for the values of every field; "001" for the
// identifier; a tag ("200") or a tag pattern whose "X" stands for any character ("7XX", "2X0")
// for the fields of those tags; either followed by "$" and a subfield code ("200$a", "7XX$4")
// for those subfields only. Subfield codes are compared exactly, tag letters without regard to
// case.
struct SearchScope
{
    enum Kind { AnyField, Identifier, Fields };

    Kind kind = AnyField;
    // For Fields: three characters, 'X' standing for any.
    QString tagPattern;
    // For Fields: only subfields of this code; none for every value of the field.
    std::optional<QChar> subfieldCode;

    // The scope written as text; none when the text is not one.
    static std::optional<SearchScope> parse(QStringView text);
    // The scope as the user would write it ("" for every field).
    QString text() const;
    // Whether a field of this trimmed tag is searched.
    bool takesTag(QStringView tag) const;
    // The subfield code values are taken from; null for every value.
    QChar valueCode() const { return kind == Fields && subfieldCode ? *subfieldCode : QChar(); }
};

// Why a query cannot run.
enum class QueryProblem { None, Empty, TooLong, ControlCharacter, BadScope, BadRegularExpression };

// How matching a value with a regular expression ended: a match, none, or PCRE2 gave up before
// it could tell (its match, depth or heap limit: a pattern that backtracks without end).
enum class ValueMatch { No, Yes, GaveUp };

// The letter a plain query compares by: letters of every script without regard to case, and the
// Cyrillic ё (Ё) as е. One 16-bit unit stands for itself when it has no other.
char16_t SearchFold(char16_t c);

// What the user searches for: a text or a regular expression, and the scope. Made once, then
// read from any thread (const).
//
// A plain text matches a value that contains it, letters compared by SearchFold. A regular
// expression (QRegularExpression, Perl syntax) matches a value where it finds a match, letters
// without regard to case, ё and Ё in both the pattern and the value read as е and Е, and \w, \d
// and \b over the letters and digits of every script.
//
// The values of a record are the data of each subfield (after its code) of the fields that hold
// subfield delimiters, and the whole data of the fields that hold none (001, 005, ...); the
// indicators, the leader and the directory are not searched. So a query never spans two
// subfields or two fields.
class SearchQuery
{
public:
    // Longest query in characters.
    static constexpr qsizetype MaxLength = 4096;
    // The steps of backtracking PCRE2 takes over one value before it gives up (ValueMatch::
    // GaveUp): a few milliseconds. Its own default is ten times as many, which a pattern that
    // backtracks without end spends over every long value of a file.
    static constexpr int MatchLimit = 1'000'000;

    SearchQuery() = default;
    SearchQuery(const QString &text, const SearchScope &scope, bool regularExpression);
    // The scope written as text (see SearchScope::parse).
    static SearchQuery parse(const QString &text, QStringView scope, bool regularExpression);

    // Whether the query can run; otherwise problem() and errorText() say why.
    bool isValid() const { return m_problem == QueryProblem::None; }
    QueryProblem problem() const { return m_problem; }
    // A sentence for the user (Russian, as the window's texts), empty when the query is valid.
    const QString &errorText() const { return m_error; }

    const QString &text() const { return m_text; }
    const SearchScope &scope() const { return m_scope; }
    bool isRegularExpression() const { return m_regex; }
    // The text folded by SearchFold (plain queries).
    const std::u16string &foldedText() const { return m_folded; }

    // Whether a value matches (the scope aside); a match PCRE2 gave up on counts as none. Safe on
    // any thread.
    bool matchesValue(QStringView value) const { return matchValue(value) == ValueMatch::Yes; }
    // The same, saying when PCRE2 gave up.
    ValueMatch matchValue(QStringView value) const;

    // For a search that runs long on threads of its own: the regular expression compiled anew,
    // so that no two threads share one (a match takes a reference to it), and whether a value
    // matches it. lines: compiled so that ^ and $ also match at line breaks, which
    // matchesJoinedValues needs.
    QRegularExpression compileExpression(bool lines = false) const;
    static ValueMatch matchValue(const QRegularExpression &expression, QStringView value);
    // The same for a value in which ё and Ё already read as е and Е.
    static ValueMatch matchValueWithoutYo(const QRegularExpression &expression, QStringView value);
    // Whether matching the values of a record one by one may be left out where the expression
    // finds nothing in all of them joined by line feeds (compiled with lines): true unless it
    // holds what reads differently there (\A, \z, \Z, \G, a group option or a lookaround).
    bool joinedValuesTell() const { return m_joinedValuesTell; }
    // Whether a field of record has a value in scope that matches: what a view marks.
    bool matchesField(const Record &record, const RecordField &field) const;

private:
    void fail(QueryProblem problem, const QString &text);

    QString m_text;
    SearchScope m_scope;
    bool m_regex = false;
    QueryProblem m_problem = QueryProblem::Empty;
    QString m_error;
    std::u16string m_folded;
    QRegularExpression m_expression;
    bool m_joinedValuesTell = false;
};

// Calls visit(value) for every value of a field of record (see SearchQuery), only those of
// subfield code unless code is null; stops and returns true when visit does.
template <typename Visit>
bool AnyFieldValue(const Record &record, const RecordField &field, QChar code, Visit visit)
{
    if (!field.holdsDelimiter)
        return code.isNull() && visit(field.data);
    for (const Subfield &subfield : record.subfields(field)) {
        if (!subfield.isEmpty() && (code.isNull() || subfield.codeChar() == code) && visit(subfield.data))
            return true;
    }
    return false;
}

} // namespace Corvella
