// The import run: refused and accepted periods, the new and the overwrite branch with their ids
// and carry-overs, a declined overwrite, the outcome messages and the capital components.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>

#include "import/ImportRun.h"
#include "import/ImportTestEnv.h"

using namespace import;
using fixtures::ContractSpec;
using importtest::Env;
using Kind = testsupport::RecordingPrompter::Kind;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kWarnText = QStringLiteral("Błędnie podany okres sprawozdawczy !");
const QString kQuestion = QStringLiteral("Podany okres został już wcześniej zaimportowany. Przykryc dany okres ?");

struct RunEnv : Env {
    RunEnv() { shown.period = {}; }
    ImportOutcome import(const char* from, const char* to)
    {
        const QString f = QString::fromLatin1(from), t = QString::fromLatin1(to);
        return runImport(s, shown, core::Period::fromSelection(f.left(2), f.mid(3), t.left(2), t.mid(3)), services());
    }
    // Every row of the seven period tables, for before/after comparisons.
    QStringList everything()
    {
        QStringList out;
        for (const char* t : {"OKRES", "ZASADY", "POZYCZKI", "AKT_STR", "KAPITAL_FUND", "DANE_INST", "DANE_KAP"})
            for (const QString& r : rows(QStringLiteral("select * from %1").arg(QLatin1String(t))))
                out << QLatin1String(t) + u':' + r;
        return out;
    }
    QString pdf(const char* start, const char* end) const
    {
        return QDir::toNativeSeparators(
            dirPath() + QStringLiteral("/Eksport/IMP_%1_%2.pdf").arg(QLatin1String(start), QLatin1String(end)));
    }
};

} // namespace

TEST(OutcomeHead, FourHeads)
{
    EXPECT_EQ(outcomeHead(false, 0), QStringLiteral("Dane zaimportowane pomyślnie\rPlik z importem zapisany w "));
    EXPECT_EQ(outcomeHead(false, -1), QStringLiteral("Dane zaimportowane pomyślnie\rPlik z importem zapisany w "));
    EXPECT_EQ(outcomeHead(false, 2),
              QStringLiteral("Dane zaimportowane...ale wystąpiły błędy\rPlik z importem zapisany w "));
    EXPECT_EQ(outcomeHead(true, 0), QStringLiteral("Dane przyryte pomyślnie\rPlik z importem zapisany w "));
    EXPECT_EQ(outcomeHead(true, 1),
              QStringLiteral("Dane przykryte...ale wystąpiły błędy\rPlik z importem zapisany w "));
}

struct SelectionCase {
    const char* odmc;
    const char* odrok;
    const char* domc;
    const char* dorok;
    bool accepted;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, RefusedWithTheWarningAndNothingWritten)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    const SelectionCase c = GetParam();
    const ImportOutcome out =
        runImport(env.s, env.shown,
                  core::Period::fromSelection(QString::fromLatin1(c.odmc), QString::fromLatin1(c.odrok),
                                              QString::fromLatin1(c.domc), QString::fromLatin1(c.dorok)),
                  env.services());
    if (c.accepted) {
        EXPECT_EQ(out.result, ImportResult::New);
        EXPECT_TRUE(env.shown.period.loaded);
        return;
    }
    EXPECT_EQ(out.result, ImportResult::Refused);
    const auto warnings = env.prompter.shownOf(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, kWarnText);
    EXPECT_EQ(warnings[0].caption, QStringLiteral("Błąd!"));
    EXPECT_TRUE(env.prompter.shownOf(Kind::Information).empty());
    EXPECT_TRUE(env.everything().isEmpty());
    EXPECT_FALSE(env.shown.period.loaded);
    EXPECT_FALSE(QDir(env.dirFilePath(QStringLiteral("Eksport"))).exists());
}

INSTANTIATE_TEST_SUITE_P(Periods, Selection,
                         ::testing::Values(SelectionCase{"05", "2013", "03", "2013", false},
                                           SelectionCase{"12", "2012", "01", "2013", true},
                                           SelectionCase{"13", "2013", "12", "2013", false},
                                           SelectionCase{"", "2013", "12", "2013", false},
                                           SelectionCase{"01", "2014", "12", "2013", false},
                                           SelectionCase{"x1", "2013", "12", "2013", false}));

