/*
 * Pins down, on real files, how ini values are read and written: reading falls back to the
 * caller's default, and writing changes one entry while the other lines stay as they are. Most
 * tests put exact bytes on disk, call an Ini function and compare the value or the whole file, so
 * blanks, line ends and encodings count. Later tests turn to targets that must not be replaced,
 * such as folders, binary data and oversized files. The last two swap the low-level write function
 * for one that fails or ends the process, to show that the old file survives. That function is
 * shared state, which the fixture resets after each test.
 */
#include "app/settings/inifile.h"

#include "settingstestutil.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// gtest builds a new fixture for each test, so each one starts with an empty folder. path() names
// a file that does not exist until a test or a writer creates it.
class IniFile : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // An empty function brings back the normal write. TearDown runs even when the test body
    // stopped at a failed ASSERT, so a failing writer cannot reach the next test.
    void TearDown() override { setIniWriteFunctionForTesting({}); }

    QString path() const { return m_dir.filePath(QStringLiteral("Corvella.ini")); }
    void setText(const QByteArray &bytes) const { writeBytes(path(), bytes); }
    QByteArray text() const { return readBytes(path()); }
    QString folder() const { return m_dir.path(); }

    // Also removes what a test leaves behind, such as the temporary file of an interrupted write.
    QTemporaryDir m_dir;
};

// No row stores -99 in its file, so a result of -99 shows that the default was used.
struct IntegerCase
{
    const char *file;
    const char *section;
    const char *key;
    int expected; // with default -99
};

// A value counts only if the whole of it is a number: "12abc" and "1.5" give the default, not 12
// or 1. "$" and "0x" introduce hexadecimal, so $1F is 1 * 16 + 15 = 31. 99999999999 lies above the
// largest int, 2147483647, and gives the default instead of a clamped value. The search ends with
// the first section of the name: in "[S] m=1 [s] k=2" the second one is not consulted for k.
TEST_F(IniFile, ReadIntegerMatchesWithoutCaseAndFallsBackToTheDefault)
{
    const IntegerCase cases[] = {
        {"[BIB_REC]\nFieldName_MaxWidth=250\n", "BIB_REC", "FieldName_MaxWidth", 250},
        {"[bib_rec]\nFIELDNAME_MAXWIDTH=250\n", "BIB_REC", "FieldName_MaxWidth", 250},
        {"[BIB_REC]\nFieldName_MaxWidth=250\n", "Bib_Rec", "fieldname_maxwidth", 250},
        {"  [ BIB_REC ]  \n  FieldName_MaxWidth  =  250  \n", "BIB_REC", "FieldName_MaxWidth", 250},
        {"[S]\nk=-7\n", "S", "k", -7},
        {"[S]\nk=+7\n", "S", "k", 7},
        {"[S]\nk=$1F\n", "S", "k", 31},
        {"[S]\nk=0x1f\n", "S", "k", 31},
        {"[S]\nk=0X1F\n", "S", "k", 31},
        {"[S]\nk=abc\n", "S", "k", -99},
        {"[S]\nk=12abc\n", "S", "k", -99},
        {"[S]\nk=1.5\n", "S", "k", -99},
        {"[S]\nk=\n", "S", "k", -99},
        {"[S]\nk=99999999999\n", "S", "k", -99},
        {"[S]\nk=$\n", "S", "k", -99},
        {"[S]\nother=1\n", "S", "k", -99},                       // key missing
        {"[T]\nk=1\n", "S", "k", -99},                           // section missing
        {"k=1\n[S]\n", "S", "k", -99},                           // key before any section
        {"[T]\nk=1\n[S]\nm=2\n", "S", "k", -99},                 // key of another section
        {"[S]\n;k=5\nk=6\n", "S", "k", 6},                       // comment line
        {"[S]\nk=1\nk=2\n", "S", "k", 1},                        // first key counts
        {"[S]\nk=1\n[S]\nk=2\n", "S", "k", 1},                   // first section counts
        {"[S]\nm=1\n[s]\nk=2\n", "S", "k", -99},                 // ... even without the key
        {"[S]\r\nk=3\r\n", "S", "k", 3},                         // CR LF
        {"[S]\rk=4\r", "S", "k", 4},                             // CR alone
        {"[S]\nk=5", "S", "k", 5},                               // no final line break
        {"[S]\nk=1=2\n", "S", "k", -99},                         // value "1=2"
        {"[S\nk=1\n", "S", "k", -99},                            // no closing bracket
        {"", "S", "k", -99},
    };
    for (const IntegerCase &c : cases) {
        setText(c.file);
        EXPECT_EQ(IniReadInteger(path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), -99), c.expected)
            << c.file;
    }
}

