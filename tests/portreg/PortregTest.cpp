// Runs the built portreg against temporary services files named by PORTREG_SERVICES.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

const QByteArray kEntryLine = "gds_db           3050/tcp \n";

struct RunResult {
    int exitCode = -1; // -1: it did not end within 30 s
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray output; // stdout and stderr together: portreg prints nothing when all is well
    QByteArray out;
    QByteArray err;
};

RunResult runPortreg(const QString& servicesPath, const QStringList& args = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PORTREG_SERVICES"), servicesPath);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PORTREG_BINARY), args);
    RunResult r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.output = r.out + r.err;
    return r;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void expectCleanExit(const RunResult& r)
{
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.isEmpty()) << r.output.constData();
}

struct Case {
    const char* name;
    QByteArray before;
    QByteArray after; // expected content after one run
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray repeat(char ch, int n)
{
    return QByteArray(n, ch);
}

// clang-format off
const Case kCases[] = {
    {"standard_entry",
     "echo  7/tcp\ngds_db           3050/tcp \n",
     "echo  7/tcp\ngds_db           3050/tcp \n"},
    {"other_port_counts_and_is_not_corrected",
     "gds_db 3051/tcp  # local\n",
     "gds_db 3051/tcp  # local\n"},
    {"leading_spaces_and_tab",
     "ftp 21/tcp\n   \tgds_db\t3050/tcp\n",
     "ftp 21/tcp\n   \tgds_db\t3050/tcp\n"},
    {"leading_control_character",
     "\x01\x02gds_db 3050/tcp\n",
     "\x01\x02gds_db 3050/tcp\n"},
    {"commented_out",
     "#gds_db 3050/tcp\n",
     "#gds_db 3050/tcp\n" + kEntryLine},
    {"comment_after_blank",
     "  # gds_db 3050/tcp\n",
     "  # gds_db 3050/tcp\n" + kEntryLine},
    {"longer_name_counts",
     "gds_dbx 4000/tcp\n",
     "gds_dbx 4000/tcp\n"},
    {"capital_letters_do_not_count",
     "GDS_DB 3050/tcp\n",
     "GDS_DB 3050/tcp\n" + kEntryLine},
    {"name_inside_line_does_not_count",
     "fb 3050/tcp gds_db\n",
     "fb 3050/tcp gds_db\n" + kEntryLine},
    {"no_final_line_break",
     "ftp 21/tcp",
     "ftp 21/tcp\n" + kEntryLine},
    {"crlf_file_with_entry",
     "ftp 21/tcp\r\ngds_db 3050/tcp\r\n",
     "ftp 21/tcp\r\ngds_db 3050/tcp\r\n"},
    {"crlf_file_without_entry",
     "ftp 21/tcp\r\n",
     "ftp 21/tcp\r\n" + kEntryLine},
    {"cr_only_file_with_entry",
     "ftp 21/tcp\rgds_db 3050/tcp\recho 7/tcp\r",
     "ftp 21/tcp\rgds_db 3050/tcp\recho 7/tcp\r"},
    {"cr_only_file_without_entry",
     "ftp 21/tcp\recho 7/tcp\r",
     "ftp 21/tcp\recho 7/tcp\r" + kEntryLine},
    {"cr_only_entry_after_long_line",
     repeat('x', 150) + "\rgds_db 3050/tcp\r",
     repeat('x', 150) + "\rgds_db 3050/tcp\r"},
    {"cr_only_name_past_100th_character",
     repeat('x', 100) + "gds_db 3050/tcp\r",
     repeat('x', 100) + "gds_db 3050/tcp\r" + kEntryLine},
    {"name_past_100th_character",
     repeat('x', 100) + "gds_db 3050/tcp\n",
     repeat('x', 100) + "gds_db 3050/tcp\n" + kEntryLine},
    {"name_past_100th_character_after_indent",
     "    " + repeat('x', 100) + "gds_db 3050/tcp\n",
     "    " + repeat('x', 100) + "gds_db 3050/tcp\n" + kEntryLine},
    {"name_far_past_100th_character",
     repeat('x', 250) + "gds_db 3050/tcp\n",
     repeat('x', 250) + "gds_db 3050/tcp\n" + kEntryLine},
    {"entry_after_long_line",
     repeat('x', 150) + "\ngds_db 3050/tcp\n",
     repeat('x', 150) + "\ngds_db 3050/tcp\n"},
    {"entry_after_line_of_exactly_100",
     repeat('x', 100) + "\ngds_db 3050/tcp\n",
     repeat('x', 100) + "\ngds_db 3050/tcp\n"},
    {"blank_lines_before_entry",
     "\n\n   \n\t\r\n\ngds_db 3050/tcp\n",
     "\n\n   \n\t\r\n\ngds_db 3050/tcp\n"},
    {"entry_as_last_line_without_break",
     "ftp 21/tcp\ngds_db 3050/tcp",
     "ftp 21/tcp\ngds_db 3050/tcp"},
    {"empty_file",
     "",
     kEntryLine},
    {"only_blank_lines",
     "\n\n",
     "\n\n" + kEntryLine},
    {"eight_bit_bytes_kept",
     QByteArray("caf\xe9 9/udp # \xb1\xea\n\0x 1/tcp\n", 25),
     QByteArray("caf\xe9 9/udp # \xb1\xea\n\0x 1/tcp\n", 25) + kEntryLine},
};
// clang-format on

class PortregCase : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir;
};

