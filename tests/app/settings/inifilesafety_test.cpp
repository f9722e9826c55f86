// The settings file as others may have left it: links, binaries, FIFOs, files of other
// encodings, owners and modes. Writing must never damage what it does not own.
#include "app/settings/inifile.h"

#include "settingstestutil.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

class IniSafety : public ::testing::Test
{
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.filePath(QStringLiteral("Corvella.ini")); }
    QString file(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

QByteArray utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

struct stat statusOf(const QString &path, bool followLink = true)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (followLink)
        ::stat(name.constData(), &status);
    else
        ::lstat(name.constData(), &status);
    return status;
}

struct BytesCase
{
    QByteArray before;
    const char16_t *section;
    const char16_t *key;
    const char16_t *value;
    QByteArray after;
    const char *why;
};

// "Привет" and "Ёж" in windows-1251.
const QByteArray Privet1251("\xCF\xF0\xE8\xE2\xE5\xF2");
const QByteArray Yozh1251("\xA8\xE6");

QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

TEST_F(IniSafety, UntouchedLinesKeepTheirBytesAndChangedOnesTakeTheFilesEncoding)
{
    const QByteArray comment1251 = "; " + Privet1251 + "\n";
    const BytesCase cases[] = {
        {"[S]\r\nk=" + Privet1251 + "\r\n", u"S", u"m", u"Ёж",
         "[S]\r\nk=" + Privet1251 + "\r\nm=" + Yozh1251 + "\r\n", "windows-1251 file: a new line in windows-1251"},
        {"[S]\nk=" + Privet1251 + "\n", u"S", u"k", u"Ёж", "[S]\nk=" + Yozh1251 + "\n",
         "windows-1251 line replaced in windows-1251"},
        {"[S]\nk=" + Privet1251 + "\n", u"S", u"m", u"Ё→ж", "[S]\nk=" + Privet1251 + "\nm=" + utf8(u"Ё→ж") + "\n",
         "a character windows-1251 lacks: that line in UTF-8"},
        {"[S]\nk=" + Privet1251 + "\n", u"S", u"m", u"Рђ", "[S]\nk=" + Privet1251 + "\nm=" + utf8(u"Рђ") + "\n",
         "windows-1251 bytes that would read as UTF-8: UTF-8"},
        {"[ABOUT_r]\n" + comment1251 + utf8(u"Назначение=старое\n"), u"ABOUT_r", u"Назначение", u"новое",
         "[ABOUT_r]\n" + comment1251 + utf8(u"Назначение=новое\n"), "UTF-8 file with one windows-1251 line"},
        {"[S]\n" + comment1251 + utf8(u"k=ё\n"), u"S", u"m", u"Ёж", "[S]\n" + comment1251 + utf8(u"k=ё\nm=Ёж\n"),
         "mixed file: new lines in UTF-8"},
        {"\xEF\xBB\xBF[S]\n" + comment1251, u"S", u"m", u"Ёж", "\xEF\xBB\xBF[S]\n" + comment1251 + utf8(u"m=Ёж\n"),
         "UTF-8 mark: new lines in UTF-8"},
        {"[S]\nk=1\n", u"S", u"m", u"Ёж", utf8(u"[S]\nk=1\nm=Ёж\n"), "ASCII file: UTF-8"},
        {"\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nk=Ёж\r\n")), u"S", u"m", u"Ё",
         "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nk=Ёж\r\nm=Ё\r\n")), "UTF-16 stays UTF-16"},
        {"\xFF\xFE" + utf16le(QStringLiteral("[S]\nk=1")) + "\x32", u"S", u"m", u"Ё",
         "\xFF\xFE" + utf16le(QStringLiteral("[S]\nk=1\uFFFD\nm=Ё\n")), "UTF-16 cut in a character: whole again"},
    };
    for (const BytesCase &c : cases) {
        writeBytes(path(), c.before);
        const QString section = QString::fromUtf16(c.section);
        const QString key = QString::fromUtf16(c.key);
        IniWriteString(path(), section, key, QString::fromUtf16(c.value));
        EXPECT_EQ(readBytes(path()), c.after) << c.why;
        EXPECT_EQ(IniReadString(path(), section, key, QString(), true), QString::fromUtf16(c.value)) << c.why;
    }
}