// Folding case for ASCII letters alone would miss this key, which is stored in small Cyrillic
// letters and asked for in capitals.
TEST_F(IniFile, ReadsCyrillicNamesWithoutCase)
{
    setText("[ABOUT_r]\nНазначение=просмотр\n");
    EXPECT_EQ(IniReadString(path(), QStringLiteral("about_R"), QStringLiteral("НАЗНАЧЕНИЕ"), QString(), true),
              QStringLiteral("просмотр"));
}

TEST_F(IniFile, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 17), 17);
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d"), true),
              QStringLiteral("d"));
    EXPECT_TRUE(IniReadBool(path(), QStringLiteral("S"), QStringLiteral("k"), true));
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

struct BoolCase
{
    const char *value;
    int expected; // 1 true, 0 false, -1 the default
};

// The number forms are those of the integer reader, so "$0" is false and "0x10" is true. Words
// such as "yes" and "true" are not numbers and give the default.
TEST_F(IniFile, ReadBoolTakesAnyNonZeroNumberAsTrue)
{
    const BoolCase cases[] = {
        {"1", 1}, {"0", 0}, {"-1", 1}, {"2", 1}, {"$0", 0}, {"0x10", 1}, {" 0 ", 0},
        {"yes", -1}, {"true", -1}, {"", -1}, {"1x", -1}, {"99999999999", -1},
    };
    for (const BoolCase &c : cases) {
        setText(QByteArray("[S]\nk=") + c.value + "\n");
        // Both defaults are tried, because with one alone a stored value could not be told from
        // the fallback. "yes" must follow the default, while "2" must give true both times.
        for (const bool def : {false, true}) {
            const bool expected = c.expected < 0 ? def : c.expected == 1;
            EXPECT_EQ(IniReadBool(path(), QStringLiteral("S"), QStringLiteral("k"), def), expected)
                << "value '" << c.value << "' default " << def;
        }
    }
}

TEST_F(IniFile, ReadStringTrimsOnlyWhenAsked)
{
    // Blanks before "=" belong to neither the key nor the value, so they vanish in both modes. The
    // line is split at its first "=", which leaves "a=b" as the value of v.
    setText("[S]\nk =  Times New Roman \t\nv=a=b\n");
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("k"), QString(), true),
              QStringLiteral("Times New Roman"));
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("k"), QString(), false),
              QStringLiteral("  Times New Roman \t"));
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("v"), QString(), true), QStringLiteral("a=b"));
    // The default is handed back untouched, even when trimming is asked for.
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("x"), QStringLiteral(" d "), true),
              QStringLiteral(" d "));
}

struct EncodingCase
{
    QByteArray bytes;
    const char *why;
};

TEST_F(IniFile, ReadsUtf8AndFallsBackToWindows1251)
{
    const QString expected = QStringLiteral("Привет, Ёё №");
    // The last row is not valid UTF-8: 0xCF opens a two-byte character, but 0xF0 cannot continue
    // one. That failure is what leads to windows-1251. The mark in the second row must not become
    // part of "[S]", or the section would not be found.
    const EncodingCase cases[] = {
        {QByteArray("[S]\nk=") + expected.toUtf8() + "\n", "UTF-8 without a mark"},
        {QByteArray("\xEF\xBB\xBF[S]\nk=") + expected.toUtf8() + "\n", "UTF-8 with a mark"},
        {QByteArray("[S]\nk=\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8 \xB9\n"), "windows-1251"},
    };
    for (const EncodingCase &c : cases) {
        setText(c.bytes);
        EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("k"), QString(), true), expected) << c.why;
    }
    QByteArray utf16("\xFF\xFE");
    const QString body = QStringLiteral("[S]\nk=") + expected + QStringLiteral("\n");
    // A UTF-16 unit takes two bytes, hence size() * 2. The units are copied in memory order, which
    // agrees with the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(body.utf16()), body.size() * 2);
    setText(utf16);
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("k"), QString(), true), expected)
        << "UTF-16 LE with a mark";
}

// A null before and an empty one differ: the first means that no file exists, the second a file of
// zero bytes.
struct WriteCase
{
    const char *before; // nullptr: no file
    const char *section;
    const char *key;
    const char *value;
    const char *after;
    const char *why;
};

