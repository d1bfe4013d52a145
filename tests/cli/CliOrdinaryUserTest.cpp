// tarvors-cli run by an ordinary user on a machine where the server package closed the embedded
// engine's lock folder /tmp/firebird to them: init, import and show work on the user's own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Money.h"
#include "fixtures/LoanDb.h"

namespace {

constexpr uid_t kNobody = 65534;

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

struct UserRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliOrdinaryUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (the commands run as the user nobody)";
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "setpriv missing";
        // The server package leaves the folder 0770 firebird:firebird; made so here when it is
        // missing or open to everyone.
        const QByteArray shared = "/tmp/firebird";
        struct stat st {};
        if (::stat(shared.constData(), &st) != 0) {
            ASSERT_EQ(::mkdir(shared.constData(), 0770), 0);
        } else if (st.st_mode & 0002) {
            ASSERT_EQ(::chmod(shared.constData(), st.st_mode & 0770), 0);
        }

        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(::chmod(local(home.path()).constData(), 0755), 0);
        QFile ini(home.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(home.filePath("ksu.fdb"), home.filePath("tarvo.fdb"))
                      .toUtf8());
        ini.close();
        {
            fixtures::LoanDb loan(home.filePath(QStringLiteral("tarvo.fdb")));
            for (int i = 0; i < 3; ++i) {
                fixtures::ContractSpec c;
                c.amount = core::Money::fromInt(10000 + 1000 * i);
                c.payoutDate = QDate(2013, 2, 1).addDays(i);
                loan.addContract(c);
            }
        }
        // The program as a copy the user can run (the build folder may be closed to them).
        program = home.filePath(QStringLiteral("tarvors-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVORS_CLI_PATH), program));
        for (const QString& name : QDir(home.path()).entryList(QDir::Files))
            ASSERT_EQ(::chown(local(home.filePath(name)).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(local(home.path()).constData(), kNobody, kNobody), 0);
    }

    UserRun asNobody(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"FIREBIRD_LOCK", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", home.path());
        env.insert("TARVORS_HOME", home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral("setpriv"),
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program} + args);
        UserRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir home;
    QString program;
};

TEST_F(CliOrdinaryUser, InitImportAndShowWorkWithTheEnginesLockFilesInTheUsersOwnFolder)
{
    const QStringList period{QStringLiteral("01/2013"), QStringLiteral("06/2013")};
    for (const QStringList& args :
         {QStringList{"init"}, QStringList{"import"} + period, QStringList{"show"} + period}) {
        const UserRun r = asNobody(args);
        ASSERT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString() << r.out.toStdString();
        if (args.first() == QStringLiteral("show")) {
            EXPECT_TRUE(r.out.contains(QStringLiteral("Okres: 2013-01-01 – 2013-06-30"))) << r.out.toStdString();
        }
    }
    const QString own = home.filePath(QStringLiteral(".cache/tarvors/firebird"));
    struct stat st {};
    ASSERT_EQ(::lstat(local(own).constData(), &st), 0) << own.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
}

} // namespace
