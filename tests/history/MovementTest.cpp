// The movement of contracts between the rows of tab "Aktywne i stracone pożyczki" from one period
// to another: the states by a table of cases; on two imported periods of a generated fund, the
// table's rows and columns add up to both periods' stored figures and every cell lists its
// contracts; tarvors-cli movement as a process on that database.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "Generator.h"
#include "core/Catalogue.h"
#include "core/PeriodSheet.h"
#include "data/ContractRegister.h"
#include "data/Movement.h"
#include "data/PeriodRows.h"
#include "import/ImportTestEnv.h"
#include "support/CliProcess.h"

using core::Money;
using data::MoveState;

namespace {

Money money(const char* s)
{
    return *Money::parse(QString::fromLatin1(s));
}

// A register row: flags "a" active, "t" terminated, "l" lost.
data::RegisterRow contract(qint64 id, const char* flags, const char* balance, int days = 0)
{
    data::RegisterRow r;
    r.id = id;
    r.client = QStringLiteral("Klient %1").arg(id);
    r.balance = money(balance);
    const QString f = QString::fromLatin1(flags);
    r.active = f.contains('a');
    r.terminated = f.contains('t');
    r.lost = f.contains('l');
    if (r.active)
        r.arrearsDays = days;
    return r;
}

TEST(Movement, StatesOfContractsByCase)
{
    struct Case {
        const char* what;
        std::optional<data::RegisterRow> first, second;
        std::optional<std::pair<MoveState, MoveState>> cell; // nullopt: in no cell
    };
    const Case cases[] = {
        {"on time stays",
         contract(1, "a", "100", 30),
         contract(1, "a", "90", 0),
         {{MoveState::OnTime, MoveState::OnTime}}},
        {"31 days is late",
         contract(2, "a", "100", 31),
         contract(2, "a", "100", 90),
         {{MoveState::Late31to90, MoveState::Late31to90}}},
        {"91 days is over 90",
         contract(3, "a", "100", 0),
         contract(3, "a", "100", 91),
         {{MoveState::OnTime, MoveState::LateOver90}}},
        {"active and lost on the last day is lost",
         contract(4, "a", "100", 200),
         contract(4, "al", "100", 200),
         {{MoveState::LateOver90, MoveState::Lost}}},
        {"terminated and lost is lost",
         contract(5, "t", "100"),
         contract(5, "tl", "100"),
         {{MoveState::Terminated, MoveState::Lost}}},
        {"active and terminated is terminated",
         contract(6, "at", "100", 40),
         contract(6, "t", "100"),
         {{MoveState::Terminated, MoveState::Terminated}}},
        {"gone from the register is repaid",
         contract(7, "a", "100"),
         std::nullopt,
         {{MoveState::OnTime, MoveState::Outside}}},
        {"a zero balance is in no row",
         contract(8, "a", "100"),
         contract(8, "a", "0"),
         {{MoveState::OnTime, MoveState::Outside}}},
        {"a negative balance is in no row",
         contract(9, "l", "-5"),
         contract(9, "l", "5"),
         {{MoveState::Outside, MoveState::Lost}}},
        {"absent in the first is new",
         std::nullopt,
         contract(10, "a", "100", 45),
         {{MoveState::Outside, MoveState::Late31to90}}},
        {"disbursed and repaid is in no cell", contract(11, "", "0"), contract(11, "a", "0"), std::nullopt},
        {"no flag is in no row", std::nullopt, contract(12, "", "100"), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<data::RegisterRow> a, b;
        if (c.first)
            a.push_back(*c.first);
        if (c.second)
            b.push_back(*c.second);
        const data::Movement m = data::computeMovement(a, b);
        ASSERT_EQ(m.totalCount(), c.cell ? 1 : 0) << c.what;
        if (!c.cell)
            continue;
        const data::MovementCell& cell = m.cell(c.cell->first, c.cell->second);
        ASSERT_EQ(cell.count(), 1) << c.what;
        // The balance of a period where it is in no row adds nothing.
        EXPECT_EQ(cell.value1, c.cell->first == MoveState::Outside ? Money() : *c.first->balance) << c.what;
        EXPECT_EQ(cell.value2, c.cell->second == MoveState::Outside ? Money() : *c.second->balance) << c.what;
    }
    // The contracts in more than one row are named, each in its period.
    std::vector<data::RegisterRow> a{contract(6, "at", "100", 40)},
        b{contract(4, "al", "100", 200), contract(5, "tl", "1")};
    const data::Movement m = data::computeMovement(a, b);
    ASSERT_EQ(m.multiRow1.size(), 1u);
    EXPECT_EQ(m.multiRow1[0].id, 6);
    EXPECT_EQ(m.multiRow1[0].rows, QStringLiteral("aktywna, opóźnienie 31-90 dni, wypowiedziana"));
    ASSERT_EQ(m.multiRow2.size(), 2u);
    EXPECT_EQ(m.multiRow2[1].rows, QStringLiteral("wypowiedziana, stracona"));
}

// A generated fund with the years 2012 and 2013 imported (periods 1 and 2), 2005 imported with no
// loan at all (an empty register), and 2011 stored as a period without a register.
class MovementDb : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        bench::GeneratorOptions o;
        o.seed = 11;
        o.contracts = 1500;
        o.quiet = true;
        fund = dir->filePath(QStringLiteral("fundusz.fdb"));
        bench::generateLoanDatabase(fund, o);
        env = std::make_unique<importtest::Env>();
        fb::ConnectParams p;
        p.path = fund;
        p.user = QStringLiteral("SYSDBA");
        env->s.db.attachTarvo(p);
        for (const char* year : {"2012", "2013"}) {
            env->shown.period = {};
            const QString y = QString::fromLatin1(year);
            const auto out = import::runImport(
                env->s, env->shown, core::Period::fromSelection(QStringLiteral("01"), y, QStringLiteral("12"), y),
                env->services());
            ASSERT_EQ(out.result, import::ImportResult::New) << year;
            ids.push_back(env->shown.period.currentId);
        }
        // 2005, before the fund's first loan: imported, every figure 0, an empty register.
        env->shown.period = {};
        const auto empty =
            import::runImport(env->s, env->shown, core::Period::fromMonths(1, 2005, 12, 2005), env->services());
        ASSERT_EQ(empty.result, import::ImportResult::New);
        emptyId = env->shown.period.currentId;
        env->ksu(
            QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (99,'2011-01-01','2011-12-31',1)"));
        for (int id : ids) {
            registers.push_back(data::readRegister(env->s.db.reporting(), id));
            core::PeriodSheet sheet;
            data::loadActiveLost(env->s.db.reporting(), id, sheet);
            figures.push_back(sheet);
        }
        movement = data::readMovement(env->s.db.reporting(), ids[0], ids[1]);
    }
    static void TearDownTestSuite()
    {
        env.reset();
        dir.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString fund;
    static inline std::unique_ptr<importtest::Env> env;
    static inline std::vector<int> ids;
    static inline int emptyId = 0;
    static inline std::vector<std::vector<data::RegisterRow>> registers;
    static inline std::vector<core::PeriodSheet> figures;
    static inline data::Movement movement;
};

const MoveState kRowStates[] = {MoveState::OnTime, MoveState::Late31to90, MoveState::LateOver90, MoveState::Terminated,
                                MoveState::Lost};

TEST_F(MovementDb, RowsAndColumnsAddUpToBothPeriodsFigures)
{
    const data::Movement& m = movement;
    // The fund moves: contracts repaid, new ones, arrears in both periods, some lost.
    ASSERT_GE(m.totalCount(), 300);
    EXPECT_GT(m.rowCount(MoveState::Outside), 0);
    EXPECT_GT(m.columnCount(MoveState::Outside), 0);
    EXPECT_GT(m.cell(MoveState::OnTime, MoveState::OnTime).count(), 0);
    int moved = 0;
    for (MoveState a : kRowStates)
        for (MoveState b : kRowStates)
            moved += a != b && m.cell(a, b).count() > 0 ? 1 : 0;
    EXPECT_GE(moved, 3);
    // A contract in two rows of a period (active and lost on the last day, terminated and lost)
    // counts once, in its state: the margins are the figures less those second memberships,
    // taken from the contracts behind each figure.
    ASSERT_FALSE(m.multiRow1.empty() && m.multiRow2.empty());
    qint64 active1 = 0, active2 = 0;
    Money activeValue1, activeValue2;
    for (MoveState s : kRowStates) {
        const QString count = data::moveStateCountField(s), value = data::moveStateValueField(s);
        SCOPED_TRACE(count.toStdString());
        std::array<qint64, 2> extraCount{0, 0};
        std::array<Money, 2> extraValue;
        for (size_t p = 0; p < 2; ++p)
            for (const data::BehindRow& b : data::contractsBehind(registers[p], value))
                if (data::moveStateOf(b.contract) != s) {
                    ++extraCount[p];
                    extraValue[p] += b.amount;
                }
        EXPECT_EQ(m.rowCount(s) + extraCount[0], figures[0].countOrZero(count));
        EXPECT_EQ(m.rowValue1(s) + extraValue[0], figures[0].valueOrZero(value));
        EXPECT_EQ(m.columnCount(s) + extraCount[1], figures[1].countOrZero(count));
        EXPECT_EQ(m.columnValue2(s) + extraValue[1], figures[1].valueOrZero(value));
        // Lost outranks all, so its margins are the figures themselves.
        if (s == MoveState::Lost) {
            EXPECT_EQ(extraCount[0] + extraCount[1], 0);
            EXPECT_GT(m.rowCount(s) + m.columnCount(s), 0);
        }
        if (s <= MoveState::LateOver90) {
            active1 += m.rowCount(s) + extraCount[0];
            active2 += m.columnCount(s) + extraCount[1];
            activeValue1 += m.rowValue1(s) + extraValue[0];
            activeValue2 += m.columnValue2(s) + extraValue[1];
        }
    }
    // The contracts listed as in several rows are those behind two of: active, terminated, lost.
    const auto& rows = core::activeLostRows();
    for (size_t p = 0; p < 2; ++p) {
        QHash<qint64, int> memberships;
        for (size_t row : {size_t(0), size_t(4), size_t(5)})
            for (const data::BehindRow& b : data::contractsBehind(registers[p], rows[row].valueField))
                ++memberships[b.contract->id];
        QSet<qint64> expected, listed;
        for (auto it = memberships.cbegin(); it != memberships.cend(); ++it)
            if (it.value() > 1)
                expected.insert(it.key());
        for (const data::MultiRowContract& c : p == 0 ? m.multiRow1 : m.multiRow2)
            listed.insert(c.id);
        EXPECT_EQ(listed, expected) << p;
    }
    EXPECT_EQ(active1, figures[0].countOrZero(rows[0].countField));
    EXPECT_EQ(activeValue1, figures[0].valueOrZero(rows[0].valueField));
    EXPECT_EQ(active2, figures[1].countOrZero(rows[0].countField));
    EXPECT_EQ(activeValue2, figures[1].valueOrZero(rows[0].valueField));
    // "New" has nothing at the first period's end, "repaid" nothing at the second's.
    EXPECT_EQ(m.rowValue1(MoveState::Outside), Money());
    EXPECT_EQ(m.columnValue2(MoveState::Outside), Money());
    EXPECT_EQ(m.cell(MoveState::Outside, MoveState::Outside).count(), 0);
}

TEST_F(MovementDb, EveryCellListsItsContracts)
{
    QHash<qint64, const data::RegisterRow*> first, second;
    for (const data::RegisterRow& r : registers[0])
        first.insert(r.id, &r);
    for (const data::RegisterRow& r : registers[1])
        second.insert(r.id, &r);
    QSet<qint64> seen;
    for (int a = 0; a < data::kMoveStates; ++a)
        for (int b = 0; b < data::kMoveStates; ++b) {
            const data::MovementCell& cell = movement.cell(MoveState(a), MoveState(b));
            Money sum1, sum2;
            for (const data::MovedContract& c : cell.contracts) {
                EXPECT_FALSE(seen.contains(c.id)) << c.id;
                seen.insert(c.id);
                EXPECT_EQ(data::moveStateOf(first.value(c.id)), MoveState(a)) << c.id;
                EXPECT_EQ(data::moveStateOf(second.value(c.id)), MoveState(b)) << c.id;
                EXPECT_EQ(c.balance1, a == int(MoveState::Outside) ? Money() : *first.value(c.id)->balance) << c.id;
                EXPECT_EQ(c.balance2, b == int(MoveState::Outside) ? Money() : *second.value(c.id)->balance) << c.id;
                sum1 += c.balance1;
                sum2 += c.balance2;
            }
            EXPECT_EQ(sum1, cell.value1);
            EXPECT_EQ(sum2, cell.value2);
        }
    // Every contract in a row of either period is in the table.
    for (const auto& reg : registers)
        for (const data::RegisterRow& r : reg)
            if (data::moveStateOf(&r) != MoveState::Outside) {
                EXPECT_TRUE(seen.contains(r.id)) << r.id;
            }
}

// A period without loans has a register with nothing in it: stored as such, listed among the
// periods with a register, and an older period's missing register is still told from it.
TEST_F(MovementDb, APeriodWithoutLoansHasAnEmptyRegister)
{
    fb::Transaction& tr = env->s.db.reporting();
    const std::optional<std::vector<data::RegisterRow>> empty = data::storedRegister(tr, emptyId);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(data::storedRegister(tr, 99).has_value()) << "2011: stored by an older version";
    const std::vector<int> withRegister = data::periodsWithRegister(tr);
    EXPECT_EQ(withRegister, (std::vector<int>{ids[0], ids[1], emptyId}));

    // Every contract in a row of 2013 is new against 2005, and gone the other way.
    const data::Movement from = data::readMovement(tr, emptyId, ids[1]);
    const data::Movement to = data::readMovement(tr, ids[1], emptyId);
    ASSERT_GT(movement.columnCount(MoveState::OnTime), 0);
    EXPECT_EQ(from.totalCount(), from.rowCount(MoveState::Outside));
    EXPECT_EQ(to.totalCount(), to.columnCount(MoveState::Outside));
    EXPECT_EQ(from.totalCount(), movement.totalCount() - movement.columnCount(MoveState::Outside));
    EXPECT_EQ(to.totalCount(), from.totalCount());
}

using testsupport::CliResult;

CliResult runCli(const QString& home, const QStringList& args)
{
    return testsupport::runCli(home, QStringList{"movement"} + args);
}

TEST_F(MovementDb, CommandLine)
{
    // The embedded engine lets one process have the file: the test's session lets go.
    env->s.db.disconnectAll();
    const QString home = env->dirPath();
    QFile ini(home + QStringLiteral("/TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                  .arg(env->dirFilePath(QStringLiteral("ksu.fdb")), fund)
                  .toUtf8());
    ini.close();
    const QStringList periods{"01/2012", "12/2012", "01/2013", "12/2013"};

    // JSON: the non-empty cells with their contracts, exact amounts.
    const CliResult json = runCli(home, periods + QStringList{"--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(doc["okres1"].toObject()["od"].toString(), QStringLiteral("2012-01-01"));
    EXPECT_EQ(doc["okres2"].toObject()["do"].toString(), QStringLiteral("2013-12-31"));
    const QJsonArray cells = doc["komorki"].toArray();
    int nonEmpty = 0;
    for (int a = 0; a < data::kMoveStates; ++a)
        for (int b = 0; b < data::kMoveStates; ++b)
            nonEmpty += movement.cell(MoveState(a), MoveState(b)).count() > 0 ? 1 : 0;
    ASSERT_EQ(cells.size(), nonEmpty);
    for (const QJsonValue& v : cells) {
        const QJsonObject c = v.toObject();
        int a = 0, b = 0;
        while (a < data::kMoveStates && data::moveStateKey(MoveState(a), false) != c["z"].toString())
            ++a;
        while (b < data::kMoveStates && data::moveStateKey(MoveState(b), true) != c["do"].toString())
            ++b;
        ASSERT_LT(a, data::kMoveStates) << c["z"].toString().toStdString();
        ASSERT_LT(b, data::kMoveStates) << c["do"].toString().toStdString();
        const data::MovementCell& cell = movement.cell(MoveState(a), MoveState(b));
        EXPECT_EQ(c["liczba"].toInteger(), cell.count());
        EXPECT_EQ(c["umowy"].toArray().size(), cell.count());
        EXPECT_EQ(c["umowy"].toArray().first().toObject()["umowa"].toInteger(), cell.contracts.front().id);
        // The amounts as written, digit for digit.
        EXPECT_TRUE(json.out.contains(QStringLiteral("\"saldo2\": %1,\n").arg(core::exactNumber(cell.value2))));
    }
    EXPECT_TRUE(doc["w_kilku_wierszach1"].toArray().isEmpty());

    // CSV: a header and a line per non-empty cell; the text form: three tables with the totals.
    const CliResult csv = runCli(home, periods + QStringList{"--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList lines = csv.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), nonEmpty + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("z,do,liczba,saldo1,saldo2,umowy"));
    const CliResult text = runCli(home, periods);
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    for (const char* heading : {"Liczba umów", "Saldo na koniec okresu 1", "Saldo na koniec okresu 2",
                                "spłacone lub nieaktywne", "opóźnione 31–90 dni"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_TRUE(text.out.contains(QStringLiteral(" %1\n").arg(movement.totalCount()))) << text.out.toStdString();

    // A period never imported, one without a register, wrong words.
    const CliResult missing = runCli(home, {"01/2012", "12/2012", "01/2015", "12/2015"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nie został jeszcze zaimportowany"))) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
    const CliResult noRegister = runCli(home, {"01/2011", "12/2011", "01/2013", "12/2013"});
    EXPECT_EQ(noRegister.exitCode, 1);
    EXPECT_TRUE(noRegister.err.contains(QStringLiteral("nie ma rejestru umów"))) << noRegister.err.toStdString();
    EXPECT_EQ(runCli(home, {"01/2012", "12/2012"}).exitCode, 2);
    EXPECT_EQ(runCli(home, periods + QStringList{"--format", "xlsx"}).exitCode, 2);
}

struct EmptyPeriodCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* out; // the whole standard output, or a piece of it when it starts with '~'
    const char* err = ""; // a piece of standard error
};

// clang-format off
const EmptyPeriodCase kEmptyPeriodCases[] = {
    {"ContractsJson", {"contracts", "01/2005", "12/2005", "--format", "json"}, 0, "[]\n"},
    {"ContractsCsv", {"contracts", "01/2005", "12/2005", "--format", "csv"}, 0, "~Id umowy,Klient,Wypłata w okresie,"},
    {"ContractsText", {"contracts", "01/2005", "12/2005"}, 0, "~Razem: 0 umów, wypłaty w okresie 0,00"},
    {"ContractsOfAField", {"contracts", "01/2005", "12/2005", "--field", "Jvl_poz_akt", "--format", "json"}, 0, "[]\n"},
    {"ErrorsJson", {"errors", "01/2005", "12/2005", "--format", "json"}, 0, "[]\n"},
    {"ErrorsText", {"errors", "01/2005", "12/2005"}, 0, "~Błędów: 0"},
    {"MovementFromIt", {"movement", "01/2005", "12/2005", "01/2013", "12/2013", "--format", "csv"}, 0, "~\nnowe,terminowe,"},
    {"MovementToIt", {"movement", "01/2013", "12/2013", "01/2005", "12/2005", "--format", "csv"}, 0, "~\nterminowe,splacone_lub_nieaktywne,"},
    {"OlderPeriodContracts", {"contracts", "01/2011", "12/2011"}, 1, "", "Zaimportuj okres ponownie"},
    {"OlderPeriodErrors", {"errors", "01/2011", "12/2011"}, 1, "", "Zaimportuj okres ponownie"},
    {"OlderPeriodMovement", {"movement", "01/2011", "12/2011", "01/2005", "12/2005"}, 1, "", "Zaimportuj okres ponownie"},
};
// clang-format on

// The commands on the period without loans and on the older one, as processes.
TEST_F(MovementDb, CommandLineOnAnEmptyRegister)
{
    env->s.db.disconnectAll();
    const QString home = env->dirPath();
    QFile ini(home + QStringLiteral("/TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                  .arg(env->dirFilePath(QStringLiteral("ksu.fdb")), fund)
                  .toUtf8());
    ini.close();
    for (const EmptyPeriodCase& c : kEmptyPeriodCases) {
        SCOPED_TRACE(c.name);
        const CliResult r = testsupport::runCli(home, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        const QString out = QString::fromUtf8(c.out);
        if (out.startsWith(QLatin1Char('~'))) {
            EXPECT_TRUE(r.out.contains(out.mid(1))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out, out);
        }
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        // Only the row "nowe" (from 2005) or the column "spłacone lub nieaktywne" (to 2005) has contracts.
        if (c.args.first() == QLatin1String("movement") && c.exitCode == 0) {
            const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
            ASSERT_GT(lines.size(), 1);
            for (const QString& line : lines.mid(1))
                EXPECT_TRUE(line.startsWith(QStringLiteral("nowe,"))
                            || line.contains(QStringLiteral(",splacone_lub_nieaktywne,")))
                    << line.toStdString();
        }
    }
}

} // namespace