TEST_F(IniSafety, EachLineIsDecodedOnItsOwn)
{
    // One windows-1251 comment must not turn the UTF-8 keys and values into other characters.
    writeBytes(path(), "[ABOUT_r]\n; " + Privet1251 + "\n" + utf8(u"Версия=один\n[BIB_REC]\nk=") + Privet1251 + "\n");
    EXPECT_EQ(IniReadString(path(), QStringLiteral("ABOUT_r"), QStringLiteral("Версия"), QString(), true),
              QStringLiteral("один"));
    EXPECT_EQ(IniReadString(path(), QStringLiteral("BIB_REC"), QStringLiteral("k"), QString(), true),
              QStringLiteral("Привет"));
}

TEST_F(IniSafety, ALineKeepsAByteOrderMarkOfItsOwn)
{
    // Each line's decoding dropped a U+FEFF at its start: a key "\uFEFF[Ml" written into a file
    // then read back as the section header "[Ml=v", and the value was lost.
    const QString key = QString(QChar(0xFEFF)) + QStringLiteral("[Ml");
    const struct
    {
        const char *what;
        QByteArray before;
    } cases[] = {
        {"UTF-8 file with its mark", "\xEF\xBB\xBF[Other]\nK = 1\n"},
        {"8-bit file", "[Other]\nK = 1\n"},
        {"UTF-16 file", utf16le(QString(QChar(0xFEFF)) + QStringLiteral("[Other]\nK = 1\n"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(), c.before);
        IniWriteString(path(), QStringLiteral("Other"), key, QStringLiteral("v"));
        EXPECT_EQ(IniReadString(path(), QStringLiteral("Other"), key, QStringLiteral("none"), true), QStringLiteral("v"));
        EXPECT_EQ(IniReadString(path(), QStringLiteral("Other"), QStringLiteral("K"), QString(), true), QStringLiteral("1"));
    }
}

TEST_F(IniSafety, UnchangedValuesLeaveTheFileAsItIs)
{
    writeBytes(path(), "[S]\nk=1\n");
    const auto before = statusOf(path());
    ASSERT_EQ(IniWriteValues(path(), {{QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1")}}), IniWriteResult::Written);
    EXPECT_EQ(statusOf(path()).st_ino, before.st_ino); // not replaced by a copy
}

struct HostileCase
{
    const char *what;
    std::function<void(const IniSafety &)> make; // makes path() and what it leads to
    const char *target;                          // the file whose bytes are checked
    QByteArray bytes;                            // its bytes before
    bool written;                                // whether the value is to be in it afterwards
};

// 35 KB like an executable: text-looking parts, line breaks and NUL bytes.
QByteArray binaryBytes()
{
    static constexpr char Piece[] = "\0\0[S]\nk=1\n\xCF\x00\x10=";
    QByteArray bytes("\x7F" "ELF\x02\x01\x01", 7);
    while (bytes.size() < 35664)
        bytes.append(Piece, sizeof Piece - 1);
    return bytes.left(35664);
}

TEST_F(IniSafety, HostileFilesAreLeftAloneOrEditedWithoutDamage)
{
    const QByteArray text1251 = "[S]\r\nk=" + Privet1251 + "\r\n";
    const HostileCase cases[] = {
        {"link to a binary",
         [](const IniSafety &t) { ::symlink("program", QFile::encodeName(t.path()).constData()); },
         "program", binaryBytes(), false},
        {"binary in its place", [](const IniSafety &) {}, "Corvella.ini", binaryBytes(), false},
        {"link to a FIFO",
         [](const IniSafety &t) {
             ::mkfifo(QFile::encodeName(t.file("fifo")).constData(), 0644);
             ::symlink("fifo", QFile::encodeName(t.path()).constData());
         },
         nullptr, QByteArray(), false},
        {"link that leads nowhere",
         [](const IniSafety &t) { ::symlink("nowhere/x.ini", QFile::encodeName(t.path()).constData()); },
         nullptr, QByteArray(), false},
        {"link to a windows-1251 settings file",
         [](const IniSafety &t) { ::symlink("other.ini", QFile::encodeName(t.path()).constData()); },
         "other.ini", text1251, true},
        {"read-only file",
         [](const IniSafety &t) { ::chmod(QFile::encodeName(t.path()).constData(), 0444); },
         "Corvella.ini", text1251, false},
        {"link to a read-only file",
         [](const IniSafety &t) {
             ::chmod(QFile::encodeName(t.file("other.ini")).constData(), 0400);
             ::symlink("other.ini", QFile::encodeName(t.path()).constData());
         },
         "other.ini", text1251, false},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        m_dir.swap(dir);
        if (c.target)
            writeBytes(file(c.target), c.bytes);
        c.make(*this);
        const bool wasLink = QFileInfo(path()).isSymLink();

        IniWriteString(path(), QStringLiteral("S"), QStringLiteral("m"), QStringLiteral("Ёж"));

        EXPECT_EQ(QFileInfo(path()).isSymLink(), wasLink);
        if (QFileInfo(file("fifo")).exists()) {
            EXPECT_TRUE(S_ISFIFO(statusOf(file("fifo"), false).st_mode));
        }
        if (!c.target) {
            EXPECT_FALSE(QFileInfo(path()).isFile());
        } else if (!c.written) {
            EXPECT_EQ(readBytes(file(c.target)), c.bytes);
        } else {
            EXPECT_EQ(readBytes(file(c.target)), c.bytes + "m=" + Yozh1251 + "\r\n");
        }
        // Nothing else was made beside it: no temporary file, no lock file, no file at the link.
        QStringList expected = entries(m_dir.path());
        expected.removeAll(QStringLiteral("fifo"));
        expected.removeAll(QStringLiteral("Corvella.ini"));
        if (c.target)
            expected.removeAll(QString::fromUtf8(c.target));
        EXPECT_TRUE(expected.isEmpty()) << expected.join(u' ').toStdString();
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }
}

TEST_F(IniSafety, ReplacementKeepsTheModeOfTheFile)
{
    writeBytes(path(), "[S]\nk=1\n");
    ::chmod(QFile::encodeName(path()).constData(), 0640);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\nk=2\n"));
    EXPECT_EQ(statusOf(path()).st_mode & 07777, 0640u);

    // Through a link too: the link stays, its target keeps its mode.
    writeBytes(file("other.ini"), "[S]\nk=1\n");
    ::chmod(QFile::encodeName(file("other.ini")).constData(), 0604);
    QFile::remove(path());
    ::symlink("other.ini", QFile::encodeName(path()).constData());
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 3);
    EXPECT_TRUE(S_ISLNK(statusOf(path(), false).st_mode));
    EXPECT_EQ(readBytes(file("other.ini")), QByteArray("[S]\nk=3\n"));
    EXPECT_EQ(statusOf(file("other.ini")).st_mode & 07777, 0604u);
}

TEST_F(IniSafety, ReplacementKeepsTheOwnerOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: a file of another owner cannot be made here";
    writeBytes(path(), "[S]\nk=1\n");
    ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), 4321, 4322), 0);
    ::chmod(QFile::encodeName(path()).constData(), 0640);
    IniWriteInteger(path(), QStringLiteral("S"), QStringLiteral("k"), 2);
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\nk=2\n"));
    const struct stat status = statusOf(path());
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

} // namespace
