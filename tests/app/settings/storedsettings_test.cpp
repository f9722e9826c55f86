#include "app/settings/folders.h"
#include "app/settings/inifile.h"
#include "app/settings/storedsettings.h"

#include "settingstestutil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <thread>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

class Settings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QStringLiteral("Corvella.ini")); }
    QString folder() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

SettingValues sample()
{
    SettingValues s;
    s.set(Setting::Tree_AutoExpand, true);
    s.set(Setting::Tree_FontName, QStringLiteral("  DejaVu Sans "));
    s.set(Setting::Tree_FontSize, 11);
    s.set(Setting::SGBR_AutoSize, false);
    s.set(Setting::SGBR_YesSorted_Code, true);
    s.set(Setting::FieldName_MaxWidth, 150);
    s.set(Setting::FieldName_MaxSize, 30);
    s.set(Setting::BR_FontName, QStringLiteral("Liberation Serif"));
    s.set(Setting::BR_FontSize, 12);
    s.set(Setting::Problems_Height, 140);
    s.set(Setting::Problems_InsteadOfBoxes, true);
    s.set(Setting::YesTranslate, true);
    s.set(Setting::Translate_Index, 1);
    s.set(Setting::Filter_Index, 2);
    s.set(Setting::RecentFiles[0], QStringLiteral("/data/newest.mrc"));
    s.set(Setting::RecentFiles[1], QStringLiteral("/data/older.iso"));
    return s;
}

TEST_F(Settings, FirstWrittenFileHasTheSectionsAndKeysInOrder)
{
    writeSettings(path(), sample());
    const QByteArray expected = QStringLiteral(
        "[ABOUT_r]\n"
        "Назначение=Corvella — просмотр библиографических записей ISO 2709\n"
        "Версия=1.01  (01.09.2010)\n"
        "(c)=© Corvella developers\n"
        "http=corvella.example.org\n"
        "\n"
        "[ABOUT_e]\n"
        "WhatIsIt=Corvella — ISO 2709 bibliographic record viewer\n"
        "Version=1.01  (01.09.2010)\n"
        "(c)=© Corvella developers\n"
        "http=corvella.example.org\n"
        "\n"
        "[BIB_TREE]\n"
        "Tree_AutoExpand=1\n"
        "Tree_FontName=DejaVu Sans\n"
        "Tree_FontSize=11\n"
        "Problems_Height=140\n"
        "Problems_InsteadOfBoxes=1\n"
        "Tolerant_Reading=0\n"
        "\n"
        "[BIB_REC]\n"
        "SGBR_AutoSize=0\n"
        "SGBR_YesSorted_Code=1\n"
        "FieldName_MaxWidth=150\n"
        "FieldName_MaxSize=30\n"
        "BR_FontName=Liberation Serif\n"
        "BR_FontSize=12\n"
        "FieldName_ByFormat=1\n"
        "\n"
        "[FORM_MAIN]\n"
        "Translate_Index=1\n"
        "YesTranslate=1\n"
        "\n"
        "[FILES]\n"
        "Filter_Index=2\n"
        "Recent1=/data/newest.mrc\n"
        "Recent2=/data/older.iso\n"
        "Recent3=\n"
        "Recent4=\n"
        "Recent5=\n"
        "Recent6=\n"
        "Recent7=\n"
        "Recent8=\n"
        "Recent9=\n"
        "Recent10=\n").toUtf8();
    EXPECT_EQ(readBytes(path()), expected);
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});

    // A second close rewrites the values where they stand.
    SettingValues changed = sample();
    changed.set(Setting::Tree_FontSize, 9);
    changed.set(Setting::Translate_Index, -1);
    writeSettings(path(), changed);
    QByteArray again = expected;
    again.replace("Tree_FontSize=11", "Tree_FontSize=9").replace("Translate_Index=1", "Translate_Index=-1");
    EXPECT_EQ(readBytes(path()), again);
}