// A new key goes after the last non-blank line of its section, so the blank lines before the next
// section stay where they were. A new section is set off by one blank line unless there is one
// already. When a value is replaced, everything after "=" goes: "A = 1" becomes "A =2", with the
// stored spelling of the key kept. New lines take the line end the file uses.
TEST_F(IniFile, WriteReplacesInPlaceOrAppendsAndLeavesOtherLines)
{
    const WriteCase cases[] = {
        {nullptr, "S", "k", "v", "[S]\nk=v\n", "new file"},
        {"", "S", "k", "v", "[S]\nk=v\n", "empty file"},
        {"; head\n[S]\nA=1\nk=old\nB=2\n", "S", "k", "new", "; head\n[S]\nA=1\nk=new\nB=2\n", "replaced in place"},
        {"[s]\nK=old\n", "S", "k", "new", "[s]\nK=new\n", "matched without case, stored names kept"},
        {"[S]\nA = 1\n", "S", "a", "2", "[S]\nA =2\n", "blank before = kept"},
        {"[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n", "first key replaced only"},
        {"[S]\nA=1\n\n[T]\nB=2\n", "S", "k", "v", "[S]\nA=1\nk=v\n\n[T]\nB=2\n", "key at the section's end"},
        {"[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n", "key into an empty section"},
        {"[S]\nA=1\n; note\n\n\n", "S", "k", "v", "[S]\nA=1\n; note\nk=v\n\n\n", "after the last non-blank line"},
        {"[S]\nA=1\n", "T", "k", "v", "[S]\nA=1\n\n[T]\nk=v\n", "section at the file's end"},
        {"[S]\nA=1\n\n", "T", "k", "v", "[S]\nA=1\n\n[T]\nk=v\n", "no second blank line"},
        {"[S]\nA=1", "S", "k", "v", "[S]\nA=1\nk=v\n", "last line without a break"},
        {"[S]\nA=1", "T", "k", "v", "[S]\nA=1\n\n[T]\nk=v\n", "section after a last line without a break"},
        {"[S]\r\nA=1\r\n", "S", "B", "v", "[S]\r\nA=1\r\nB=v\r\n", "CR LF kept for new lines"},
        {"[S]\r\nA=1\r\n", "T", "B", "v", "[S]\r\nA=1\r\n\r\n[T]\r\nB=v\r\n", "CR LF for a new section"},
        {"[S]\nA=1\r\nB=2\r", "S", "B", "3", "[S]\nA=1\r\nB=3\r", "mixed line ends untouched"},
        {"\n\n", "S", "k", "v", "\n\n[S]\nk=v\n", "blank file"},
        {"x=1\n[S]\n", "S", "x", "2", "x=1\n[S]\nx=2\n", "a key before any section is not the section's"},
        {"[S]\n;k=1\n", "S", "k", "2", "[S]\n;k=1\nk=2\n", "comment is not the key"},
        {"[S]\nk=1\n[S]\nm=1\n", "S", "m", "2", "[S]\nk=1\nm=2\n[S]\nm=1\n", "first section of a name counts"},
    };
    for (const WriteCase &c : cases) {
        // Clears the previous row's file; otherwise the row without a file would start from old
        // content.
        QFile::remove(path());
        if (c.before)
            setText(c.before);
        IniWriteString(path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(text(), QByteArray(c.after)) << c.why;
    }
}

TEST_F(IniFile, WritersStoreTheirValueForms)
{
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("n"), -42);
    IniWriteBool(path(), QStringLiteral("S"), QStringLiteral("t"), true);
    IniWriteBool(path(), QStringLiteral("S"), QStringLiteral("f"), false);
    // Path, section, key and value are all trimmed, so " S " lands in the existing section and no
    // second one appears.
    IniWriteString(QStringLiteral("  ") + path() + QStringLiteral(" "), QStringLiteral(" S "), QStringLiteral(" name "),
                   QStringLiteral("  Times New Roman \t"));
    // Each CR or LF becomes one blank, so CR LF gives two. A real line break would end the entry
    // and turn the rest of the value into a line of its own.
    IniWriteString(path(), QStringLiteral("S"), QStringLiteral("lines"), QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(text(), QByteArray("[S]\nn=-42\nt=1\nf=0\nname=Times New Roman\nlines=a  b c\n"));
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("n"), 0), -42);
}

