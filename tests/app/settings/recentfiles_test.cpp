#include "app/settings/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Corvella;

namespace {

class RecentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A file of the temporary folder, made when make is set.
    QString file(const QString &name, bool make = true)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        if (make) {
            QFile created(path);
            EXPECT_TRUE(created.open(QIODevice::WriteOnly));
        }
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RecentFilesTest, NewestComesFirstEachPathOnceAndTheOldestDropsOut)
{
    RecentFiles recent(3);
    const QString a = file(QStringLiteral("a.iso"));
    const QString b = file(QStringLiteral("b.mrc"));
    const QString c = file(QStringLiteral("c.dat"));
    const QString d = file(QStringLiteral("d.001"));
    recent.add(a);
    recent.add(b);
    recent.add(c);
    EXPECT_EQ(recent.paths(), (QStringList{c, b, a}));
    // Opened again, by another spelling of the same path: it moves to the front, not twice.
    recent.add(QDir(m_dir.path()).filePath(QStringLiteral("sub/../a.iso")));
    EXPECT_EQ(recent.paths(), (QStringList{a, c, b}));
    recent.add(d);
    EXPECT_EQ(recent.paths(), (QStringList{d, a, c})) << "the oldest, b, drops out";
    recent.add(QString());
    recent.add(QStringLiteral("  "));
    EXPECT_EQ(recent.paths().size(), 3);
}

TEST_F(RecentFilesTest, StoredPathsSkipEmptiesAndRepeatsAndKeepTheCapacity)
{
    RecentFiles recent(2);
    const QString a = file(QStringLiteral("a.iso"));
    const QString b = file(QStringLiteral("b.iso"));
    recent.setPaths({QString(), a, a + QStringLiteral("/."), QString(), b, file(QStringLiteral("c.iso"))});
    EXPECT_EQ(recent.paths(), (QStringList{a, b}));
    // A relative path is kept as the absolute one it names now.
    recent.setPaths({QStringLiteral("relative.iso")});
    EXPECT_EQ(recent.paths(), QStringList{QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("relative.iso")))});
}

// A stick that is not plugged in, a share that is not mounted: the files come back with them, so
// the list keeps them (the menu shows them disabled).
TEST_F(RecentFilesTest, FilesThatAreNotThereNowAreKept)
{
    RecentFiles recent(10);
    const QString kept = file(QStringLiteral("kept.iso"));
    const QString removed = file(QStringLiteral("removed.iso"));
    const QString neverMade = file(QStringLiteral("never.iso"), false);
    ASSERT_TRUE(QFile::remove(removed));
    recent.setPaths({removed, kept, neverMade, m_dir.path()});
    EXPECT_EQ(recent.paths(), (QStringList{removed, kept, neverMade, m_dir.path()}));
    recent.add(kept);
    EXPECT_EQ(recent.paths(), (QStringList{kept, removed, neverMade, m_dir.path()}));
}
