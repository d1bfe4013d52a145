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

namespace {

const QByteArray kEntryLine = "gds_db           3050/tcp \n";

struct RunResult {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray output; // stdout and stderr together: portreg must print nothing
};

RunResult runPortreg(const QString& servicesPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PORTREG_SERVICES"), servicesPath);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PORTREG_BINARY), {});
    RunResult r;
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.output = p.readAll();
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

TEST(Portreg, MissingFileIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));

    expectCleanExit(runPortreg(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(Portreg, UnreadablePathEndsQuietly)
{
    // A folder opens on Linux but cannot be read or appended to, even by root.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));
    ASSERT_TRUE(QDir().mkdir(path));

    expectCleanExit(runPortreg(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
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

TEST(Portreg, NoRightToWriteLeavesFileUnchanged)
{
    // Tests run as root, for whom file modes do not stop a write; an immutable file does.
    if (QStandardPaths::findExecutable(QStringLiteral("chattr")).isEmpty()) {
        GTEST_SKIP() << "chattr not available";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("services"));
    const QByteArray content = "ftp 21/tcp\n#gds_db 3050/tcp\n";
    writeFile(path, content);
    ImmutableGuard guard{path};
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0) {
        GTEST_SKIP() << "the file system does not support the immutable flag";
    }
    guard.set = true;
    {
        QFile probe(path);
        ASSERT_FALSE(probe.open(QIODevice::Append)) << "the file is still writable";
    }

    expectCleanExit(runPortreg(path));
    EXPECT_EQ(readFile(path), content);
}

} // namespace
