#include "core/filetext.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Corvella;

namespace {

// A table that keeps ASCII and moves every other byte into the Cyrillic block.
FileText::ByteMap cyrillicMap()
{
    FileText::ByteMap map;
    for (int b = 0; b < 256; ++b)
        map[size_t(b)] = b < 0x80 ? char16_t(b) : char16_t(0x0400 + b - 0x80);
    return map;
}

FileText heldAsBytes(const QByteArray &bytes)
{
    auto store = std::make_shared<FileText::Bytes>(bytes.size(), cyrillicMap());
    std::copy(bytes.begin(), bytes.end(), store->data());
    store->setSize(bytes.size());
    return FileText(std::move(store));
}

QString decodedByHand(const QByteArray &bytes)
{
    const FileText::ByteMap map = cyrillicMap();
    QString text;
    for (const char c : bytes)
        text += QChar(map[uchar(c)]);
    return text;
}

} // namespace

TEST(FileText, BytesAndStringGiveTheSameUnitsEverywhere)
{
    // Runs of ASCII and of other bytes longer and shorter than the sixteen bytes read at once,
    // with line feeds among them.
    QRandomGenerator random(461);
    QByteArray bytes;
    while (bytes.size() < 700) {
        const bool ascii = random.bounded(2) == 0;
        const int run = random.bounded(1, 40);
        for (int i = 0; i < run; ++i)
            bytes += char(ascii ? (random.bounded(6) == 0 ? '\n' : random.bounded(0x20, 0x7F)) : random.bounded(0x80, 0x100));
    }
    const QString expected = decodedByHand(bytes);
    const FileText asBytes = heldAsBytes(bytes);
    const FileText asString(expected);
    ASSERT_TRUE(asBytes.heldAsBytes());
    ASSERT_FALSE(asString.heldAsBytes());
    ASSERT_NE(asString.string(), nullptr);
    EXPECT_EQ(asBytes.string(), nullptr);

    for (const FileText *text : {&asBytes, &asString}) {
        SCOPED_TRACE(text->heldAsBytes() ? "bytes" : "string");
        ASSERT_EQ(text->size(), expected.size());
        EXPECT_EQ(text->toString(), expected);
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(text->at(i), expected[i].unicode()) << i;
        for (const auto &[pos, n] : {std::pair<qsizetype, qsizetype>{0, 0}, {0, 1}, {3, 15}, {5, 16}, {7, 17},
                                     {100, 333}, {650, 50}, {0, 700}}) {
            QString scratch;
            EXPECT_EQ(text->view(pos, n, scratch), QStringView(expected).sliced(pos, n)) << pos << " " << n;
            EXPECT_EQ(text->mid(pos, n), expected.mid(pos, n));
            EXPECT_EQ(text->range(pos + 1, pos + n, scratch), QStringView(expected).sliced(pos, n));
        }
        QString scratch;
        // Ranges as the record format cuts them: the end cut to the text, nothing before 1.
        EXPECT_EQ(text->range(690, 5000, scratch), QStringView(expected).sliced(689));
        EXPECT_TRUE(text->range(0, 10, scratch).isEmpty());
        EXPECT_TRUE(text->range(11, 10, scratch).isEmpty());
        EXPECT_EQ(text->mid(690), expected.mid(690));
        EXPECT_EQ(text->mid(-5, 3), expected.mid(-5, 3));
        EXPECT_EQ(text->mid(-5, 8), expected.mid(-5, 8));
        EXPECT_EQ(text->mid(800, 8), expected.mid(800, 8));
        // Every line feed, found piece by piece.
        std::vector<qsizetype> found;
        for (qsizetype at = text->indexOf(u'\n', 0, 700); at >= 0; at = text->indexOf(u'\n', at + 1, 700))
            found.push_back(at);
        std::vector<qsizetype> lineFeeds;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (expected[i] == u'\n')
                lineFeeds.push_back(i);
        }
        EXPECT_GT(lineFeeds.size(), 5u);
        EXPECT_EQ(found, lineFeeds);
        EXPECT_EQ(text->indexOf(u'\n', 300, 300), -1);
    }
}

TEST(FileText, StructureRangeKeepsPositionsAndAsciiButNotTheOtherBytes)
{
    const QByteArray bytes = QByteArray("00123\x1E") + QByteArray("\xC0\xE1\xFF", 3) + QByteArray("\x1F" "a1\x1D");
    const FileText asBytes = heldAsBytes(bytes);
    QString scratch;
    const QStringView structure = asBytes.structureRange(1, bytes.size(), scratch);
    ASSERT_EQ(structure.size(), bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(structure[i].unicode(), char16_t(uchar(bytes[i]))) << i;
    // A string has no other form: its structure range is its range.
    const FileText asString(decodedByHand(bytes));
    EXPECT_EQ(asString.structureRange(2, 8, scratch), QStringView(decodedByHand(bytes)).sliced(1, 7));
}

TEST(FileText, CopiesShareTheirStorage)
{
    const FileText bytes = heldAsBytes("abc");
    const FileText copy = bytes;
    EXPECT_TRUE(copy.sharesStorageWith(bytes));
    EXPECT_FALSE(copy.sharesStorageWith(heldAsBytes("abc")));
    const QString string = QString::number(2709);
    EXPECT_TRUE(FileText(string).sharesStorageWith(FileText(string)));
    EXPECT_FALSE(FileText(string).sharesStorageWith(bytes));
    EXPECT_TRUE(FileText().isEmpty());
    EXPECT_FALSE(FileText().heldAsBytes());
}
