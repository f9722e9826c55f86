// The readers of the reference lists and the translation file: text decoding and line
// splitting, the lists read from a data folder, and a translation applied to a small window.

#include "fuzzsupport.h"

#include "core/error.h"
#include "reference/referencelists.h"
#include "reference/textlines.h"
#include "reference/translation.h"
#include "support/testparts.h"

#include <QTimer>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Corvella;
using CorvellaFuzz::Fail;
using Corvella::Test::TestControl;
using Corvella::Test::TestGroup;

namespace {

constexpr size_t MaxInputSize = 256 * 1024;

std::unique_ptr<QObject> makeWindow()
{
    auto window = std::make_unique<TestGroup>(QStringLiteral("Form_Main"));
    auto *group = new TestGroup(QStringLiteral("GroupBox_Files"), window.get());
    new TestControl(QStringLiteral("Label_Files"), group);
    new TestControl(QStringLiteral("CB_EncodingAutodetect"), group);
    new TestControl(QStringLiteral("N1_File"), window.get());
    new TestControl(QStringLiteral("MainMenu1"), window.get());
    auto *timer = new QTimer(window.get());
    timer->setObjectName(QStringLiteral("Timer1"));
    auto *dynamic = new QObject(window.get());
    dynamic->setObjectName(QStringLiteral("Dyn"));
    dynamic->setProperty("count", 3);
    dynamic->setProperty("label", QStringLiteral("x"));
    return window;
}

void checkLines(const QStringList &lines, const QString &text)
{
    qsizetype characters = 0;
    for (const QString &line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            Fail("a line holds a line break");
        characters += line.size();
    }
    if (characters > text.size())
        Fail("lines hold more than the text");
    if (text.isEmpty() != lines.isEmpty())
        Fail("an empty text has lines, or a text none");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CorvellaFuzz::QuietQtMessages();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CorvellaFuzz::ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInputSize)
        return -1;
    const QByteArrayView bytes(data, qsizetype(size));

    const QString text = DecodeTextFileBytes(bytes);
    const QStringList lines = SplitTextLines(text);
    checkLines(lines, text);
    (void)DecodeWindows1251(bytes);

    // The same bytes as files of a data folder.
    const QString groups = CorvellaFuzz::WriteScratchFile(QStringLiteral("rm_groups.txt"), data, size);
    CorvellaFuzz::WriteScratchFile(QStringLiteral("rm_fields_00.txt"), data, size);
    CorvellaFuzz::WriteScratchFile(QStringLiteral("Form_Main_trn.ini"), data, size);
    if (ReadTextLines(groups) != lines)
        Fail("ReadTextLines differs from SplitTextLines of the decoded bytes");

    ReferenceLists lists(CorvellaFuzz::ScratchFolder());
    try {
        lists.LoadReferenceLists();
        for (int g = 0; g < lists.groups().size() && g < 8; ++g) {
            lists.setSelectedGroup(g);
            lists.RM_List_GClick();
            (void)ReferenceLineCode(lists.groups()[g]);
        }
        QStringList fields;
        lists.LoadGroupFields(u" 00 ", &fields);
        if (fields != lines)
            Fail("the field list differs from the file's lines");
    } catch (const Error &) {
        Fail("reference lists of a readable folder threw");
    }

    // The language: the text after the last "." of the first line's name, or a fixed one.
    QString language = QStringLiteral("ENG");
    if (!lines.isEmpty()) {
        const QString &line = lines.front();
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype dot = line.lastIndexOf(u'.', eq < 0 ? -1 : eq);
        if (dot >= 0)
            language = line.mid(dot + 1, (eq < 0 ? line.size() : eq) - dot - 1);
    }
    for (const QString &lang : {language, QString(), QStringLiteral("RUS")}) {
        std::unique_ptr<QObject> window = makeWindow();
        try {
            TranslateComponents(window.get(), &lines, lang);
        } catch (const Error &) {
            // A value that cannot be set stops the translation with an error report.
        }
    }
    std::unique_ptr<QObject> window = makeWindow();
    try {
        TranslateForm(window.get(), CorvellaFuzz::ScratchFolder(), language);
    } catch (const Error &) {
    }
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            (void)TextToBool(QStringView(line).mid(eq + 1), eq & 1);
    }
    return 0;
}