// Every entry of the table, given a value other than its default, reads back as written, and
// only its own line changes: no two entries share a place in the file.
TEST_F(Settings, EachEntryOfTheTableRoundTripsOnItsOwnLine)
{
    writeSettings(path(), SettingValues());
    const QByteArray defaults = readBytes(path());
    for (int i = 0; i < SettingCount; ++i) {
        const SettingDefinition &entry = SettingsTable[i];
        const QString key = QString::fromUtf16(entry.key.data(), qsizetype(entry.key.size()));
        SCOPED_TRACE(key.toStdString());
        SettingValues values;
        QString line;
        if (entry.type == SettingType::Truth) {
            const SettingKey<bool> truth{i};
            values.set(truth, entry.defaultValue == 0);
            line = key + (entry.defaultValue == 0 ? QStringLiteral("=1") : QStringLiteral("=0"));
            writeSettings(path(), values);
            EXPECT_EQ(readSetting(path(), truth), entry.defaultValue == 0);
        } else if (entry.type == SettingType::Number) {
            const SettingKey<int> number{i};
            const int value = entry.high >= 7 ? 7 : entry.high;
            values.set(number, value);
            line = key + QStringLiteral("=7");
            writeSettings(path(), values);
            EXPECT_EQ(readSetting(path(), number), std::optional<int>(value));
            // Below its range it is written as it is and not applied when read.
            values.set(number, entry.low - 1);
            writeSettings(path(), values);
            EXPECT_EQ(readSetting(path(), number), std::nullopt);
            values.set(number, value);
            writeSettings(path(), values);
        } else if (entry.type == SettingType::Text) {
            const SettingKey<QString> text{i};
            values.set(text, QStringLiteral("  Тест шрифт "));
            line = key + QStringLiteral("=Тест шрифт");
            writeSettings(path(), values);
            EXPECT_EQ(readSetting(path(), text), QStringLiteral("Тест шрифт"));
        } else {
            // A path is kept to its last blank.
            const SettingKey<QString> text{i};
            values.set(text, QStringLiteral("  /тест/файл "));
            line = key + QStringLiteral("=\"  /тест/файл \"");
            writeSettings(path(), values);
            EXPECT_EQ(readSetting(path(), text), QStringLiteral("  /тест/файл "));
        }
        QList<QByteArray> expected = defaults.split('\n');
        QList<QByteArray> written = readBytes(path()).split('\n');
        ASSERT_EQ(written.size(), expected.size());
        for (qsizetype n = 0; n < written.size(); ++n) {
            if (written[n] != expected[n]) {
                EXPECT_EQ(QString::fromUtf8(written[n]), line);
                expected[n] = written[n];
            }
        }
        EXPECT_EQ(written, expected);
        writeSettings(path(), SettingValues());
        EXPECT_EQ(readBytes(path()), defaults);
    }
}