TEST_P(PortregCase, LeavesOrAppendsTheEntry)
{
    ASSERT_TRUE(dir.isValid());
    const Case& c = GetParam();
    const QString path = dir.filePath(QStringLiteral("services"));
    writeFile(path, c.before);

    expectCleanExit(runPortreg(path));
    EXPECT_EQ(readFile(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, PortregCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Portreg, RunningTwiceAddsTheEntryOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));
    writeFile(path, "ftp 21/tcp");

    expectCleanExit(runPortreg(path));
    expectCleanExit(runPortreg(path));
    EXPECT_EQ(readFile(path), "ftp 21/tcp\n" + kEntryLine);
}

// Old Mac line ends: the entry appended by the first run is found by the second.
TEST(Portreg, RunningTwiceOnACrOnlyFileAddsTheEntryOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));
    writeFile(path, "ftp 21/tcp\recho 7/tcp\r");

    expectCleanExit(runPortreg(path));
    expectCleanExit(runPortreg(path));
    expectCleanExit(runPortreg(path));
    EXPECT_EQ(readFile(path), "ftp 21/tcp\recho 7/tcp\r" + kEntryLine);
}

// Removes the immutable flag again whatever the test's outcome, so the folder can be deleted.
struct ImmutableGuard {
    QString path;
    bool set = false;
    ~ImmutableGuard()
    {
        if (set)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }
};

// A services file that cannot be read or appended to ends with its reason on stderr and exit
// code 1, and is left as it was: missing (never created), a folder, a device that never ends, a
// named pipe without a writer (never waited for), a file far too large for a services file, a
// file that may not be written (immutable: tests run as root, for whom modes stop nothing).
TEST(Portreg, FileThatCannotBeUsedIsSaidAndLeftAsItWas)
{
    struct Refusal {
        const char* name;
        // The path, made ready in the folder d; empty: not possible on this machine.
        std::function<QString(const QString& d, ImmutableGuard& guard)> make;
        const char* says;
    };
    const QByteArray content = "ftp 21/tcp\n#gds_db 3050/tcp\n";
    const std::vector<Refusal> cases{
        {"missing", [](const QString& d, ImmutableGuard&) { return d + "/services"; }, "nie ma takiego pliku"},
        {"folder",
         [](const QString& d, ImmutableGuard&) {
             QDir().mkdir(d + "/services");
             return d + "/services";
         },
         "to nie jest zwykły plik"},
        {"dev_zero", [](const QString&, ImmutableGuard&) { return QStringLiteral("/dev/zero"); },
         "to nie jest zwykły plik"},
        {"named_pipe",
         [](const QString& d, ImmutableGuard&) {
             const QString path = d + "/services";
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
         },
         "to nie jest zwykły plik"},
        {"too_large",
         [](const QString& d, ImmutableGuard&) {
             const QString path = d + "/services";
             writeFile(path, QByteArray(5 * 1024 * 1024, 'x'));
             return path;
         },
         "za duży"},
        {"immutable",
         [&](const QString& d, ImmutableGuard& guard) {
             const QString path = d + "/services";
             writeFile(path, content);
             if (QStandardPaths::findExecutable(QStringLiteral("chattr")).isEmpty()
                 || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
                 return QString();
             guard.path = path;
             guard.set = true;
             return path;
         },
         ""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ImmutableGuard guard; // gone before the folder, so that it can be removed
        const QString path = c.make(dir.path(), guard);
        if (path.isEmpty())
            continue;
        const QFileInfo before(path);
        const QByteArray bytes = before.isFile() ? readFile(path) : QByteArray();

        const RunResult r = runPortreg(path);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(("portreg: " + path + ": ").toUtf8())) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(QFileInfo::exists(path), before.exists());
        if (before.isFile()) {
            EXPECT_EQ(readFile(path), bytes);
        }
        if (QLatin1String(c.name) == QLatin1String("missing")) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        }
    }
}

// --help prints the usage and touches no file; any other argument is a usage error.
TEST(Portreg, HelpChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));
    writeFile(path, "ftp 21/tcp\n");
    for (const char* option : {"--help", "-h"}) {
        const RunResult r = runPortreg(path, {QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith("Użycie: portreg [--help]\n")) << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty());
        EXPECT_EQ(readFile(path), "ftp 21/tcp\n");
    }
    const RunResult r = runPortreg(path, {QStringLiteral("--dopisz")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("portreg: nieznany argument: --dopisz\n")) << r.err.constData();
    EXPECT_EQ(readFile(path), "ftp 21/tcp\n");
}

} // namespace
