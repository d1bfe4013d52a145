// The component dictionary load on a real reporting database, from files written in
// Windows-1250 by the test (raw bytes, so the decoding under test is not also the encoder).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include "core/Codepage.h"
#include "data/DictionaryLoad.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "support/RecordingPrompter.h"
#include "support/ReportingDb.h"

namespace {

using Kind = testsupport::RecordingPrompter::Kind;

struct Row {
    QString nazwa;
    qint64 kod;
    qint64 grupa;
    qint64 rodzaj;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.nazwa.toStdString() << ", " << r.kod << ", " << r.grupa << ", " << r.rodzaj << "}";
}

// "Pożyczki ąćęłńóśźż" and "ŁÓDŹ Ś" as Windows-1250 bytes.
const QByteArray kPolishName1250("Po\xBFyczki \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF");
const QString kPolishName = QStringLiteral("Pożyczki ąćęłńóśźż");
const QByteArray kPolishUpper1250("\xA3\xD3\x44\x8F \x8C");
const QString kPolishUpper = QStringLiteral("ŁÓDŹ Ś");

const std::vector<Row> kOldDictionary = {
    {QStringLiteral("Stary fundusz"), 1, 0, 0},
    {QStringLiteral("Stary składnik"), 2, 1, 1},
    {QStringLiteral("Stary szczegół"), 3, 2, 0},
};

struct DictionaryFixture : testsupport::ReportingSession {
    QTemporaryDir files;

    DictionaryFixture()
    {
        for (const Row& r : kOldDictionary)
            dictionary(r.nazwa, r.kod, r.grupa, r.rodzaj);
    }