// A path ending in a blank was stored trimmed and then opened another file. A path is written so
// that it reads back exactly; one that needs no quotes is written as before, and older files,
// which trimmed, read as they did.
TEST_F(Settings, PathsReadBackExactlyAndOlderFilesReadAsTheyDid)
{
    struct Case
    {
        QString path;
        QString line; // as written after "Recent1="
    };
    const Case cases[] = {
        {QStringLiteral("/data/plain.iso"), QStringLiteral("/data/plain.iso")},
        {QStringLiteral("/data/ends in a blank "), QStringLiteral("\"/data/ends in a blank \"")},
        {QStringLiteral(" starts with one"), QStringLiteral("\" starts with one\"")},
        {QStringLiteral("/data/tab\t"), QStringLiteral("\"/data/tab\t\"")},
        {QStringLiteral("\"/data/quoted\""), QStringLiteral("\"\"/data/quoted\"\"")},
        {QStringLiteral("\"/data/half"), QStringLiteral("\"/data/half")},
        {QStringLiteral("\""), QStringLiteral("\"")},
        {QStringLiteral(" "), QStringLiteral("\" \"")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SettingValues values;
        values.set(Setting::RecentFiles[0], c.path);
        writeSettings(path(), values);
        EXPECT_TRUE(QString::fromUtf8(readBytes(path())).split(u'\n').contains(QStringLiteral("Recent1=") + c.line));
        EXPECT_EQ(readSetting(path(), Setting::RecentFiles[0]), c.path);
    }

    // Written before: a value with blanks around it, and texts that are no paths, are trimmed.
    writeBytes(path(), "[FILES]\nRecent1=  /data/old.iso  \nRecent2=\"/data/new.iso \"\n"
                       "[BIB_TREE]\nTree_FontName=\"Quoted\"\n");
    EXPECT_EQ(readSetting(path(), Setting::RecentFiles[0]), QStringLiteral("/data/old.iso"));
    EXPECT_EQ(readSetting(path(), Setting::RecentFiles[1]), QStringLiteral("/data/new.iso "));
    EXPECT_EQ(readSetting(path(), Setting::Tree_FontName), QStringLiteral("\"Quoted\""));
}

TEST_F(Settings, NoFileGivesTheDefaultsOfTheTable)
{
    EXPECT_FALSE(readSetting(path(), Setting::Tree_AutoExpand));
    EXPECT_FALSE(readSetting(path(), Setting::Tree_FontSize).has_value());
    EXPECT_TRUE(readSetting(path(), Setting::SGBR_AutoSize));
    EXPECT_TRUE(readSetting(path(), Setting::SGBR_YesSorted_Code));
    // The spin box shows 0, not its 100.
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), std::optional<int>(0));
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxSize), std::optional<int>(0));
    EXPECT_FALSE(readSetting(path(), Setting::BR_FontSize).has_value());
    EXPECT_FALSE(readSetting(path(), Setting::YesTranslate));
    EXPECT_EQ(storedItemIndex(path(), Setting::Translate_Index, 2), 0);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(Settings, RestartRestoresSizesAndOptionsButNotFontNames)
{
    writeSettings(path(), sample());
    EXPECT_TRUE(readSetting(path(), Setting::Tree_AutoExpand));
    EXPECT_EQ(readSetting(path(), Setting::Tree_FontSize), std::optional<int>(11));
    EXPECT_FALSE(readSetting(path(), Setting::SGBR_AutoSize));
    EXPECT_TRUE(readSetting(path(), Setting::SGBR_YesSorted_Code));
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), std::optional<int>(150));
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxSize), std::optional<int>(30));
    EXPECT_EQ(readSetting(path(), Setting::BR_FontSize), std::optional<int>(12));
    EXPECT_TRUE(readSetting(path(), Setting::YesTranslate));
    EXPECT_EQ(storedItemIndex(path(), Setting::Translate_Index, 2), 1);
    // The name is stored, trimmed, for whoever reads the file; start-up does not apply it.
    EXPECT_EQ(IniReadString(path(), QStringLiteral("BIB_TREE"), QStringLiteral("Tree_FontName"), QString(), false),
              QStringLiteral("DejaVu Sans"));
}

struct RuleCase
{
    const char *value;
    std::optional<int> fontSize;  // Tree_FontSize and BR_FontSize: 1 to 512
    std::optional<int> nameWidth; // FieldName_MaxWidth and FieldName_MaxSize: 0 to 10000
};

TEST_F(Settings, NumbersOutsideTheirRuleAreIgnored)
{
    const RuleCase cases[] = {
        {"12", 12, 12},
        {"1", 1, 1},
        {"0", std::nullopt, 0},
        {"-1", std::nullopt, std::nullopt},
        {"$10", 16, 16},
        {"abc", std::nullopt, 0},  // not a number: the default 0
        {"", std::nullopt, 0},
        {"12pt", std::nullopt, 0},
        {"512", 512, 512},             // the largest size the font chooser offers
        {"513", std::nullopt, 513},
        {"10000", std::nullopt, 10000}, // the widest name column and longest name
        {"10001", std::nullopt, std::nullopt},
        {"100000", std::nullopt, std::nullopt},
        {"2147483647", std::nullopt, std::nullopt},
    };
    for (const RuleCase &c : cases) {
        const QByteArray v(c.value);
        writeBytes(path(), "[BIB_TREE]\nTree_FontSize=" + v + "\n[BIB_REC]\nFieldName_MaxWidth=" + v +
                               "\nFieldName_MaxSize=" + v + "\nBR_FontSize=" + v + "\n");
        EXPECT_EQ(readSetting(path(), Setting::Tree_FontSize), c.fontSize) << c.value;
        EXPECT_EQ(readSetting(path(), Setting::BR_FontSize), c.fontSize) << c.value;
        EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), c.nameWidth) << c.value;
        EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxSize), c.nameWidth) << c.value;
    }
}

