// The runtime folder chosen under a base folder in every state it may be found in, and the mode a
// created file gets from the umask.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ProcessSafety.h"

namespace {

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(local(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

struct RuntimeCase {
    const char* name;
    // Prepares base/runtime-<uid> (given as `own`, with `other` a folder beside it); false: the
    // case cannot be made here.
    std::function<bool(const QString& own, const QString& other)> prepare;
    bool adopted; // base/runtime-<uid> itself is the answer
};

class RuntimeFolderOf : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeFolderOf, OnlyTheUsersOwnClosedFolderIsAdopted)
{
    const RuntimeCase& c = GetParam();
    QTemporaryDir base;
    const QString own = base.filePath(QStringLiteral("runtime-%1").arg(::geteuid()));
    const QString other = base.filePath(QStringLiteral("inny"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_EQ(::chmod(local(other).constData(), 0755), 0);
    if (!c.prepare(own, other))
        GTEST_SKIP() << "needs root";
    const QFileInfo before(own);

    const QString got = core::privateRuntimeFolder(base.path());
    ASSERT_FALSE(got.isEmpty());
    if (c.adopted) {
        EXPECT_EQ(got, own);
    } else {
        EXPECT_NE(got, own);
        EXPECT_TRUE(got.startsWith(own + QLatin1Char('-'))) << got.toStdString();
        EXPECT_EQ(modeOf(other), mode_t(0755)) << "nothing changed through a link";
        EXPECT_EQ(QFileInfo(own).isSymLink(), before.isSymLink());
    }
    EXPECT_TRUE(QFileInfo(got).isDir());
    EXPECT_FALSE(QFileInfo(got).isSymLink());
    EXPECT_EQ(QFileInfo(got).ownerId(), ::geteuid());
    EXPECT_EQ(modeOf(got), mode_t(0700));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(States, RuntimeFolderOf, ::testing::Values(
    RuntimeCase{"missing", [](const QString&, const QString&) { return true; }, true},
    RuntimeCase{"ownAndClosed", [](const QString& own, const QString&) {
        return ::mkdir(local(own).constData(), 0700) == 0; }, true},
    RuntimeCase{"linkToAFolder", [](const QString& own, const QString& other) {
        return QFile::link(other, own); }, false},
    RuntimeCase{"linkToNothing", [](const QString& own, const QString& other) {
        return QFile::link(other + QStringLiteral("/brak"), own); }, false},
    RuntimeCase{"ownButOpenToOthers", [](const QString& own, const QString&) {
        return ::mkdir(local(own).constData(), 0700) == 0 && ::chmod(local(own).constData(), 0777) == 0; }, false},
    RuntimeCase{"aFile", [](const QString& own, const QString&) {
        QFile f(own);
        return f.open(QIODevice::WriteOnly); }, false},
    RuntimeCase{"anotherUsers", [](const QString& own, const QString&) {
        return ::geteuid() == 0 && ::mkdir(local(own).constData(), 0700) == 0
               && ::chown(local(own).constData(), 65534, 65534) == 0; }, false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// A file the process made gets 0666 minus the umask, whatever mode its creator gave it; a link is
// never followed.
TEST(UmaskMode, AppliedToTheFileItselfNeverThroughALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("baza.fdb"));
    const QString link = dir.filePath(QStringLiteral("dowiazanie.fdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(file, link));
    const mode_t old = ::umask(0);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(002), mode_t(077)}) {
        ::umask(mask);
        EXPECT_EQ(core::currentUmask(), mask);
        ASSERT_EQ(::chmod(local(file).constData(), 0660), 0);
        EXPECT_TRUE(core::applyUmaskMode(file));
        EXPECT_EQ(modeOf(file), mode_t(0666 & ~mask)) << std::oct << mask;
        ASSERT_EQ(::chmod(local(file).constData(), 0660), 0);
        EXPECT_FALSE(core::applyUmaskMode(link));
        EXPECT_EQ(modeOf(file), mode_t(0660));
    }
    ::umask(old);
}

// The embedded engine's lock folder as an ordinary user finds things: the server package's folder
// closed to them, their own cache folder in every state it may be found in.
struct LockCase {
    const char* name;
    // Prepares the shared folder and the cache folder (base/cache, the user's); false: the case
    // cannot be made here.
    std::function<bool(const QString& shared, const QString& cache)> prepare;
    bool ownFolder; // the answer is cache/tarvors/firebird; otherwise empty (the engine's choice)
    bool variableSet = false; // FIREBIRD_LOCK names a folder
};

constexpr uid_t kNobody = 65534;

bool ownedByNobody(const QString& path)
{
    return ::chown(local(path).constData(), kNobody, kNobody) == 0;
}

class EngineLockFolderOf : public ::testing::TestWithParam<LockCase> {};

TEST_P(EngineLockFolderOf, AnOrdinaryUserGetsAClosedFolderOfTheirOwnOnlyWhenTheSharedOneIsClosed)
{
    const LockCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (the case runs as the user nobody)";
    QTemporaryDir base;
    ASSERT_EQ(::chmod(local(base.path()).constData(), 0755), 0);
    const QString shared = base.filePath(QStringLiteral("firebird"));
    const QString cache = base.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(ownedByNobody(cache));
    ASSERT_TRUE(c.prepare(shared, cache));
    const QString own = cache + QStringLiteral("/tarvors/firebird");

    // As the user nobody, in a child: the answer comes back through a pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        if (c.variableSet)
            ::setenv("FIREBIRD_LOCK", "/var/tmp/gdzies", 1);
        else
            ::unsetenv("FIREBIRD_LOCK");
        const QByteArray got = QFile::encodeName(core::engineLockFolder(shared, cache));
        const bool written = ::write(fds[1], got.constData(), size_t(got.size())) == got.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    if (c.variableSet) {
        EXPECT_FALSE(QFileInfo::exists(own)) << "nothing made";
    }
    if (c.ownFolder) {
        EXPECT_EQ(QFile::decodeName(got), own);
        struct stat st {};
        ASSERT_EQ(::lstat(local(own).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    } else {
        EXPECT_TRUE(got.isEmpty()) << got.toStdString();
    }
}

bool closedShared(const QString& shared)
{
    return QDir().mkpath(shared) && ::chmod(local(shared).constData(), 0770) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    States, EngineLockFolderOf,
    ::testing::Values(LockCase{"SharedFolderNotMadeYet", [](const QString&, const QString&) { return true; }, false},
                      LockCase{"SharedFolderOpenToAll",
                               [](const QString& shared, const QString&) {
                                   return QDir().mkpath(shared) && ::chmod(local(shared).constData(), 01777) == 0;
                               },
                               false},
                      LockCase{"SharedFolderClosed",
                               [](const QString& shared, const QString&) { return closedShared(shared); }, true},
                      LockCase{"OwnFolderAlreadyThere",
                               [](const QString& shared, const QString& cache) {
                                   const QString own = cache + "/tarvors/firebird";
                                   return closedShared(shared) && QDir().mkpath(own)
                                          && ownedByNobody(cache + "/tarvors") && ownedByNobody(own)
                                          && ::chmod(local(own).constData(), 0700) == 0;
                               },
                               true},
                      LockCase{"OwnFolderIsALink",
                               [](const QString& shared, const QString& cache) {
                                   const QString elsewhere = cache + "/gdzie-indziej";
                                   return closedShared(shared) && QDir().mkpath(cache + "/tarvors")
                                          && QDir().mkpath(elsewhere) && ownedByNobody(cache + "/tarvors")
                                          && ownedByNobody(elsewhere)
                                          && QFile::link(elsewhere, cache + "/tarvors/firebird");
                               },
                               false},
                      LockCase{"OwnFolderOpenToOthers",
                               [](const QString& shared, const QString& cache) {
                                   const QString own = cache + "/tarvors/firebird";
                                   return closedShared(shared) && QDir().mkpath(own)
                                          && ownedByNobody(cache + "/tarvors") && ownedByNobody(own)
                                          && ::chmod(local(own).constData(), 0755) == 0;
                               },
                               false},
                      LockCase{"VariableSet",
                               [](const QString& shared, const QString&) { return closedShared(shared); }, false, true},
                      LockCase{"OwnFolderOfAnotherUser",
                               [](const QString& shared, const QString& cache) {
                                   const QString own = cache + "/tarvors/firebird";
                                   return closedShared(shared) && QDir().mkpath(own)
                                          && ownedByNobody(cache + "/tarvors")
                                          && ::chmod(local(own).constData(), 0700) == 0;
                               },
                               false}),
    [](const ::testing::TestParamInfo<LockCase>& i) { return std::string(i.param.name); });

} // namespace
