#include "loading/charsetevidence.h"
#include "loading/textdecoding.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <vector>

using namespace Corvella;

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString DecodeAs(int entry, const QByteArray &bytes)
{
    return TextDecoding::forListIndex(entry).decode(bytes);
}

// Every character MARC-8 has: each 94-character set as G0 and as G1 (ASCII and ANSEL included),
// ANSEL without escapes, the short escapes to Greek symbols, subscripts and superscripts, and
// every three-byte code of EACC; each with the escapes that choose its set, an escape back to ASCII (G0) and ANSEL (G1),
// and a letter, so that a combining mark has its letter.
std::vector<QByteArray> Marc8Candidates()
{
    std::vector<QByteArray> out;
    const auto add = [&](const QByteArray &prefix, const QByteArray &code) {
        out.push_back(prefix + code + "\x1B(B\x1B)Ea");
    };
    for (const char set : {'B', 'E', 'N', 'Q', '3', '4', 'S', '2'}) {
        for (int b = 0x21; b <= 0x7E; ++b) {
            add(QByteArray("\x1B(") + set, QByteArray(1, char(b)));
            add(QByteArray("\x1B)") + set, QByteArray(1, char(b | 0x80)));
        }
    }
    // ANSEL above ASCII as a field holds it, without escapes.
    for (int b = 0xA1; b <= 0xFE; ++b)
        out.push_back(QByteArray(1, char(b)) + 'a');
    for (const char shortEscape : {'g', 'b', 'p'}) {
        for (int b = 0x21; b <= 0x7E; ++b)
            add(QByteArray("\x1B") + shortEscape, QByteArray(1, char(b)));
    }
    for (int a = 0x21; a <= 0x7E; ++a) {
        for (int b = 0x21; b <= 0x7E; ++b) {
            for (int c = 0x21; c <= 0x7E; ++c) {
                const char code[] = {char(a), char(b), char(c)};
                add("\x1B$1", QByteArray(code, 3));
            }
        }
    }
    return out;
}

// Every byte of ISO 5426 above ASCII, each with a letter after it.
std::vector<QByteArray> Iso5426Candidates()
{
    std::vector<QByteArray> out;
    for (int b = 0xA0; b <= 0xFF; ++b)
        out.push_back(QByteArray(1, char(b)) + 'a');
    return out;
}

} // namespace

// Our decoding of every code point a table defines (those it makes something of) against
// yaz-iconv, a program of its own, each read as a field of its own; yaz-iconv writes the mark
// after its letter without composing, so its text is composed before comparing.
TEST(LibrarySets, EveryCodePointAgreesWithYazIconv)
{
    const QString yazIconv = QStandardPaths::findExecutable(QStringLiteral("yaz-iconv"));
    if (yazIconv.isEmpty())
        GTEST_SKIP() << "yaz-iconv is not installed (Debian package yaz): the tables are not compared";
    const struct
    {
        int entry;
        const char *yazName;
        std::vector<QByteArray> candidates;
        qsizetype leastDefined; // a table smaller than this has lost characters
    } sets[] = {
        {EntryMarc8, "marc8", Marc8Candidates(), 16000},
        {EntryIso5426, "iso5426", Iso5426Candidates(), 70},
    };
    for (const auto &set : sets) {
        SCOPED_TRACE(set.yazName);
        const QByteArray fields = [&] {
            QByteArray all;
            for (const QByteArray &c : set.candidates)
                all += c + '\x1E';
            return all;
        }();
        const QStringList ours = DecodeAs(set.entry, fields).split(QChar(0x1E));
        ASSERT_EQ(ours.size(), qsizetype(set.candidates.size()) + 1);
        // yaz-iconv lets go of a mark that waits for its letter when its output buffer fills,
        // which happens every few dozen characters: the marks are given to it one at a time.
        const auto yaz = [&](const QByteArray &bytes) {
            QProcess run;
            run.start(yazIconv, {QStringLiteral("-f"), QString::fromLatin1(set.yazName), QStringLiteral("-t"), QStringLiteral("utf8")});
            run.write(bytes);
            run.closeWriteChannel();
            EXPECT_TRUE(run.waitForFinished(120000));
            return QString::fromUtf8(run.readAllStandardOutput()).normalized(QString::NormalizationForm_C);
        };
        QByteArray letters;
        QStringList expected;
        qsizetype defined = 0;
        for (size_t i = 0; i < set.candidates.size(); ++i) {
            const QString &text = ours[qsizetype(i)];
            // libyaz leaves out a code its table lacks: the field is the letter alone.
            if (text == u"a" || text.contains(QChar(0xFFFD)))
                continue;
            ++defined;
            const QByteArray field = set.candidates[i] + '\x1E';
            if (text.normalized(QString::NormalizationForm_D).startsWith(u'a')) {
                EXPECT_EQ(text + QChar(0x1E), yaz(field)) << field.toHex(' ').toStdString();
            } else {
                letters += field;
                expected.append(text);
            }
        }
        EXPECT_GE(defined, set.leastDefined);
        const QStringList theirs = yaz(letters).split(QChar(0x1E));
        ASSERT_EQ(theirs.size(), expected.size() + 1) << "yaz-iconv stopped early";
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], theirs[i]) << i;
    }
}

// What the field-by-field reading makes of the shapes real MARC-8 and ISO 5426 take.
TEST(LibrarySets, MarksFollowTheirLettersEscapesHoldWithinTheirFieldAndEachFieldStartsInAscii)
{
    const struct
    {
        const char *what;
        int entry;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a mark before its letter, composed", EntryMarc8, "D\xE8usseldorf", U("Düsseldorf")},
        {"two marks before one letter", EntryMarc8, "\xE3\xE1" "a", U("a\u0302\u0300").normalized(QString::NormalizationForm_C)},
        {"a mark with no composed letter stays a mark after it", EntryMarc8, "\xE8q", U("q\u0308")},
        {"an escape to Cyrillic and back mid-field", EntryMarc8, "Title: \x1B(NwOJNA\x1B(B 1869", U("Title: Война 1869")},
        {"an escape left open: the next field starts in ASCII", EntryMarc8, "\x1B(NwOJNA\x1E" "War\x1D",
         U("Война\u001EWar\u001D")},
        {"EACC in a field", EntryMarc8, "\x1B$1\x21\x30\x21\x1B(B!", U("一!")},
        {"a mark with no letter before the field ends", EntryMarc8, "ab\xE8\x1E" "c", U("ab\uFFFD\u001Ec")},
        {"ISO 5426: a mark before its letter", EntryIso5426, "K\xC9oln", U("Köln")},
        {"ISO 5426: letters of their own", EntryIso5426, "\xE8\xF8", U("Łł")},
        {"line breaks and the NUL as every set has them", EntryMarc8, QByteArray("a\nb\0c", 5), U("a\r\nb")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeAs(c.entry, c.bytes), c.text) << c.what;
}

// A field left in another set is read on and listed: how many, and where the first one ends.
TEST(LibrarySets, FieldsWithoutTheirEscapeBackToAsciiAreFound)
{
    const QByteArray bytes = "001\x1E\x1B(NwOJNA\x1E\x1B(NMIR\x1B(B\x1E\x1B$1\x21\x30\x21\x1D";
    const OpenEscapes open = FindOpenMarc8Escapes(bytes);
    EXPECT_EQ(open.fields, 2);
    EXPECT_EQ(open.firstEnd, bytes.indexOf("\x1E\x1B(NMIR"));
    EXPECT_EQ(FindOpenMarc8Escapes("\x1B(NwOJNA\x1B(B\x1E\x1B(N\x1B(Bx\x1D").fields, 0);
}