TEST(ImportRun, FirstImportIntoAnEmptyDatabase)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    env.shown.pickedGroup = QStringLiteral("Kapitał");

    const ImportOutcome out = env.import("01/2013", "06/2013");

    EXPECT_EQ(out.result, ImportResult::New);
    EXPECT_EQ(out.errorCount, 0);
    EXPECT_EQ(env.shown.period.currentId, 1);
    EXPECT_EQ(env.shown.period.previousId, 0);
    EXPECT_TRUE(env.shown.period.loaded);
    EXPECT_TRUE(env.shown.pickedGroup.isEmpty());
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, ODK, DOK from OKRES")),
              QStringList{QStringLiteral("1|2013-01-01|2013-06-30")});
    for (const char* t : {"ZASADY", "POZYCZKI", "AKT_STR", "DANE_INST"})
        EXPECT_EQ(env.rows(QStringLiteral("select ID_OK from %1").arg(QLatin1String(t))), QStringList{"1"}) << t;
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, ZRODLO from DANE_KAP")), QStringList{"1|0"});
    EXPECT_TRUE(env.rows(QStringLiteral("select * from KAPITAL_FUND")).isEmpty());
    EXPECT_EQ(env.rows(QStringLiteral("select MIKRO_LS, MIKRO_WS from POZYCZKI")), QStringList{"1|10000"});

    const auto info = env.prompter.shownOf(Kind::Information);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].text, outcomeHead(false, 0) + env.pdf("2013-01-01", "2013-06-30"));
    EXPECT_EQ(out.message, info[0].text);
    QFile pdf(out.pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    // The statistics section starts at the row the active and lost loans left free.
    const core::Document& doc = out.report;
    int whole = 0;
    while (whole < doc.rowCount() && doc.cell(1, whole) != QStringLiteral("Współczynnik strat w całym okresie"))
        ++whole;
    EXPECT_EQ(doc.cell(1, whole + 4), QStringLiteral("TYP PRZEDSIEBIORSTWA"));
    EXPECT_EQ(doc.cell(1, whole + 3), QString());
    // The outcome carries the documents as written: the report with its header, no error rows.
    ASSERT_EQ(out.report.headerLines().size(), 3);
    EXPECT_EQ(out.report.headerLines()[0],
              QStringLiteral("Umowy o pożyczkach aktywnych od '2013-01-01' do '2013-06-30'"));
    EXPECT_EQ(out.errors.headerLines().size(), 1) << "no help lines without error rows";
    const std::vector<int>& p = env.progress.values;
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(std::vector<int>(p.end() - 3, p.end()), (std::vector<int>{75, 80, 100}));
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
}

TEST(ImportRun, ErrorRowsGiveTheErrorHead)
{
    RunEnv env;
    ContractSpec c;
    c.gender.reset();
    env.loan.addContract(c);
    const ImportOutcome out = env.import("01/2013", "06/2013");
    EXPECT_EQ(out.errorCount, 1);
    EXPECT_EQ(env.errorReportsShown, 1);
    EXPECT_EQ(out.message, outcomeHead(false, 1) + env.pdf("2013-01-01", "2013-06-30"));
    EXPECT_TRUE(out.message.contains(QStringLiteral("ale wystąpiły błędy")));
}

TEST(ImportRun, OverlappingPeriodIsNewTheSameOneAsks)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    EXPECT_EQ(env.import("01/2013", "03/2013").result, ImportResult::New);
    EXPECT_EQ(env.import("01/2013", "06/2013").result, ImportResult::New);
    EXPECT_EQ(env.shown.period.currentId, 2);
    EXPECT_EQ(env.shown.period.previousId, 1);
    EXPECT_TRUE(env.prompter.shownOf(Kind::Question).empty());

    env.prompter.setAnswers({false});
    EXPECT_EQ(env.import("01/2013", "03/2013").result, ImportResult::Declined);
    const auto q = env.prompter.shownOf(Kind::Question);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].text, kQuestion);
    EXPECT_EQ(q[0].caption, QStringLiteral("Pytanie"));
}

