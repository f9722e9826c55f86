/*
 * Tries RequireWritableAsRegularFile and the two same-file checks on real files, links and special
 * targets in a temporary folder. Each test makes a QTemporaryDir of its own, which takes its
 * contents with it at the end of the test. The set-up steps are asserted, so a link that could not
 * be made stops the test there instead of showing up as a wrong answer.
 */
#include "core/error.h"
#include "core/regularfile.h"
#include "../writetargets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// The reason RequireWritableAsRegularFile gives for path; nothing when it lets it be written.
std::optional<Error> refusal(const QString &path)
{
    try {
        RequireWritableAsRegularFile(path);
    } catch (const Error &error) {
        // Returning the caught Error copies it, so its message and reason outlast the exception.
        // An exception of another type passes through and fails the test.
        return error;
    }
    return std::nullopt;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The destructor closes the file, so the links and checks
    // that follow find it written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(RequireWritableAsRegularFile, LetsANewNameOrARegularFileBeWrittenThroughLinksToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file.xml"));
    ASSERT_TRUE(writeFile(file, "<collection/>"));
    const QString link = dir.filePath(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.xml"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("not-yet.xml")), dangling));
    // Nothing can be created below a regular file, yet the check has to let this path through.
    const QString fileAsFolder = file + QStringLiteral("/inner.xml");

    // A folder on the way that is missing, or a file, is left to the write to report.
    for (const QString &path : {dir.filePath(QStringLiteral("new.xml")), file, link, dangling, fileAsFolder,
                                dir.filePath(QStringLiteral("no/such/folder.xml"))}) {
        const std::optional<Error> refused = refusal(path);
        EXPECT_FALSE(refused.has_value()) << path.toStdString() << ": " << (refused ? refused->what() : "");
    }
}

TEST(RequireWritableAsRegularFile, RefusesAFolderAFifoASocketAndADeviceNamingTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const SpecialTarget &target : SpecialTargets(dir.path())) {
        SCOPED_TRACE(target.label.toStdString());
        const std::optional<Error> refused = refusal(target.path);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message().key, u"CannotWriteFile");
        EXPECT_EQ(refused->message().args, QStringList{target.path});
        ASSERT_TRUE(refused->reason().has_value());
        EXPECT_EQ(refused->reason()->key, target.reason);
        // Looking at the target after the refusal shows that the check left it in place and did
        // not put a regular file there.
        EXPECT_EQ(KindAt(target.path), target.kind);
    }
}

TEST(IsSameFile, KnowsAFileByEveryNameAndThePortableWayByItsCanonicalPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString records = dir.filePath(QStringLiteral("records.iso"));
    const QString other = dir.filePath(QStringLiteral("other.iso"));
    ASSERT_TRUE(writeFile(records, "records"));
    ASSERT_TRUE(writeFile(other, "records"));
    const QString symlink = dir.filePath(QStringLiteral("symlink.iso"));
    ASSERT_TRUE(QFile::link(records, symlink));
    const QString hardLink = dir.filePath(QStringLiteral("hardlink.iso"));
    ASSERT_TRUE(MakeHardLink(records, hardLink));
    const QString missing = dir.filePath(QStringLiteral("missing.iso"));
    // The detour ./x/../records.iso passes through x, so the folder has to exist for the path to
    // be resolved.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));

    struct Case
    {
        QString label;
        QString a;
        QString b;
        bool same;
        bool sameByPath;
    };
    // same and sameByPath part only at the hard link, a second name with a canonical path of its
    // own. Qt gives an empty canonical path for a missing file, so two missing names would look
    // equal if the empty paths were simply compared.
    const Case cases[] = {
        {QStringLiteral("the same path"), records, records, true, true},
        {QStringLiteral("a path with a detour"), dir.filePath(QStringLiteral("./x/../records.iso")), records, true, true},
        {QStringLiteral("a symbolic link"), symlink, records, true, true},
        {QStringLiteral("a hard link"), hardLink, records, true, false},
        {QStringLiteral("another file of the same bytes"), other, records, false, false},
        {QStringLiteral("a missing file"), missing, records, false, false},
        {QStringLiteral("two missing names"), missing, missing, false, false},
        {QStringLiteral("no path"), QString(), records, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same);
        EXPECT_EQ(IsSameFile(c.b, c.a), c.same);
        EXPECT_EQ(IsSameFileByPath(c.a, c.b), c.sameByPath);
    }
}