// Names are trimmed before the check, so blanks alone count as empty. The call then ends without
// even creating the file.
TEST_F(IniFile, WritesNothingForEmptyNames)
{
    IniWriteString(path(), QStringLiteral("  "), QStringLiteral("k"), QStringLiteral("v"));
    IniWriteString(path(), QStringLiteral("S"), QString(), QStringLiteral("v"));
    IniWriteString(QStringLiteral("   "), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_TRUE(entries(folder()).isEmpty());
}

TEST_F(IniFile, RewriteKeepsTheByteOrderMarkAndEveryByteOfUntouchedLines)
{
    setText("\xEF\xBB\xBF[S]\nk=1\n");
    IniWriteString(path(), QStringLiteral("S"), QStringLiteral("m"), QStringLiteral("Ёж"));
    EXPECT_EQ(text(), QByteArray("\xEF\xBB\xBF[S]\nk=1\nm=") + QStringLiteral("Ёж").toUtf8() + "\n");

    // Every byte of windows-1251, the unassigned 0x98 too, reads as its character and stays the
    // same byte when another key is written.
    QByteArray all("[S]\nall=");
    // These 128 bytes start with 0x80, which cannot open a UTF-8 character, so the file is read as
    // windows-1251, one character for each byte.
    for (int b = 0x80; b <= 0xFF; ++b)
        all.append(char(b));
    all.append("\n");
    setText(all);
    const QString before = IniReadString(path(), QStringLiteral("S"), QStringLiteral("all"), QString(), false);
    ASSERT_EQ(before.size(), 128);
    // Index 0x40 is byte 0x80 + 0x40 = 0xC0, which is the Cyrillic capital A, U+0410, in
    // windows-1251.
    EXPECT_EQ(before.at(0x40), QChar(0x0410));
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("n"), 1);
    EXPECT_EQ(text(), all + "n=1\n");
    EXPECT_EQ(IniReadString(path(), QStringLiteral("S"), QStringLiteral("all"), QString(), false), before);
}

// Nothing may be remembered between calls. If a writer worked from its earlier text, the line
// "x=4" added from outside would be lost at the next write.
TEST_F(IniFile, EveryCallIsItsOwnFileAccess)
{
    setText("[S]\nk=1\n");
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    setText("[S]\nk=2\n");
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 0), 2);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("m"), 3);
    setText(text() + "x=4\n"); // changed from outside between two writes
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 5);
    EXPECT_EQ(text(), QByteArray("[S]\nk=5\nm=3\nx=4\n"));
}

TEST_F(IniFile, UnwritableFolderGetsNoFile)
{
    // This half comes first because it also holds for root, for whom the second half is skipped.
    const QString readOnly = readOnlyMountFolder() + QStringLiteral("Corvella.ini");
    IniWriteInteger(readOnly, QStringLiteral("S"), QStringLiteral("k"), 1);
    EXPECT_FALSE(QFileInfo::exists(readOnly));

    setText("[S]\nk=1\n");
    if (!makeReadOnly(folder())) {
        makeWritable(folder());
        GTEST_SKIP() << "running as root: permission bits do not stop new files (the /proc case ran)";
    }
    // The file is there already, but its folder takes no new files, so the old value has to stay
    // and no temporary file may appear.
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    makeWritable(folder());
    EXPECT_EQ(text(), QByteArray("[S]\nk=1\n"));
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

// A folder occupies the file's name. Reading gives the default, and writing must neither replace
// the folder nor leave a temporary file in or beside it.
TEST_F(IniFile, SettingsFileThatIsAFolderIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkdir(path()));
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 8), 8);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 1);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(entries(path()).isEmpty());
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

TEST_F(IniFile, BinaryGarbageReadsAsDefaultsAndIsWrittenOnlyWithoutNulBytes)
{
    QByteArray garbage(64 * 1024, '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(2709);
    for (char &c : garbage)
        c = char(random.bounded(256));
    garbage.replace('[', '{').replace('=', '-'); // no section or key by chance
    // Guards the premise of the first half: without a NUL byte the writer would not refuse this
    // file.
    ASSERT_TRUE(garbage.contains('\0'));
    setText(garbage);
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 6), 6);
    EXPECT_FALSE(IniReadBool(path(), QStringLiteral("S"), QStringLiteral("k"), false));
    // NUL bytes: no text settings file, so it is left exactly as it is.
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 9);
    EXPECT_EQ(text(), garbage);

    // Without them the bytes stay and the section follows them.
    garbage.replace('\0', '\1');
    // The replacement byte is a control character too and keeps the length, so the missing NULs
    // are all that differs from the first half.
    setText(garbage);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 9);
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 6), 9);
    // The start and the end are checked separately, because the writer may put line breaks between
    // the old bytes and the new section.
    EXPECT_TRUE(text().startsWith(garbage));
    EXPECT_TRUE(text().endsWith("[S]\nk=9\n"));
}

