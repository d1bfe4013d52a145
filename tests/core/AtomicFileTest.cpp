// Files replaced all or nothing: a failed write, a full disk or an abandoned write leave the old
// file byte for byte and nothing beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesTheFileWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plik.xml"));
    core::AtomicFile::writeWhole(path, "old");
    core::AtomicFile::writeWhole(path, "new content");
    EXPECT_EQ(readAll(path), QByteArray("new content"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plik.xml")});
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldFileAndNoTrace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plik.xml"));
    core::AtomicFile::writeWhole(path, "old");
    {
        core::AtomicFile f(path);
        f.write(QByteArray(100000, 'x'));
        f.flush();
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plik.xml")}); // nothing named beside it
    }
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plik.xml")});
}

TEST(AtomicFile, MissingFolderIsMadeAndGoesAgainWhenNothingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Eksport/plik.xml"));
    {
        core::AtomicFile f(path);
        f.write("abc");
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());
    core::AtomicFile::writeWhole(path, "abc");
    EXPECT_EQ(readAll(path), QByteArray("abc"));
}

TEST(AtomicFile, FolderThatIsAFileGivesAPolishMessage)
{
    QTemporaryDir dir;
    core::AtomicFile::writeWhole(dir.filePath(QStringLiteral("Eksport")), "I am a file");
    try {
        core::AtomicFile::writeWhole(dir.filePath(QStringLiteral("Eksport/plik.xml")), "abc");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Nie można"))) << e.what();
    }
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Eksport"))), QByteArray("I am a file"));
}

// Prepared for a commit elsewhere: until commit() the target is as it was and only a hidden copy
// stands beside it; commit() renames it; dropped uncommitted, the copy goes too. A copy left by a
// process killed between the two goes at the next prepare of the same target.
TEST(AtomicFile, PreparedCopyWaitsBesideTheTargetUntilCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMP_2013.pdf"));
    core::AtomicFile::writeWhole(path, "old");
    const QString killed = dir.filePath(QStringLiteral(".IMP_2013.pdf.Ab3xYz.tmp"));
    core::AtomicFile::writeWhole(killed, "left by a killed run");
    const QString unrelated = dir.filePath(QStringLiteral(".IMP_2013.pdf.notes.txt"));
    core::AtomicFile::writeWhole(unrelated, "someone else's");

    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        core::AtomicFile f(path);
        f.write(QByteArray(300000, 'n'));
        f.prepare();
        QStringList beside = entries(dir.path());
        EXPECT_EQ(beside.size(), 3) << beside.join(' ').toStdString(); // target, unrelated, the copy
        EXPECT_FALSE(beside.contains(QStringLiteral(".IMP_2013.pdf.Ab3xYz.tmp")));
        beside.removeAll(QStringLiteral("IMP_2013.pdf"));
        beside.removeAll(QStringLiteral(".IMP_2013.pdf.notes.txt"));
        ASSERT_EQ(beside.size(), 1);
        EXPECT_EQ(readAll(dir.filePath(beside.first())), QByteArray(300000, 'n'));
        EXPECT_EQ(readAll(path), QByteArray("old"));
        if (commit)
            f.commit();
    }
    EXPECT_EQ(readAll(path), QByteArray(300000, 'n'));
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral(".IMP_2013.pdf.notes.txt"), QStringLiteral("IMP_2013.pdf")}));
}

// A rename that fails after prepare (a folder where the file goes): commit() says so naming the
// file, and the copy does not stay behind.
TEST(AtomicFile, FailedRenameOfAPreparedCopyLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMP_2013.pdf"));
    core::AtomicFile f(path);
    f.write("new");
    f.prepare();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("IMP_2013.pdf/inside")));
    try {
        f.commit();
        FAIL() << "renamed over a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("IMP_2013.pdf"))) << e.what();
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("IMP_2013.pdf")});
}

// A full disk, short of root: a child process whose file size limit is below the new file's
// size, with SIGXFSZ ignored so that the write fails instead of killing it.
TEST(AtomicFile, FullDiskKeepsTheOldFileAndReportsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plik.xml"));
    const QByteArray old(3000, 'o');
    core::AtomicFile::writeWhole(path, old);

    for (int size : {4100, 5000, 64 * 1024}) { // the last write buffered, the buffer full, many buffers
        SCOPED_TRACE(size);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &lim);
            try {
                core::AtomicFile::writeWhole(path, QByteArray(size, 'n'));
            } catch (const std::runtime_error&) {
                _exit(3); // reported
            }
            _exit(0); // claimed success
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "a failed write was reported as success";
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plik.xml")});
    }
}

} // namespace