TEST_F(Settings, TruthValuesThatAreNotNumbersTakeTheDefaults)
{
    writeBytes(path(), "[BIB_TREE]\nTree_AutoExpand=yes\n[BIB_REC]\nSGBR_AutoSize=no\nSGBR_YesSorted_Code=false\n"
                       "[FORM_MAIN]\nYesTranslate=да\n");
    EXPECT_FALSE(readSetting(path(), Setting::Tree_AutoExpand));
    EXPECT_TRUE(readSetting(path(), Setting::SGBR_AutoSize));
    EXPECT_TRUE(readSetting(path(), Setting::SGBR_YesSorted_Code));
    EXPECT_FALSE(readSetting(path(), Setting::YesTranslate));
}

struct IndexCase
{
    const char *stored;
    int itemCount;
    int expected;
};

TEST_F(Settings, TranslateIndexOutOfRangeLeavesItemZero)
{
    const IndexCase cases[] = {
        {"5", 2, 0}, {"2", 2, 0}, {"1", 2, 1}, {"0", 2, 0}, {"-1", 2, 0},
        {"abc", 2, 0}, {"0x1", 2, 1}, {"0", 0, -1}, {"3", 4, 3},
    };
    for (const IndexCase &c : cases) {
        writeBytes(path(), QByteArray("[FORM_MAIN]\nTranslate_Index=") + c.stored + "\n");
        EXPECT_EQ(storedItemIndex(path(), Setting::Translate_Index, c.itemCount), c.expected)
            << c.stored << " of " << c.itemCount;
    }
}

TEST_F(Settings, ReadOnlyProgramFolderWritesNothingAndStartsWithDefaults)
{
    const FolderNames names = FindFolderNames(readOnlyMountFolder());
    EXPECT_TRUE(names.SettingDir.isEmpty());
    writeSettings(names.settingsFile(), sample());
    EXPECT_FALSE(QFileInfo::exists(names.settingsFile()));
    EXPECT_EQ(readSetting(names.settingsFile(), Setting::FieldName_MaxWidth), std::optional<int>(0));
}

TEST_F(Settings, FirstStartThenCloseWritesBesideTheProgramNotInsideSetting)
{
    const FolderNames names = FindFolderNames(folder());
    ASSERT_EQ(names.SettingDir, QStringLiteral("Setting/"));
    writeSettings(names.settingsFile(), SettingValues());
    EXPECT_EQ(entries(folder()), (QStringList{QStringLiteral("Corvella.ini"), QStringLiteral("Setting")}));
    EXPECT_TRUE(entries(names.dataDir()).isEmpty());
}

TEST_F(Settings, SettingsFileThatIsAFolderGivesDefaultsAndStaysAFolder)
{
    ASSERT_TRUE(QDir().mkdir(path()));
    writeSettings(path(), sample());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(entries(path()).isEmpty());
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), std::optional<int>(0));
    EXPECT_EQ(storedItemIndex(path(), Setting::Translate_Index, 2), 0);
}