// A line of any such length must not hide the keys after it, nor be cut when the file is
// rewritten.
TEST_F(IniFile, TenMegabyteLineIsReadPastAndKept)
{
    const QByteArray huge(10 * 1024 * 1024, 'x');
    setText("[S]\n" + huge + "\nk=7\n");
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 0), 7);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 8);
    EXPECT_EQ(text(), "[S]\n" + huge + "\nk=8\n");

    // The whole file is now a single line without "=", so there is no section to find and the
    // default comes back.
    setText(huge); // one line, no break at all
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 3), 3);
}

TEST_F(IniFile, OversizedFileIsNeitherReadNorReplaced)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[S]\nk=1\n");
    // One byte over the limit is enough to be refused. The file does begin with k=1, so reading 5
    // shows that it is rejected as a whole and not read in part.
    ASSERT_TRUE(file.resize(MaxIniFileSize + 1)); // sparse: costs no disk space
    file.close();
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 5), 5);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(QFileInfo(path()).size(), MaxIniFileSize + 1);
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

// Guards the bounded read (room for the file's size, not the limit): the last bytes count.
TEST_F(IniFile, ReadTakesTheFileUpToItsLastByte)
{
    // 12 is the smallest possible size: 8 bytes of "[S]" and k=1 plus 4 bytes for the tail, with
    // no gap. The larger sizes have NUL bytes in between, which a read tolerates although a write
    // refuses them.
    for (const qint64 size : {qint64(12), qint64(4097), qint64(1024 * 1024)}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[S]\nk=1\n");
        // Leaves room for exactly the 4 bytes of the tail, so the file ends at size with the digit
        // 9. A read that is one byte short would lose it.
        ASSERT_TRUE(file.resize(size - 4)); // sparse: costs no disk space
        ASSERT_TRUE(file.seek(size - 4));
        // The leading line break ends the run of filler bytes, so that z starts a line of its own.
        file.write("\nz=9");
        file.close();
        ASSERT_EQ(QFileInfo(path()).size(), size);
        EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 5), 1) << size;
        EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("z"), 5), 9) << size;
    }
}

TEST_F(IniFile, FailedWriteLeavesTheOldFileWhole)
{
    // A full disk: the new text is cut short and the write reports failure.
    setText("[S]\nk=1\nlong=" + QByteArray(4096, 'a') + "\n");
    const QByteArray before = text();
    // Writes half of the bytes before reporting failure. If the device were the settings file
    // itself, its old text would already be damaged.
    setIniWriteFunctionForTesting([](QIODevice &device, const QByteArray &bytes) {
        device.write(bytes.left(bytes.size() / 2));
        return false;
    });
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")}); // no temporary file left

    // With the normal write back, the same call succeeds, so a failure leaves nothing behind that
    // blocks later writes.
    setIniWriteFunctionForTesting({});
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 0), 2);
}

TEST_F(IniFile, CrashInTheMiddleOfAWriteLeavesTheOldFileWhole)
{
    // Forked where it stands, so the child writes into this test's folder, not a new one of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    setText("[S]\nk=1\nlong=" + QByteArray(64 * 1024, 'a') + "\n");
    const QByteArray before = text();
    const QString iniPath = path();
    // The statement runs in a child process. The write function set there does not change the
    // parent, whose own write below is therefore a normal one.
    EXPECT_EXIT(
        {
            setIniWriteFunctionForTesting([](QIODevice &device, const QByteArray &bytes) {
                device.write(bytes.left(bytes.size() / 2));
                // Pushes Qt's buffer out to the system, since _Exit would drop it. The hook
                // receives a QIODevice, so the cast relies on the writer passing a file device.
                static_cast<QFileDevice &>(device).flush(); // half of it on disk
                // _Exit runs no destructors or exit handlers, so nothing can tidy up the
                // half-written file, just as in a crash. Code 3 tells the parent that the child
                // ended here and not elsewhere.
                std::_Exit(3);
                // Not reached; it gives the lambda the bool result that the hook's type asks for.
                return true;
            });
            IniWriteInteger(iniPath, QStringLiteral("S"), QStringLiteral("k"), 2);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(text(), before);
    // The interrupted temporary file may remain beside it; the next write still works.
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(IniReadInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 0), 2);
    // The value went from 1 to 2, one digit for another, so an equal size shows that the long line
    // came through whole.
    EXPECT_EQ(text().size(), before.size());
}

} // namespace