    QString write(const QByteArray& bytes)
    {
        const QString path = files.filePath(QStringLiteral("slownik.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // What any other reader of the database sees: committed rows only.
    std::vector<Row> committedRows()
    {
        fb::Transaction tr(session.db.ksu);
        fb::Query q(tr, QStringLiteral("select Nazwa, Kod, Grupa, Rodzaj from Slowniki order by Kod"));
        q.execute();
        std::vector<Row> rows;
        while (q.next())
            rows.push_back({q.text(0), q.integer(1), q.integer(2), q.integer(3)});
        return rows;
    }
};

struct LoadCase {
    const char* name;
    QByteArray file;
    bool loaded;
    std::vector<Row> rows; // the dictionary afterwards
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DictionaryLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DictionaryLoadTest, ReplacesTheDictionaryAllOrNothing)
{
    const LoadCase& c = GetParam();
    DictionaryFixture f;

    EXPECT_EQ(data::loadDictionary(f.session, f.prompter, f.write(c.file)), c.loaded);

    EXPECT_EQ(f.committedRows(), c.rows);
    ASSERT_EQ(f.prompter.shown().size(), 1u);
    const auto& shown = f.prompter.shown()[0];
    if (c.loaded) {
        EXPECT_EQ(shown.kind, Kind::Information);
        EXPECT_EQ(shown.text, QStringLiteral("Nowy słownik zaczytany prawidłowo"));
        EXPECT_EQ(shown.caption, QString());
    } else {
        EXPECT_EQ(shown.kind, Kind::Warning);
        EXPECT_EQ(shown.text, QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika"));
        EXPECT_EQ(shown.caption, QStringLiteral("Błąd!"));
    }
}

const QByteArray kTwoRecords = "Fundusz\r\n10\r\n0\r\n0\r\n" + kPolishName1250 + "\r\n11\r\n10\r\n3\r\n";

const std::vector<Row> kTwoRows = {{QStringLiteral("Fundusz"), 10, 0, 0}, {kPolishName, 11, 10, 3}};
const QByteArray kBom = "\xef\xbb\xbf";

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryLoadTest,
    ::testing::Values(LoadCase{"eightLines", kTwoRecords, true, kTwoRows},
                      LoadCase{"lineFeedsAndNoFinalLineEnd",
                               "A\n5\n0\n1\n" + kPolishUpper1250 + "\n6\n5\n2",
                               true,
                               {{QStringLiteral("A"), 5, 0, 1}, {kPolishUpper, 6, 5, 2}}},
                      // A file saved with the line ends of an old Mac editor.
                      LoadCase{"carriageReturnsOnly",
                               "A\r5\r0\r1\r" + kPolishUpper1250 + "\r6\r5\r2\r",
                               true,
                               {{QStringLiteral("A"), 5, 0, 1}, {kPolishUpper, 6, 5, 2}}},
                      LoadCase{"mixedLineEnds",
                               "A\r\n5\n0\r1\r\n\r6\n5\r\n2",
                               true,
                               {{QStringLiteral("A"), 5, 0, 1}, {QString(), 6, 5, 2}}},
                      // A byte-order mark that an editor put before the Windows-1250 text is no part of the name.
                      LoadCase{"byteOrderMarkBeforeWindows1250", kBom + kTwoRecords, true, kTwoRows},
                      LoadCase{"byteOrderMarkBeforePlainLetters",
                               kBom + "Fundusz\r\n10\r\n0\r\n0\r\n",
                               true,
                               {{QStringLiteral("Fundusz"), 10, 0, 0}}},
                      LoadCase{"emptyLinesAreFields", "\n7\n0\n1\n", true, {{QString(), 7, 0, 1}}},
                      LoadCase{"emptyLinesAfterTheLastRecord", kTwoRecords + "\r\n \r\n", true, kTwoRows}),
    [](const auto& p) { return std::string(p.param.name); });

// Files refused before anything changes: the warning of a failed load with the reason on a second
// line, and the old dictionary as it was.
struct RefusedCase {
    const char* name;
    QByteArray file;
    QString reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DictionaryRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DictionaryRefusedTest, OldDictionaryStaysAndTheReasonIsShown)
{
    const RefusedCase& c = GetParam();
    DictionaryFixture f;

    EXPECT_FALSE(data::loadDictionary(f.session, f.prompter, f.write(c.file)));

    EXPECT_EQ(f.committedRows(), kOldDictionary);
    ASSERT_EQ(f.prompter.shown().size(), 1u);
    EXPECT_EQ(f.prompter.shown()[0].kind, Kind::Warning);
    EXPECT_EQ(f.prompter.shown()[0].text,
              QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika\r") + c.reason);
    EXPECT_EQ(f.prompter.shown()[0].caption, QStringLiteral("Błąd!"));
}

const QString kUtf8Reason =
    QStringLiteral("Plik słownika jest zapisany w kodowaniu UTF-8, a musi być zapisany w kodowaniu Windows-1250.");
const QString kNoRecordReason = QStringLiteral(
    "Plik nie zawiera żadnej pozycji słownika (pozycja to cztery wiersze: nazwa, kod, kod nadrzędny, rodzaj).");
QString cutReason(const char* lines)
{
    return QStringLiteral("Plik kończy się niepełną pozycją (%1): pozycja ma cztery wiersze (nazwa, kod, kod "
                          "nadrzędny, rodzaj). Plik mógł zostać ucięty.")
        .arg(QString::fromUtf8(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryRefusedTest,
    ::testing::Values(RefusedCase{"codeRepeatedInTheThirdRecord", kTwoRecords + "Inny\r\n10\r\n0\r\n0\r\n",
                                  QStringLiteral("Kod 10 powtarza się w wierszu 10 pliku (pierwszy raz w wierszu 2).")},
                      // The database reads " 011" as 11: the same code.
                      RefusedCase{"sameNumberWrittenOtherwise", kTwoRecords + "Inny\r\n 011\r\n10\r\n1\r\n",
                                  QStringLiteral("Kod 11 powtarza się w wierszu 10 pliku (pierwszy raz w wierszu 6).")},
                      RefusedCase{"firstRepeatIsNamed", "A\n1\n0\n0\nB\n2\n0\n0\nC\n2\n0\n0\nD\n1\n0\n0\n",
                                  QStringLiteral("Kod 2 powtarza się w wierszu 10 pliku (pierwszy raz w wierszu 6).")},
                      RefusedCase{"utf8PolishLetters",
                                  "Kapita\xc5\x82 w\xc5\x82"
                                  "asny\r\n10\r\n0\r\n0\r\n",
                                  kUtf8Reason},
                      RefusedCase{"utf8ByteOrderMarkAndPolishLetters",
                                  "\xef\xbb\xbf"
                                  "Kapita\xc5\x82\r\n10\r\n0\r\n0\r\n",
                                  kUtf8Reason},
                      // Nothing to load: the dictionary would be emptied by a file that names nothing.
                      RefusedCase{"emptyFile", QByteArray(), kNoRecordReason},
                      RefusedCase{"emptyLinesOnly", "\r\n\r\n\r\n", kNoRecordReason},
                      RefusedCase{"byteOrderMarkOnly", "\xef\xbb\xbf", kNoRecordReason},
                      // A cut last record (a download or a copy cut short) is not dropped silently.
                      RefusedCase{"twoLinesAfterTheLastRecord", kTwoRecords + "Reszta\r\n12\r\n",
                                  cutReason("wiersze 9–10 z 10")},
                      RefusedCase{"cutInTheNameOfTheLastRecord", kTwoRecords + "Po\xBFy", cutReason("wiersz 9 z 9")},
                      RefusedCase{"carriageReturnsCutInTheThirdRecord", "A\r1\r0\r0\rB\r2\r0\r0\rC\r3\r0",
                                  cutReason("wiersze 9–11 z 11")},
                      // The first record the database refuses ends the load and is named.
                      RefusedCase{"lettersInTheSecondCode", "Fundusz\r\n10\r\n0\r\n0\r\nZle\r\n1x\r\n10\r\n3\r\n",
                                  QStringLiteral("Pozycja z wierszy 5–8 pliku nie została wczytana: w wierszu 6 kod "
                                                 "„1x” nie jest liczbą całkowitą.")},
                      RefusedCase{"failureInTheFirstRecordThenValidLines", "A\r\nB\r\n0\r\n1\r\nC\r\n2\r\n0\r\n1\r\n",
                                  QStringLiteral("Pozycja z wierszy 1–4 pliku nie została wczytana: w wierszu 2 kod "
                                                 "„B” nie jest liczbą całkowitą.")},
                      RefusedCase{"lettersInTheKind", "A\n1\n0\ntak\n",
                                  QStringLiteral("Pozycja z wierszy 1–4 pliku nie została wczytana: w wierszu 4 rodzaj "
                                                 "„tak” nie jest liczbą całkowitą.")}),
    [](const auto& p) { return std::string(p.param.name); });

// Only codes repeat: the same number as a name or a group is no repeat.
TEST(DictionaryLoadTest, CodesRepeatOnlyAsCodes)
{
    DictionaryFixture f;
    EXPECT_TRUE(
        data::loadDictionary(f.session, f.prompter, f.write("10\r\n10\r\n0\r\n0\r\nSkladnik\r\n11\r\n10\r\n1\r\n")));
    EXPECT_EQ(f.committedRows(),
              (std::vector<Row>{{QStringLiteral("10"), 10, 0, 0}, {QStringLiteral("Skladnik"), 11, 10, 1}}));
}

// A prompter that runs `onBox` while a box is "open" (before it returns), as a user who leaves a
// message on screen gives every other station that time.
struct WhileOpenPrompter : testsupport::RecordingPrompter {
    std::function<void()> onBox;
    void information(const QString& text, const QString& caption = {}) override
    {
        RecordingPrompter::information(text, caption);
        if (onBox)
            onBox();
    }
    void warning(const QString& text, const QString& caption) override
    {
        RecordingPrompter::warning(text, caption);
        if (onBox)
            onBox();
    }
};

// What the box says is stored before it opens, and while it stays open nothing is held: another
// station that replaces the dictionary at that moment (its write lock and every row taken
// without waiting) gets through at once.
TEST(DictionaryLoadTest, OutcomeIsStoredBeforeItIsToldAndNothingIsHeldMeanwhile)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::vector<Row> rowsWhileOpen;
    };
    const std::vector<Case> cases{{"loaded", kTwoRecords, kTwoRows},
                                  {"refusedByTheDatabase", "A\r\n1\r\n0\r\n0\r\nB\r\nx\r\n0\r\n0\r\n", kOldDictionary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryFixture f;
        WhileOpenPrompter boxes;
        fb::Database station;
        station.attach(f.params());
        int seen = 0;
        boxes.onBox = [&] {
            ++seen;
            EXPECT_EQ(f.committedRows(), c.rowsWhileOpen);
            EXPECT_FALSE(f.session.db.inWriteScope());
            // No waiting at all: a lock or a row still held fails at once.
            fb::Transaction other(station, fb::Isolation::ReadCommitted, 0);
            try {
                fb::Query(other, QStringLiteral("update BLOKADA set DATAW = current_timestamp where ID = 1")).execute();
                fb::Query(other, QStringLiteral("delete from Slowniki")).execute();
                fb::Query(other, QStringLiteral("insert into Slowniki (Nazwa,Kod,Grupa,Rodzaj) values ('Inny',1,0,0)"))
                    .execute();
            } catch (const fb::Error& e) {
                ADD_FAILURE() << "another station has to wait: " << e.what();
            }
            other.rollback();
        };
        data::loadDictionary(f.session, boxes, f.write(c.file));
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(f.committedRows(), c.rowsWhileOpen);
        station.detach();
    }
}

// A large malformed file is refused at its first bad record, at once, whatever follows it; a
// large good one loads whole. The times are printed, not judged.
TEST(DictionaryLoadTest, LargeFilesStopAtTheFirstBadRecord)
{
    const int lines = 1000000;
    QByteArray bad = "Fundusz\r\n1\r\n0\r\n0\r\n";
    QByteArray good;
    for (int i = 4; i < lines; ++i)
        bad += "zle\r\n";
    for (int r = 0; r < lines / 4; ++r)
        good += "Pozycja " + QByteArray::number(r) + "\r\n" + QByteArray::number(r + 1) + "\r\n" + (r == 0 ? "0" : "1")
                + "\r\n1\r\n";

    DictionaryFixture f;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(data::loadDictionary(f.session, f.prompter, f.write(bad)));
    const qint64 refusedMs = t.elapsed();
    EXPECT_EQ(f.committedRows(), kOldDictionary);
    ASSERT_EQ(f.prompter.shown().size(), 1u);
    EXPECT_EQ(f.prompter.shown()[0].text,
              QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika\rPozycja z wierszy 5–8 pliku nie "
                             "została wczytana: w wierszu 6 kod „zle” nie jest liczbą całkowitą."));
    // The other way, record by record to the end (before: 54 s for such a file), takes minutes.
    EXPECT_LT(refusedMs, 20000);

    t.restart();
    EXPECT_TRUE(data::loadDictionary(f.session, f.prompter, f.write(good)));
    const qint64 loadedMs = t.elapsed();
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from Slowniki")), lines / 4);
    EXPECT_EQ(f.text(QStringLiteral("select Nazwa from Slowniki where Kod = 250000")),
              QStringLiteral("Pozycja 249999"));
    std::printf("1,000,000 lines: refused at record 2 in %lld ms, 250,000 records loaded in %lld ms\n",
                static_cast<long long>(refusedMs), static_cast<long long>(loadedMs));
}

TEST(DictionaryLoadTest, FailedLoadLeavesUnrelatedReportingWorkAlone)
{
    DictionaryFixture f;
    fb::Query log(f.session.db.reporting(), QStringLiteral("insert into LOGOWANIE (Wersja) values (:d0)"));
    log.bindText(0, QStringLiteral("Prog 1.16.5"));
    log.execute();

    EXPECT_FALSE(data::loadDictionary(f.session, f.prompter, f.write("A\r\nnie liczba\r\n0\r\n1\r\n")));
    f.session.db.commitReporting();

    fb::Transaction other(f.session.db.ksu);
    fb::Query count(other, QStringLiteral("select count(*) from LOGOWANIE"));
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), 1);
    EXPECT_EQ(f.committedRows(), kOldDictionary);
}

TEST(DictionaryLoadTest, UnreadableFileThrowsAndChangesNothing)
{
    DictionaryFixture f;
    EXPECT_ANY_THROW(data::loadDictionary(f.session, f.prompter, f.files.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(f.committedRows(), kOldDictionary);
    EXPECT_TRUE(f.prompter.shown().empty());
}

// The menu action: warning, question, file choice, load, in that order; stopping at the question
// or the file dialog changes nothing and shows nothing more.
struct InteractiveCase {
    const char* name;
    bool answer;
    bool choose; // false: the dialog is cancelled
    bool chooserCalled;
    size_t messages;
    bool replaced;
};

class DictionaryLoadInteractiveTest : public ::testing::TestWithParam<InteractiveCase> {};

TEST_P(DictionaryLoadInteractiveTest, StepsInOrder)
{
    const InteractiveCase& c = GetParam();
    DictionaryFixture f;
    f.prompter.setAnswers({c.answer});
    const QString path = f.write(kTwoRecords);
    bool chooserCalled = false;
    size_t shownWhenChoosing = 0;
    const bool loaded = data::loadDictionaryInteractive(f.session, f.prompter, [&] {
        chooserCalled = true;
        shownWhenChoosing = f.prompter.shown().size();
        return c.choose ? path : QString();
    });

    EXPECT_EQ(loaded, c.replaced);
    EXPECT_EQ(chooserCalled, c.chooserCalled);
    const auto& shown = f.prompter.shown();
    ASSERT_EQ(shown.size(), c.messages);
    EXPECT_EQ(shown[0].kind, Kind::Warning);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Zaczytanie nowego słownika spowoduje zmiany w składnikach kapitału pożyczkowego!"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Ostrzeżenie !"));
    EXPECT_EQ(shown[1].kind, Kind::Question);
    EXPECT_EQ(shown[1].text, QStringLiteral("Czy na pewno chcesz zaczytać nowy słownik?"));
    EXPECT_EQ(shown[1].caption, QStringLiteral("Pytanie"));
    if (c.chooserCalled) {
        EXPECT_EQ(shownWhenChoosing, 2u);
    }
    if (c.replaced) {
        EXPECT_EQ(shown[2].kind, Kind::Information);
    }
    EXPECT_EQ(f.committedRows().size(), c.replaced ? 2u : kOldDictionary.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DictionaryLoadInteractiveTest,
                         ::testing::Values(InteractiveCase{"answerNo", false, true, false, 2, false},
                                           InteractiveCase{"dialogCancelled", true, false, true, 2, false},
                                           InteractiveCase{"fileChosen", true, true, true, 3, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Windows1250Test, PolishLettersDecode)
{
    EXPECT_EQ(core::decodeWindows1250(kPolishName1250), kPolishName);
    EXPECT_EQ(core::decodeWindows1250(kPolishUpper1250), kPolishUpper);
}

} // namespace