TEST(ImportRun, DeclinedOverwriteChangesNothing)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    ASSERT_EQ(env.import("01/2013", "06/2013").result, ImportResult::New);
    const QStringList before = env.everything();
    QFile::remove(env.pdf("2013-01-01", "2013-06-30"));
    const int informations = int(env.prompter.shownOf(Kind::Information).size());

    env.prompter.setAnswers({false});
    const ImportOutcome out = env.import("01/2013", "06/2013");

    EXPECT_EQ(out.result, ImportResult::Declined);
    EXPECT_EQ(env.everything(), before);
    EXPECT_FALSE(env.shown.period.loaded);
    EXPECT_EQ(int(env.prompter.shownOf(Kind::Information).size()), informations);
    EXPECT_FALSE(QFile::exists(env.pdf("2013-01-01", "2013-06-30")));
    // The loan-accounting database is only read: its contract is as it was.
    fb::Query q(env.s.db.loanAccounting(), QStringLiteral("select count(*) from umowy"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
}

namespace {

// Periods 1 (01-03/2013) and 2 (04-06/2013), each with its own rules, a source, a change and
// components; the component ids leave gaps.
void twoPeriods(RunEnv& env)
{
    env.loan.addContract(ContractSpec{});
    ASSERT_EQ(env.import("01/2013", "03/2013").result, ImportResult::New);
    ASSERT_EQ(env.import("04/2013", "06/2013").result, ImportResult::New);
    env.ksu(QStringLiteral("update ZASADY set INNE='zasady ' || ID_OK, OKRES_SPL=ID_OK * 12"));
    env.ksu(QStringLiteral("update DANE_KAP set NAZWA='zmiana ' || ID_OK, KWOTA=ID_OK * 100 where ZRODLO=0"));
    env.ksu(
        QStringLiteral("insert into DANE_KAP (NAZWA,KWOTA,ID_OK,ZRODLO,WPROWADZIL) values ('źródło 2',2500.5,2,1,1)"));
    env.ksu(QStringLiteral("insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ,SZCZEGOLY) "
                           "values (5,1,'stary',10,1,1,1,'')"));
    env.ksu(QStringLiteral("insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ,SZCZEGOLY) "
                           "values (9,2,'Dotacja',1500.25,11,1,2,'UE')"));
    env.ksu(QStringLiteral("insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ,SZCZEGOLY) "
                           "values (7,2,'Wkład',300,12,2,3,'własny')"));
    env.prompter.setAnswers({true});
}

} // namespace

TEST(ImportRun, OverwritingTheNewestKeepsItsId)
{
    RunEnv env;
    twoPeriods(env);
    const ImportOutcome out = env.import("04/2013", "06/2013");

    EXPECT_EQ(out.result, ImportResult::Overwritten);
    EXPECT_EQ(env.shown.period.currentId, 2);
    EXPECT_EQ(env.shown.period.previousId, 1);
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, ODK from OKRES order by ID_OK")),
              QStringList({"1|2013-01-01", "2|2013-04-01"}));
    // Rules, change and components of period 1; period 2's own rows are gone.
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, INNE, OKRES_SPL from ZASADY order by ID_OK")),
              QStringList({"1|zasady 1|12", "2|zasady 1|12"}));
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, NAZWA, KWOTA from DANE_KAP where ZRODLO=0 order by ID_OK")),
              QStringList({"1|zmiana 1|100", "2|zmiana 1|100"}));
    EXPECT_TRUE(env.rows(QStringLiteral("select * from DANE_KAP where ZRODLO=1")).isEmpty());
    EXPECT_EQ(env.rows(QStringLiteral("select ID_SKL, ID_OK, SKLADNIK from KAPITAL_FUND order by ID_SKL")),
              QStringList({"5|1|stary", "6|2|stary"}));
    for (const char* t : {"POZYCZKI", "AKT_STR"})
        EXPECT_EQ(env.rows(QStringLiteral("select ID_OK from %1 order by ID_OK").arg(QLatin1String(t))),
                  QStringList({"1", "2"}))
            << t;
    EXPECT_EQ(out.message, outcomeHead(true, 0) + env.pdf("2013-04-01", "2013-06-30"));
    EXPECT_TRUE(env.shown.period.loaded);
}

TEST(ImportRun, OverwritingAnOlderPeriodMovesItBehindTheNewest)
{
    RunEnv env;
    twoPeriods(env);
    const ImportOutcome out = env.import("01/2013", "03/2013");

    EXPECT_EQ(out.result, ImportResult::Overwritten);
    EXPECT_EQ(env.shown.period.currentId, 3);
    EXPECT_EQ(env.shown.period.previousId, 2);
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, ODK from OKRES order by ID_OK")),
              QStringList({"2|2013-04-01", "3|2013-01-01"}));
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, INNE from ZASADY order by ID_OK")),
              QStringList({"2|zasady 2", "3|zasady 2"}));
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, NAZWA, KWOTA from DANE_KAP where ZRODLO=1 order by ID_OK")),
              QStringList({"2|źródło 2|2500.5", "3|źródło 2|2500.5"}));
    EXPECT_EQ(env.rows(QStringLiteral("select NAZWA, KWOTA from DANE_KAP where ZRODLO=0 and ID_OK=3")),
              QStringList{"zmiana 2|200"});
    // Two components, in ID_SKL order, get consecutive ids above every existing one.
    EXPECT_EQ(
        env.rows(QStringLiteral("select ID_SKL, ID_OK, SKLADNIK, WARTOSC, NAZWA_R, GRUPA, RODZAJ, SZCZEGOLY, "
                                "DATAW, WPROWADZIL from KAPITAL_FUND where ID_OK=3 order by ID_SKL")),
        QStringList({"10|3|Wkład|300|12|2|3|własny|<null>|<null>", "11|3|Dotacja|1500.25|11|1|2|UE|<null>|<null>"}));
    // Nothing of the old period 1 is left in any table.
    for (const char* t : {"OKRES", "ZASADY", "POZYCZKI", "AKT_STR", "KAPITAL_FUND", "DANE_INST", "DANE_KAP"})
        EXPECT_EQ(env.rows(QStringLiteral("select count(*) from %1 where ID_OK=1").arg(QLatin1String(t))),
                  QStringList{"0"})
            << t;
    // Operator data: the old period's row went with it; the import stores them again from the firm.
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK from DANE_INST")), QStringList{"3"});
}

