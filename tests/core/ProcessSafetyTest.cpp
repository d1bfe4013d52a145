// The runtime folder chosen under a base folder in every state it may be found in, and the mode a
// created file gets from the umask.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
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

} // namespace
