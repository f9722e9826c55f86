// Shows one record of many fields in the record view with a long field-name dictionary and
// prints the time of the show (each field's name looked up) and of reading the dictionary in.
//
// corvella-bench-fieldnames [--lines N] [--fields F]   (default 1000000 lines, 4000 fields)

#include "benchrecords.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "view/recordgrid.h"
#include "view/recordview.h"
#include "view/textmeasure.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Corvella;
using namespace Corvella::Bench;

namespace {

class FixedMeasure final : public TextMeasure
{
public:
    int textWidth(QStringView text) override { return int(text.size()) * 7; }
    int textHeight(QStringView) override { return 16; }
    int screenWidth() override { return 1920; }
};

QString tagOf(qint64 n)
{
    QString tag = QString::number(n % 1000);
    while (tag.size() < 3)
        tag.prepend(u'0');
    return tag;
}

// A record of fields with the tags 000, 001, ... 999, 000, ... in turn.
QString manyFieldRecord(qint64 fields)
{
    QString directory;
    QString data;
    for (qint64 f = 0; f < fields; ++f) {
        // Short values keep the record within the 99,999 characters its leader can state.
        const QString value = QStringLiteral("v") + QString::number(f);
        directory += tagOf(f);
        appendNumber(directory, value.size() + 1, 4);
        appendNumber(directory, data.size(), 5);
        data += value;
        data += QChar(0x1E);
    }
    directory += QChar(0x1E);
    QString text;
    const qsizetype base = 24 + directory.size();
    appendNumber(text, base + data.size() + 1, 5);
    text += QStringLiteral("nam0 22");
    appendNumber(text, base, 5);
    text += QStringLiteral(" i 450 ");
    text += directory + data + QChar(0x1D);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    qint64 lines = 1000000;
    qint64 fields = 4000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fields") == 0)
            fields = std::atoll(argv[i + 1]);
    }
    if (lines < 1000 || fields <= 0 || fields > 5000 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: corvella-bench-fieldnames [--lines N >= 1000] [--fields F <= 5000]\n");
        return 2;
    }

    // Lines of other codes first, the record's tags at the end: every look-up that reads the
    // lines in turn reads them all.
    QStringList dictionary;
    dictionary.reserve(lines);
    for (qint64 i = 0; i < lines - 1000; ++i)
        dictionary.append(QStringLiteral("L") + QString::number(i) + QStringLiteral("=Other name ") + QString::number(i));
    for (qint64 t = 0; t < 1000; ++t)
        dictionary.append(tagOf(t) + QStringLiteral("=Field ") + tagOf(t));
    const QString record = manyFieldRecord(fields);
    NullMessageSink messages;
    FixedMeasure measure;
    RecordDecoder decoder(messages);
    RecordGrid grid;
    RecordView view(grid, decoder, measure);
    view.setOptions({true, false, 0, 100});

    QElapsedTimer clock;
    clock.start();
    const FieldNameDictionary names(dictionary);
    view.setDictionary(&names);
    const double indexSeconds = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    view.ShowRecord(record);
    const double showSeconds = double(clock.nsecsElapsed()) / 1e9;

    const bool named = grid.rowCount() == fields + 2 && grid.cell(RecordGrid::Name, fields + 1) == QStringLiteral("Field ") + tagOf(fields - 1);
    std::printf("%lld dictionary lines, record of %lld fields\n", (long long)lines, (long long)fields);
    std::printf("dictionary read in      %8.3f s\n", indexSeconds);
    std::printf("record shown            %8.3f s%s\n", showSeconds, named ? "" : " (names WRONG)");
    return named ? 0 : 1;
}
