// Where tarvors-cli puts what it writes, run as a process on a program folder of its own (TR.ini,
// a reporting database with one imported period, a loan-accounting database): standard output
// that cannot be written, "-o -", devices, named pipes and links as targets, a missing folder,
// the progress line only on a terminal, and the reading commands without the loan-accounting
// database.
#include <gtest/gtest.h>

#include "support/CliProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"

namespace {

using testsupport::CliResult;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nieczytelny>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class CliOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QFile ini(home.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(home.filePath("ksu.fdb"), home.filePath("tarvo.fdb"))
                      .toUtf8());
        ini.close();
        fixtures::createLoanAccountingDatabase(home.filePath("tarvo.fdb"));
        fb::ConnectParams p;
        p.path = home.filePath("ksu.fdb");
        p.user = QStringLiteral("SYSDBA");
        data::createReportingDatabase(p);
        fb::Database db;
        db.attach(p);
        for (const char* sql : {
                 "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2013-01-01','2013-12-31',1)",
                 "insert into DANE_INST (ID_OK,NAZWA,FORMA) values (1,'Fundacja Łódzka','Fundacja')",
                 "insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS) values (1,2,1000.5)",
             })
            db.executeImmediate(QString::fromUtf8(sql));
        db.detach();
    }

    CliResult cli(const QStringList& args) { return testsupport::runCli(home.path(), args); }
    // In the program folder, so that a file named "-" would be seen there.
    CliResult inShell(const QString& script, const QStringList& args)
    {
        return testsupport::runCliInShell(home.path(), QStringLiteral("cd '%1' || exit 99\n").arg(home.path()) + script,
                                          args);
    }
    // The XML file of the period as export-xml writes it into the Eksport folder.
    QByteArray reportFile()
    {
        const CliResult r = cli({"export-xml", "01/2013", "12/2013"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return readAll(home.filePath("Eksport/plik.xml"));
    }

    QTemporaryDir home;
};

// A write to stdout that does not arrive is a failure with its reason, said once: a full file
// system (a small one of its own with one page left, mounted in a mount namespace of the child,
// so the output is cut after 4 KiB), a full device, a
// file size limit below the output (set for --help only: the database engine's own files would
// meet it too), a closed descriptor.
TEST_F(CliOutput, StdoutThatCannotBeWrittenFails)
{
    const QString mounted = home.filePath("pelny");
    ASSERT_TRUE(QDir().mkpath(mounted));
    const QString cut = home.filePath("uciety.txt");
    struct Case {
        const char* name;
        QString script;
        QStringList args;
    };
    const QStringList show{"show", "01/2013", "12/2013"};
    const std::vector<Case> cases{
        {"full_file_system",
         QStringLiteral("exec unshare --mount bash -c 'mount -t tmpfs -o size=8k tarvors-pelny \"$0\" || exit 97\n"
                        "head -c 4096 /dev/zero > \"$0/zajety\" || exit 98\n"
                        "echo zamontowano >&2\n"
                        "\"$@\" > \"$0/wynik.json\"; rc=$?; cp \"$0/wynik.json\" \"$0.kopia\"; exit $rc' '%1' \"$@\"")
             .arg(mounted),
         show},
        {"dev_full", QStringLiteral("exec \"$@\" > /dev/full"), show},
        {"closed", QStringLiteral("exec \"$@\" >&-"), show},
        {"help_file_size_limit", QStringLiteral("ulimit -f 2; trap '' XFSZ; exec \"$@\" > '%1'").arg(cut), {"--help"}},
        {"help_dev_full", QStringLiteral("exec \"$@\" > /dev/full"), {"--help"}},
        {"version_closed", QStringLiteral("exec \"$@\" >&-"), {"--version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = inShell(c.script, c.args);
        if (QLatin1String(c.name) == QLatin1String("full_file_system")) {
            if (!r.err.startsWith(QStringLiteral("zamontowano\n")))
                continue; // no file system of its own can be mounted here
            r.err.remove(0, QStringLiteral("zamontowano\n").size());
        }
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QStringLiteral("Nie można zapisać na standardowe wyjście: ")), 1) << r.err.toStdString();
    }
    // The outputs were larger than what took them.
    const CliResult whole = cli(show);
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_LT(QFileInfo(mounted + ".kopia").size(), whole.out.toUtf8().size());
    EXPECT_GT(cli({"--help"}).out.toUtf8().size(), 2048);
    EXPECT_EQ(QFileInfo(cut).size(), 2048);
}

// "-o -" and "--pdf -" write the file to stdout, and say nothing of a file saved; no file named
// "-" appears.
TEST_F(CliOutput, DashIsStandardOutput)
{
    const QByteArray xml = reportFile();
    ASSERT_FALSE(xml.isEmpty());
    CliResult r = inShell(QStringLiteral("exec \"$@\""), {"export-xml", "01/2013", "12/2013", "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toUtf8(), xml);
    EXPECT_EQ(r.err, "");

    r = inShell(QStringLiteral("exec \"$@\""), {"print", "01/2013", "12/2013", "--pdf", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("%PDF-"));
    EXPECT_TRUE(r.out.contains("%%EOF"));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("-")));
}

// A device or a named pipe named as the output is written, never replaced by a file.
TEST_F(CliOutput, DevicesAndNamedPipesAreWrittenNeverReplaced)
{
    const QByteArray xml = reportFile();
    CliResult r = cli({"export-xml", "01/2013", "12/2013", "-o", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);
    r = cli({"print", "01/2013", "12/2013", "--pdf", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);

    const QString fifo = home.filePath("potok");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
            received.append(buf, int(n));
        if (fd >= 0)
            ::close(fd);
    });
    r = cli({"export-xml", "01/2013", "12/2013", "-o", fifo});
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received, xml);
    EXPECT_EQ(typeOf(fifo), S_IFIFO);
}

// A link in the program's folders, or named as the output, is replaced by the file; the file it
// pointed at stays as it was. The import's PDF too.
TEST_F(CliOutput, LinksAreReplacedNeverWrittenThrough)
{
    const QString other = home.filePath("cudzy.txt");
    writeFile(other, "cudzy plik");
    ASSERT_TRUE(QDir().mkpath(home.filePath("Eksport")));
    struct Case {
        const char* name;
        QString link;
        QStringList args;
        QByteArray starts;
    };
    const std::vector<Case> cases{
        {"report_file", home.filePath("Eksport/plik.xml"), {"export-xml", "01/2013", "12/2013"}, "<?xml"},
        {"import_pdf",
         home.filePath("Eksport/IMP_2013-01-01_2013-06-30.pdf"),
         {"import", "01/2013", "06/2013"},
         "%PDF-"},
        {"named_output",
         home.filePath("raport.xml"),
         {"export-xml", "01/2013", "12/2013", "-o", "raport.xml"},
         "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(c.link).constData()), 0);
        const CliResult r = inShell(QStringLiteral("exec \"$@\""), c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(typeOf(c.link), S_IFREG) << "the link was not replaced";
        EXPECT_TRUE(readAll(c.link).startsWith(c.starts));
        EXPECT_EQ(readAll(other), "cudzy plik");
    }
}

// The folder of a file named in an option must be there; only the program's own Eksport folder
// is made when missing.
TEST_F(CliOutput, MissingFolderOfAnOutputIsAnError)
{
    const QString missing = home.filePath("brak");
    const std::vector<QStringList> cases{
        {"export-xml", "01/2013", "12/2013", "-o", missing + "/raport.xml"},
        {"print", "01/2013", "12/2013", "--pdf", missing + "/druk.pdf"},
        {"history", "--chart", missing + "/wykres.png"},
        {"errors", "01/2013", "12/2013", "-o", missing + "/bledy.csv"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral(": folder %1 nie istnieje").arg(missing))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Eksport")));
    const CliResult r = cli({"export-xml", "01/2013", "12/2013"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(home.filePath("Eksport/plik.xml")).isFile());
}

// The percentage is for a person at a terminal: none in a pipe, the line on a terminal (ended
// before the outcome's message, which is said once).
TEST_F(CliOutput, ProgressOnlyOnATerminal)
{
    CliResult r = cli({"import", "01/2013", "06/2013"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains('%')) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains('\r')) << r.err.toStdString();
    // Asked for, for a program that reads it.
    r = cli({"import", "01/2013", "06/2013", "--overwrite", "--progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\r100%\n"))) << r.err.toStdString();

    r = testsupport::runCliOnTerminal(home.path(), {"import", "01/2013", "06/2013", "--overwrite"},
                                      testsupport::OnTerminal::Stderr);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("100%"))) << r.err.toStdString();
    for (const QString& line : r.err.split('\n')) {
        if (line.contains('%') && !line.startsWith(QStringLiteral("Informacja"))) {
            static const QRegularExpression progressOnly(QStringLiteral("^(\r\\s*\\d+%)+\r?$"));
            EXPECT_TRUE(progressOnly.match(line).hasMatch()) << "a message on a progress line: " << line.toStdString();
        }
    }
    EXPECT_EQ(r.err.count(QStringLiteral("Plik z importem zapisany w")), 1) << r.err.toStdString();
}

// show, check, export-xml and print read only the reporting database: without the
// loan-accounting one they work, and say nothing but their results.
TEST_F(CliOutput, ReadingCommandsNeedOnlyTheReportingDatabase)
{
    ASSERT_TRUE(QFile::remove(home.filePath("tarvo.fdb")));
    const std::vector<QStringList> cases{
        {"show", "01/2013", "12/2013"},
        {"show", "01/2013", "12/2013", "--format", "json"},
        {"check", "01/2013", "12/2013"},
        {"export-xml", "01/2013", "12/2013", "-o", "-"},
        {"print", "01/2013", "12/2013", "--pdf", home.filePath("druk.pdf")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = cli(args);
        EXPECT_TRUE(r.exitCode == 0 || (args[0] == "check" && r.exitCode == 4)) << r.exitCode << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("tarvo.fdb"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Informacja"))) << r.err.toStdString();
        if (args[0] != "print") {
            EXPECT_FALSE(r.out.isEmpty());
        }
    }
    EXPECT_TRUE(readAll(home.filePath("druk.pdf")).startsWith("%PDF-"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("tarvo.fdb")));
}

} // namespace
