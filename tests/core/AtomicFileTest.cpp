// Files replaced all or nothing: a failed write, a full disk or an abandoned write leave the old
// file byte for byte and nothing beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

struct stat lstatOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString errorOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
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

namespace {

// A link planted in the program's folder never makes it write somewhere else: the link itself is
// replaced by the new file and what it pointed at stays as it was, whatever it points at.
TEST(AtomicFile, SymbolicLinkIsReplacedAndItsTargetKept)
{
    struct Case {
        const char* name;
        const char* target; // relative to the test's folder
        bool targetExists;
    };
    const Case cases[] = {
        {"to_a_file_beside", "cel.txt", true},
        {"to_a_file_in_another_folder", "inny/cel.txt", true},
        {"dangling", "inny/brak.txt", false},
        {"to_a_folder", "inny", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("inny")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Eksport")));
        for (const char* file : {"cel.txt", "inny/cel.txt"}) {
            QFile f(dir.filePath(QString::fromUtf8(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("cudzy plik");
        }
        const QString link = dir.filePath(QStringLiteral("Eksport/plik.xml"));
        ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QString::fromUtf8(c.target))).constData(),
                            QFile::encodeName(link).constData()),
                  0);

        core::AtomicFile::writeWhole(link, "<xml/>");

        EXPECT_TRUE(S_ISREG(lstatOf(link).st_mode)) << "the link was not replaced";
        EXPECT_EQ(readAll(link), QByteArray("<xml/>"));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("cel.txt"))), QByteArray("cudzy plik"));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("inny/cel.txt"))), QByteArray("cudzy plik"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("inny/brak.txt"))));
        EXPECT_EQ(entries(dir.filePath(QStringLiteral("Eksport"))), QStringList{QStringLiteral("plik.xml")});
    }
}

// The replaced file keeps its permissions; a new one gets what the umask gives.
TEST(AtomicFile, ReplacedFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TR.ini"));
    core::AtomicFile::writeWhole(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    core::AtomicFile::writeWhole(path, "new");
    EXPECT_EQ(lstatOf(path).st_mode & 07777, 0640u);

    const mode_t mask = ::umask(027);
    core::AtomicFile::writeWhole(dir.filePath(QStringLiteral("nowy.txt")), "x");
    ::umask(mask);
    EXPECT_EQ(lstatOf(dir.filePath(QStringLiteral("nowy.txt"))).st_mode & 07777, 0640u);
}

// A named pipe given as the file is written into, never replaced by a file; so is a link to it
// that belongs to the user running the program. A link of another user is replaced instead.
TEST(AtomicFile, NamedPipeIsWrittenDirectly)
{
    for (const char* through : {"fifo", "own_link", "foreign_link"}) {
        SCOPED_TRACE(through);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("potok"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString name = fifo;
        const bool foreign = QLatin1String(through) == QLatin1String("foreign_link");
        if (QLatin1String(through) != QLatin1String("fifo")) {
            name = dir.filePath(QStringLiteral("plik.xml"));
            ASSERT_EQ(::symlink("potok", QFile::encodeName(name).constData()), 0);
            if (foreign && ::lchown(QFile::encodeName(name).constData(), 65534, 65534) != 0) {
                GTEST_SKIP() << "the link cannot be given to another user here";
            }
        }
        // The reader at the other end; it ends when the writer closes (or by its own open when
        // nothing is written into the pipe).
        QByteArray received;
        std::thread reader([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | (foreign ? O_NONBLOCK : 0));
            char buf[4096];
            ssize_t n;
            while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
                received.append(buf, int(n));
            if (fd >= 0)
                ::close(fd);
        });
        core::AtomicFile::writeWhole(name, QByteArray(100000, 'p'));
        reader.join();

        EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode)) << "the pipe was replaced";
        if (foreign) {
            EXPECT_TRUE(received.isEmpty());
            EXPECT_TRUE(S_ISREG(lstatOf(name).st_mode));
            EXPECT_EQ(readAll(name), QByteArray(100000, 'p'));
        } else {
            EXPECT_EQ(received, QByteArray(100000, 'p'));
            if (name != fifo) {
                EXPECT_TRUE(S_ISLNK(lstatOf(name).st_mode)) << "the user's own link stays";
            }
        }
    }
}

// A character device (a node of /dev/null's device, made in the test's folder) is written and
// stays the device; a folder, a block device and a socket are refused with a message.
TEST(AtomicFile, DevicesAreWrittenOrRefusedNeverReplaced)
{
    QTemporaryDir dir;
    const QString null = dir.filePath(QStringLiteral("null"));
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here (tests run as root)";
    }
    core::AtomicFile::writeWhole(null, "do kosza");
    EXPECT_TRUE(S_ISCHR(lstatOf(null).st_mode));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("null")});

    const QString block = dir.filePath(QStringLiteral("dysk"));
    ASSERT_EQ(::mknod(QFile::encodeName(block).constData(), S_IFBLK | 0600, makedev(7, 200)), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString socketPath = dir.filePath(QStringLiteral("gniazdo"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    for (const QString& path : {block, folder, socketPath}) {
        SCOPED_TRACE(path.toStdString());
        const mode_t before = lstatOf(path).st_mode;
        const QString error = errorOf([&] { core::AtomicFile::writeWhole(path, "x"); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać pliku ") + path + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_EQ(lstatOf(path).st_mode, before);
    }
    ::close(sock);
    EXPECT_EQ(entries(dir.path()).size(), 4) << entries(dir.path()).join(' ').toStdString();
}

// "-" is standard output: the bytes go there, no file named "-" is made.
TEST(AtomicFile, DashIsStandardOutput)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("wyjscie"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        if (::chdir(QFile::encodeName(dir.path()).constData()) != 0)
            _exit(4);
        try {
            core::AtomicFile::writeWhole(QStringLiteral("-"), "na wyjście");
        } catch (const std::runtime_error&) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(out), QByteArray("na wyjście"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("wyjscie")});
}

} // namespace