TEST(ImportRun, OverwriteWithErrorsHead)
{
    RunEnv env;
    ContractSpec c;
    c.size.reset();
    env.loan.addContract(c);
    env.import("01/2013", "06/2013");
    env.prompter.setAnswers({true});
    const ImportOutcome out = env.import("01/2013", "06/2013");
    EXPECT_EQ(out.result, ImportResult::Overwritten);
    EXPECT_EQ(out.message, outcomeHead(true, 1) + env.pdf("2013-01-01", "2013-06-30"));
}

// A failure at any step stores nothing: no half period that would later open as imported.
TEST(ImportRun, DatabaseErrorStopsTheRunAndStoresNothing)
{
    // A loan-accounting database that lacks the applications table: the statistics step fails.
    RunEnv env;
    env.loan.execute(QStringLiteral("drop table wnioski"));
    try {
        env.import("01/2013", "06/2013");
        FAIL() << "no error";
    } catch (const ImportFailed& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QStringLiteral("WNIOSKI"), Qt::CaseInsensitive)) << e.what();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r") + kNothingStoredText)) << e.what();
    }
    EXPECT_TRUE(env.everything().isEmpty());
    EXPECT_FALSE(QFile::exists(env.pdf("2013-01-01", "2013-06-30")));
    EXPECT_FALSE(QDir(env.dirFilePath(QStringLiteral("Eksport"))).exists());
    EXPECT_TRUE(env.prompter.shownOf(Kind::Information).empty());
    EXPECT_FALSE(env.shown.period.loaded);
}

// An overwrite that fails leaves the older import whole (rows and report file) and the window's
// period as it was.
TEST(ImportRun, FailedOverwriteLeavesTheOlderImportWhole)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    env.import("01/2013", "06/2013");
    env.shown.sheet.setText("e_zinne", QStringLiteral("jeszcze nie zapisane"));
    const core::PeriodState shownPeriod = env.shown.period;
    const QStringList before = env.everything();
    QFile pdf(env.pdf("2013-01-01", "2013-06-30"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray pdfBefore = pdf.readAll();
    pdf.close();

    env.s.db.tarvo.detach(); // lets go of the procedure so that it can be dropped
    env.loan.execute(QStringLiteral("drop procedure zaleglosci_aktualne"));
    env.prompter.setAnswers({true});
    EXPECT_THROW(env.import("01/2013", "06/2013"), ImportFailed);

    EXPECT_EQ(env.everything(), before);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), pdfBefore);
    EXPECT_EQ(QDir(env.dirFilePath(QStringLiteral("Eksport"))).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(env.shown.sheet.text("e_zinne"), QStringLiteral("jeszcze nie zapisane"));
    EXPECT_EQ(env.shown.period.currentId, shownPeriod.currentId);
    EXPECT_TRUE(env.shown.period.loaded);
}

// A report file that cannot be written ("Eksport" is a plain file) stores nothing either.
TEST(ImportRun, UnwritableReportStoresNothing)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    QFile blocker(env.dirFilePath(QStringLiteral("Eksport")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    try {
        env.import("01/2013", "06/2013");
        FAIL() << "no error";
    } catch (const ImportFailed& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Eksport"))) << e.what();
    }
    EXPECT_TRUE(env.everything().isEmpty());
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
}

// A stop heard while the report PDF is written (before its first page, or after its last one
// just before the commit) stores nothing and leaves no file in Eksport.
TEST(ImportRun, StopWhileTheReportIsWrittenStoresNothing)
{
    // Stops at the n-th pulse once the bar has reached 75 (the report PDF is next).
    class StopAfter75 : public core::Progress {
    public:
        explicit StopAfter75(int n) : n_(n) {}
        void setValue(int percent) override { reached_ = reached_ || percent >= 75; }
        void pulse() override
        {
            if (reached_ && ++seen_ >= n_)
                throw core::Cancelled();
        }

    private:
        int n_;
        int seen_ = 0;
        bool reached_ = false;
    };
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        RunEnv env;
        env.loan.addContract(ContractSpec{});
        StopAfter75 stop(n);
        ImportServices sv = env.services();
        sv.progress = &stop;
        EXPECT_THROW(runImport(env.s, env.shown, core::Period::fromSelection("01", "2013", "06", "2013"), sv),
                     core::Cancelled);
        EXPECT_TRUE(env.everything().isEmpty());
        EXPECT_TRUE(QDir(env.dirFilePath(QStringLiteral("Eksport"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}