TEST_F(Settings, CloseIsOneWriteAndAFailedOneKeepsTheEarlierFileWhole)
{
    writeSettings(path(), sample());
    const QByteArray before = readBytes(path());
    int writes = 0;
    // A full disk: the new file is cut short and the write reports failure.
    setIniWriteFunctionForTesting([&](QIODevice &device, const QByteArray &bytes) {
        ++writes;
        device.write(bytes.left(bytes.size() / 2));
        return false;
    });
    SettingValues changed = sample();
    changed.set(Setting::Tree_AutoExpand, false);
    changed.set(Setting::Translate_Index, 0);
    writeSettings(path(), changed);
    setIniWriteFunctionForTesting({});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

TEST_F(Settings, CloseKilledWhileWritingLeavesTheEarlierFileWhole)
{
    // Forked where it stands, so the child writes into this test's folder, not a new one of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    writeSettings(path(), sample());
    const QByteArray before = readBytes(path());
    const QString iniPath = path();
    // The process dies while the last value of the close goes to the file: every value before
    // it must be lost with it, none may be in the file alone.
    EXPECT_EXIT(
        {
            setIniWriteFunctionForTesting([](QIODevice &device, const QByteArray &bytes) {
                if (!bytes.contains("YesTranslate=0"))
                    return device.write(bytes) == bytes.size();
                device.write(bytes.left(bytes.size() / 2));
                static_cast<QFileDevice &>(device).flush();
                std::_Exit(3);
                return true;
            });
            SettingValues changed = sample();
            changed.set(Setting::Tree_AutoExpand, false);
            changed.set(Setting::FieldName_MaxWidth, 77);
            changed.set(Setting::YesTranslate, false);
            writeSettings(iniPath, changed);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(readBytes(path()), before);

    // The dead close's lock is taken over at once and leaves nothing behind.
    writeSettings(path(), sample());
    EXPECT_EQ(readBytes(path()), before);
    SettingValues changed = sample();
    changed.set(Setting::FieldName_MaxWidth, 77);
    writeSettings(path(), changed);
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), std::optional<int>(77));
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

// Another copy's fresh lock made the close wait five seconds and then store nothing, unsaid: the
// close now says so at once, naming the lock file; a stale lock is still taken over.
TEST_F(Settings, AFreshLockOfAnotherCopyIsToldAtOnceAndAStaleOneIsTakenOver)
{
    writeSettings(path(), sample());
    const QByteArray before = readBytes(path());
    SettingValues changed = sample();
    changed.set(Setting::FieldName_MaxWidth, 77);
    EXPECT_EQ(IniLockPath(path()), path() + QStringLiteral(".lock"));

    QLockFile other(IniLockPath(path()));
    ASSERT_TRUE(other.tryLock(0));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(writeSettings(path(), changed), IniWriteResult::LockHeld);
    // Not a measure of speed: the old close waited 5 s here; a wait of that order is the fault.
    EXPECT_LT(waited.elapsed(), 2500);
    EXPECT_EQ(readBytes(path()), before);

    // A lock left by a copy on another machine, older than any close takes, is stale: it is
    // taken over and removed.
    other.unlock();
    writeBytes(IniLockPath(path()), "4242\nCorvella\nanother-machine\n");
    QFile lockFile(IniLockPath(path()));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_EQ(writeSettings(path(), changed), IniWriteResult::Written);
    EXPECT_EQ(readSetting(path(), Setting::FieldName_MaxWidth), std::optional<int>(77));
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")});
}

// Two windows closing at once: each close is one locked read-modify-write, so the file ends
// with one writer's complete set, never keys of both or keys missing.
TEST_F(Settings, TwoClosesAtOnceLeaveOneCompleteSet)
{
    SettingValues first = sample();
    SettingValues second = sample();
    second.set(Setting::Tree_AutoExpand, false);
    second.set(Setting::Tree_FontName, QStringLiteral("Second"));
    second.set(Setting::Tree_FontSize, 21);
    second.set(Setting::SGBR_AutoSize, true);
    second.set(Setting::SGBR_YesSorted_Code, false);
    second.set(Setting::FieldName_MaxWidth, 222);
    second.set(Setting::FieldName_MaxSize, 22);
    second.set(Setting::BR_FontName, QStringLiteral("Second serif"));
    second.set(Setting::BR_FontSize, 23);
    second.set(Setting::FieldName_ByFormat, false);
    second.set(Setting::YesTranslate, false);
    second.set(Setting::Translate_Index, 0);
    second.set(Setting::Filter_Index, 1);
    second.set(Setting::RecentFiles[0], QStringLiteral("/second/only.iso"));
    second.set(Setting::RecentFiles[1], QString());
    writeSettings(path(), first);
    const QByteArray firstBytes = readBytes(path());
    QFile::remove(path());
    writeSettings(path(), second);
    const QByteArray secondBytes = readBytes(path());
    // The eight lines of ABOUT_r and ABOUT_e, then the table's.
    ASSERT_EQ(QString::fromUtf8(firstBytes).count(u'='), 8 + SettingCount);

    for (int round = 0; round < 12; ++round) {
        QFile::remove(path());
        std::latch start(2);
        const auto close = [&](const SettingValues &values) {
            start.arrive_and_wait();
            writeSettings(path(), values);
        };
        std::thread a(close, std::cref(first));
        std::thread b(close, std::cref(second));
        a.join();
        b.join();
        const QByteArray bytes = readBytes(path());
        EXPECT_TRUE(bytes == firstBytes || bytes == secondBytes) << "round " << round << ":\n"
                                                                  << bytes.toStdString();
        EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Corvella.ini")}) << "round " << round;
    }
}

} // namespace
