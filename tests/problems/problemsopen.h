#pragma once

#include "app/session/session.h"
#include "problems/problemtexts.h"
#include "support/testservices.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable texts in test failures.
inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << '"' << text.toStdString() << '"';
}

// Files written byte by byte for the problems tests, and a session that opens them.
namespace Corvella::ProblemsTest {

inline constexpr char Ft = '\x1E';
inline constexpr char Rt = '\x1D';
inline constexpr char Sf = '\x1F';

using ByteField = std::pair<QByteArray, QByteArray>; // tag, value without its terminator

inline QByteArray digits(qsizetype n, int width)
{
    return QByteArray::number(n).rightJustified(width, '0');
}

// A record in bytes: leader, directory with true byte lengths (9999 for a longer field, which
// four digits cannot hold) and starts, the fields, the record terminator.
inline QByteArray ByteRecord(const std::vector<ByteField> &fields, const QByteArray &status = "nam2")
{
    QByteArray directory;
    QByteArray data;
    for (const auto &[tag, value] : fields) {
        directory += tag + digits(std::min<qsizetype>(value.size() + 1, 9999), 4) + digits(data.size(), 5);
        data += value + Ft;
    }
    directory += Ft;
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    return digits(total, 5) + status.leftJustified(5, ' ', true) + "22" + digits(base, 5) + "   450 " + directory + data + Rt;
}

// A record with identifier id (none when empty), a link in 461 (none when empty) and a title.
inline QByteArray LinkedRecord(const QByteArray &id, const QByteArray &link, const QByteArray &title = "Title")
{
    std::vector<ByteField> fields;
    if (!id.isEmpty())
        fields.push_back({"001", id});
    if (!link.isEmpty())
        fields.push_back({"461", QByteArray("#0") + Sf + "1001" + link});
    fields.push_back({"200", QByteArray("1#") + Sf + "a" + title});
    return ByteRecord(fields);
}

// Field 100 $a data with the character-set codes at positions 26-29.
inline QByteArray Data100(const QByteArray &codes)
{
    return QByteArray("  ") + Sf + "a20240101d2024    k  y0rusy" + codes.leftJustified(4, ' ', true) + "    ca";
}

// A session over a temporary folder, opening files written into it.
struct ProblemsSession
{
    QTemporaryDir dir;
    Corvella::Test::RecordingMessageSink messages;
    NeverStop stop;
    NullProgressSink progress;
    NullBusyIndicator busy;
    Corvella::Test::FixedTextMeasure measure;
    SessionHost host;
    Session session{{messages, stop, progress, busy, measure, host}};

    // Writes bytes into the folder and opens them.
    void open(const QByteArray &bytes, OpenOptions options = {})
    {
        const QString path = dir.filePath(QStringLiteral("file.iso"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        session.open(path, options);
    }
    void openTolerant(const QByteArray &bytes, bool tolerant = true)
    {
        OpenOptions options;
        options.tolerant = tolerant;
        open(bytes, options);
    }

    const ProblemList &problems() const { return session.problems(); }
    QList<Problem> ofKind(ProblemKind kind) const
    {
        QList<Problem> found;
        for (const Problem &p : session.problems()) {
            if (p.kind == kind)
                found.append(p);
        }
        return found;
    }
    QSet<ProblemKind> kinds() const
    {
        QSet<ProblemKind> found;
        for (const Problem &p : session.problems())
            found.insert(p.kind);
        return found;
    }
    // The tree's captions in tree order.
    QStringList captions()
    {
        QStringList out;
        const RecordTree &tree = session.tree();
        for (qint32 pos = 0; pos < tree.laidOutCount(); ++pos)
            out.append(tree.caption(tree.nodeAt(pos)));
        return out;
    }
};

} // namespace Corvella::ProblemsTest
