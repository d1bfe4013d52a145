// tarvors-cli check run as a process on a program folder of its own: its lines and exit codes
// (0 nothing or notes only, 4 an error, 1 a period never imported, 2 wrong arguments).
#include <gtest/gtest.h>

#include "support/CliProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "check/CheckedPeriod.h"
#include "fixtures/LoanDb.h"

namespace {

using testsupport::CliResult;

class CliCheck : public ::testing::Test, public testsupport::CheckedPeriodDb {
protected:
    void SetUp() override
    {
        const QString tarvo = dirPath() + "/tarvo.fdb";
        fixtures::createLoanAccountingDatabase(tarvo);
        QFile ini(dirPath() + "/TR.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(path(), tarvo)
                      .toUtf8());
        ini.close();
        letGo();
    }

    // The embedded engine lets one process at a time have the file: this one lets go.
    void letGo()
    {
        session.db.disconnectAll();
        if (db().isAttached())
            db().detach();
    }
    // A statement on the reporting database between two runs.
    void change(const QString& sql)
    {
        db().attach(params());
        db().executeImmediate(sql);
        db().detach();
    }

    CliResult cli(const QStringList& args) { return testsupport::runCli(dirPath(), args); }
};

TEST_F(CliCheck, ExitCodeTellsWhetherAnErrorWasFound)
{
    CliResult r = cli({"check", "01/2013", "12/2013"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Nie znaleziono błędów ani uwag.\n"));

    change("update DANE_INST set KRS='KRS 1'");
    r = cli({"check", "01/2013", "12/2013"});
    EXPECT_EQ(r.exitCode, 0) << "a note is no error";
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("UWAGA: Dane Funduszu: „KRS” „KRS 1” nie ma postaci numeru KRS")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Błędy: 0, uwagi: 1.\n"))) << r.out.toStdString();

    change("update ZASADY set FUN_NIE_ZYS=''");
    r = cli({"check", "01/2013", "12/2013"});
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("BŁĄD: Zasady gospodarowania: „Fundusz nie działa dla zysku”: brak odpowiedzi; w "
                             "pliku byłoby false."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("UWAGA: ")));
    EXPECT_EQ(lines[2], QStringLiteral("Błędy: 1, uwagi: 1."));

    r = cli({"check", "01/2013", "12/2013", "--format", "json"});
    EXPECT_EQ(r.exitCode, 4);
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2) << r.out.toStdString();
    EXPECT_EQ(list[0].toObject().value("poziom").toString(), QStringLiteral("BŁĄD"));
    EXPECT_EQ(list[0].toObject().value("pole").toString(), "cb_fundusz");
    EXPECT_TRUE(list[0].toObject().value("umowa").isNull());
    EXPECT_EQ(list[1].toObject().value("pole").toString(), "e_krs_inst");
}

TEST_F(CliCheck, ACheckThatCannotRunEndsWithOne)
{
    CliResult r = cli({"check", "01/2020", "12/2020"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Podany okres, nie został jeszcze zaimportowany !")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    EXPECT_EQ(cli({"check", "01/2013"}).exitCode, 2);
    EXPECT_EQ(cli({"check", "01/2013", "12/2013", "--format", "xml"}).exitCode, 2);
    const CliResult help = cli({"--help"});
    EXPECT_TRUE(help.out.contains(QStringLiteral("sprawdza sprawozdanie okresu przed wysłaniem")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.section("Kody wyjścia:", 1)
                    .contains(QRegularExpression(QStringLiteral("\n  4 +sprawdzenie okresu \\(check\\)"))))
        << help.out.toStdString();
}

} // namespace
