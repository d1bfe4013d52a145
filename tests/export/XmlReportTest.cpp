// The XML report file, compared byte for byte with golden files, and its writing: replacing an
// earlier file, and a folder that cannot be written leaving the earlier file whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Catalogue.h"
#include "export/XmlReport.h"
#include "period/PeriodData.h"
#include "support/ReportingDb.h"

using testsupport::money;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing " + path.toUtf8() + ">";
    return f.readAll();
}

// Byte comparison with a readable report of the first differing line; the actual bytes are
// kept beside the build for a look.
void expectGolden(const QByteArray& actual, const QString& goldenName)
{
    const QByteArray golden = readAll(QStringLiteral(TARVORS_SOURCE_DIR "/tests/export/golden/") + goldenName);
    if (actual == golden)
        return;
    QFile out(QStringLiteral(TARVORS_BINARY_DIR "/") + goldenName + QStringLiteral(".actual"));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual);
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> g = golden.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), g.size()); ++i) {
        const QByteArray al = i < a.size() ? a[i] : "<end>";
        const QByteArray gl = i < g.size() ? g[i] : "<end>";
        if (al != gl) {
            ADD_FAILURE() << goldenName.toStdString() << " differs at line " << i + 1
                          << "\n  golden: " << gl.toStdString() << "\n  actual: " << al.toStdString()
                          << "\n  (actual kept as " << out.fileName().toStdString() << ")";
            return;
        }
    }
}

class XmlReport : public ::testing::Test, public testsupport::ReportingSession {
protected:
    // The file of the shown period, as the window and the command line make it.
    QByteArray xml() { return xmlexport::buildXml(period::reportValues(session, shown)); }
    void writeXml(const QString& path)
    {
        prompter.information(xmlexport::writeXml(period::reportValues(session, shown), path));
    }

    void SetUp() override
    {
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        show(2, "2013-01-01", "2013-12-31");
    }

    // A period with every kind of content: empty counts, amounts of every form, texts to escape,
    // two- and three-state rules, sources, components of every kind and of an unknown one.
    void fillEverything()
    {
        core::PeriodSheet& s = shown.sheet;
        s.setValue("Jvw_mik", money("100")); // Jvl_mik left empty
        s.setCount("Jvl_mal", 3);
        s.setValue("Jvw_mal", money("100.5"));
        s.setCount("Jvl_sred", 0);
        s.setValue("Jvw_sred", money("100.05"));
        s.setCount("Jvl_in", 1);
        s.setValue("Jvw_in", money("1500"));
        s.setValue("Jvw_ek", money("0.25"));
        s.setCount("Jvl_obr", 2);
        s.setValue("Jvw_obr", money("-300"));
        s.setCount("l_kon", 7);
        s.setValue("w_kon", money("1234.5678"));
        s.setCount("l_wiej", 4);
        s.setValue("w_miej", money("99999.99"));
        s.setCount("l_in", 5);
        s.setCount("Jvl_poz_akt", 12);
        s.setValue("Jvw_poz_akt", money("150000.5"));
        s.setCount("Jvl_poz_strac", 1);
        s.setValue("Jv_poz_strac", money("500"));
        s.setValue("Jvl_wspol_strat", money("12.35"));
        s.setValue("Jvw_wspol_strat", money("0.33"));
        s.setValue("Prz_kw", money("-300"));
        s.setText("Przyr_spad", QStringLiteral("Spłata & korekta <wstępna>"));
        s.setText("cb_fundusz", "Tak");
        s.setText("cb_analiza", "Nie");
        s.setText("cb_syt", "Nie dotyczy");
        s.setText("cb_pot", "");
        s.setText("cb_kwal", "Tak");
        s.setText("cb_wym_tech", "Nie dotyczy");
        s.setText("cb_wym_eko", "Nie");
        s.setText("cb_wym_usl", "Tak");
        s.setText("cb_et_zaw", "");
        s.setValue("jv_min_opr", money("12.35"));
        s.setValue("jv_max", money("50000"));
        s.setText("e_zinne", QStringLiteral("Zabezpieczenie > 100% \"wekslem\""));
        s.setCount("Okres_spl", 84);

        source(2, QStringLiteral("Bank & <Gospodarstwa>"), money("20000.5"));
        source(2, QStringLiteral("Gmina"), money("750"));
        source(1, QStringLiteral("Inny okres"), money("1"));
        shown.sourcesListOpen = true;

        // Three groups in the dictionary, two in the group table loaded when the period was shown.
        dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);
        dictionary(QStringLiteral("Środki \"pozyskane\" & inne"), 20, 0, 0);
        dictionary(QStringLiteral("Nowa grupa"), 30, 0, 0);
        shown.groups = {{10, QStringLiteral("Kapitał własny"), 0, 0},
                        {20, QStringLiteral("Środki \"pozyskane\" & inne"), 0, 0}};
        component(1, 2, QStringLiteral("Inne & <pozostałe>"), money("10"), 13, 10, 3, QStringLiteral("opis <a> & b"));
        component(2, 2, QStringLiteral("Dotacja"), money("1000.5"), 11, 10, 1, "");
        component(3, 2, QStringLiteral("Pożyczka"), money("25000"), 12, 10, 2, QStringLiteral("Bank & Co"));
        component(4, 2, QStringLiteral("Nieznany"), money("5"), 14, 10, 4, "pominięty");
        component(5, 2, QStringLiteral("Dotacja 2"), money("0"), 11, 10, 1, "");
        component(6, 1, QStringLiteral("Inny okres"), money("1"), 11, 10, 1, "");
        component(7, 2, QStringLiteral("Bez grupy w tabeli"), money("7.7"), 15, 0, 1, "");
        component(8, 2, QStringLiteral("Wkład"), money("1"), 21, 20, 1, "");
    }
};

TEST_F(XmlReport, PeriodWithEveryKindOfContentMatchesTheGoldenFile)
{
    fillEverything();
    expectGolden(xml(), QStringLiteral("full.xml"));
}

TEST_F(XmlReport, EmptyPeriodWithoutSourcesListOrGroupsMatchesTheGoldenFile)
{
    // Nothing typed anywhere; the sources exist but their list was never opened.
    source(2, QStringLiteral("Niepokazane"), money("1"));
    expectGolden(xml(), QStringLiteral("empty.xml"));
}

TEST_F(XmlReport, FileIsUtf8WithoutBomAndEveryLineEndsInCrLf)
{
    fillEverything();
    const QByteArray bytes = xml();
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"));
    ASSERT_TRUE(bytes.endsWith("</sprawozdanie>\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_FALSE(line.startsWith(' ') || line.startsWith('\t')) << line.toStdString();
    EXPECT_TRUE(bytes.contains(QStringLiteral("<opis>Bank &amp; &lt;Gospodarstwa&gt;</opis>").toUtf8()));
}

TEST_F(XmlReport, EscapingOfTextAndAttributes)
{
    struct Case {
        QString in, text, attribute;
    };
    const std::vector<Case> cases{
        {"a & b", "a &amp; b", "a &amp; b"},
        {"<x>", "&lt;x&gt;", "&lt;x&gt;"},
        {"\"q\" 'a'", "\"q\" 'a'", "&quot;q&quot; 'a'"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {QStringLiteral("żółć"), QStringLiteral("żółć"), QStringLiteral("żółć")},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmlexport::escapeText(c.in), c.text) << c.in.toStdString();
        EXPECT_EQ(xmlexport::escapeAttribute(c.in), c.attribute) << c.in.toStdString();
    }
}

// Every text as a reader of the file gets it back (element text, then the typ attribute).
QStringList readBack(const QByteArray& bytes, const QString& element)
{
    QStringList out;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element) {
            const QString typ = reader.attributes().value(QStringLiteral("typ")).toString();
            out << (typ.isEmpty() ? reader.readElementText() : typ);
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    return out;
}

QString withChars(const char* before, std::initializer_list<char16_t> units, const char* after)
{
    QString s = QString::fromUtf8(before);
    for (char16_t u : units)
        s += QChar(u);
    return s + QString::fromUtf8(after);
}

// Control characters and non-characters in any text that reaches the file become spaces, in
// element text and in attributes alike; tab, line feed and carriage return are characters XML has.
TEST_F(XmlReport, CharactersXmlCannotHoldAreWrittenAsSpaces)
{
    shown.sheet.setText("Przyr_spad", withChars("Zmiana", {0xD800}, " kapitału")); // a lone surrogate
    shown.sheet.setText("e_zinne", withChars("Inne", {0x0B}, "zasady\tz tabulatorem"));
    source(2, withChars("Bank", {0x01, 0x1F}, "Gospodarstwa"), money("10"));
    shown.sourcesListOpen = true;
    dictionary(withChars("Grupa", {0x02}, "własna"), 10, 0, 0);
    shown.groups = {{10, withChars("Grupa", {0x02}, "własna"), 0, 0}};
    component(1, 2, withChars("Dotacja", {0xFFFF}, ""), money("5"), 11, 10, 3, withChars("", {0x00, 0xFFFE}, "opis"));

    const QByteArray bytes = xml();

    EXPECT_EQ(readBack(bytes, "zmiana_przyczyna"), QStringList{"Zmiana  kapitału"});
    EXPECT_EQ(readBack(bytes, "zg_inne"), QStringList{"Inne zasady\tz tabulatorem"});
    EXPECT_EQ(readBack(bytes, "opis"), QStringList{"Bank  Gospodarstwa"});
    EXPECT_EQ(readBack(bytes, "skladnik_kapitalu_pozyczkowego"), QStringList{"Grupa własna"});
    EXPECT_EQ(readBack(bytes, "rodzaj_kapitalu"), QStringList{"Dotacja "});
    EXPECT_EQ(readBack(bytes, "skp_napis"), QStringList{"  opis"});
    EXPECT_TRUE(bytes.contains(QStringLiteral("<skladnik_kapitalu_pozyczkowego typ=\"Grupa własna\">\r\n").toUtf8()));
    EXPECT_TRUE(xmlexport::malformedReason(bytes).isEmpty());
}

TEST(XmlReportCheck, MalformedContentIsNamedWithItsLine)
{
    struct Case {
        const char* name;
        QByteArray content;
        int line; // 0: well-formed
    };
    const std::vector<Case> cases{
        {"wellFormed", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a>\r\n<b typ=\"x\">&amp;</b>\r\n</a>\r\n", 0},
        {"controlCharacter", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a>\r\n<b>x\x01y</b>\r\n</a>\r\n", 3},
        {"controlInAttribute", "<a>\r\n<b typ=\"\x0b\"></b>\r\n</a>\r\n", 2},
        {"cutShort", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a>\r\n<b>1</b>\r\n", 4},
        {"unescapedAmpersand", "<a>\r\nB & C\r\n</a>\r\n", 2},
        {"empty", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = xmlexport::malformedReason(c.content);
        if (c.line == 0) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        } else {
            EXPECT_TRUE(reason.startsWith(QStringLiteral("plik XML byłby niepoprawny (wiersz %1,").arg(c.line)))
                << reason.toStdString();
        }
    }
}

TEST_F(XmlReport, MalformedContentIsNotWrittenAndTheEarlierFileStays)
{
    const QString path = xmlexport::reportFilePath(session.folders.exportDir);
    writeXml(path);
    const QByteArray before = readAll(path);
    try {
        xmlexport::saveReportFile("<sprawozdanie>\r\n<a>\x01</a>\r\n</sprawozdanie>\r\n", path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Nie można zapisać pliku %1: plik XML byłby niepoprawny (wiersz 2, kolumna 4)")
                      .arg(QDir::toNativeSeparators(path)));
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(session.folders.exportDir).entryList(QDir::Files | QDir::Hidden), QStringList{"plik.xml"});
}

// A full disk, short of root: a child whose file size limit lies inside the new file, with
// SIGXFSZ ignored, so the write fails as it does when the disk is full. The plain report is
// smaller than a write buffer, so its failure shows only when the buffer goes to the disk.
TEST_F(XmlReport, FullDiskLeavesTheEarlierFileByteForByte)
{
    const QString path = xmlexport::reportFilePath(session.folders.exportDir);
    ASSERT_TRUE(QDir().mkpath(session.folders.exportDir));
    const QByteArray old(3000, 'o');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QByteArray plain = xml();
    QByteArray large = plain; // a report with many sources
    while (large.size() < 40000)
        large.insert(large.indexOf("</kapital_pozyczkowy>"),
                     "<zrodlo_kapitalu_pozyczkowego>\r\n<opis>Bank</opis>\r\n<wartosc>1.00</wartosc>\r\n"
                     "</zrodlo_kapitalu_pozyczkowego>\r\n");
    ASSERT_GT(plain.size(), 4096);
    ASSERT_LT(plain.size(), 16384);

    struct Case {
        const QByteArray& content;
        rlim_t limit;
    };
    for (const Case& c :
         {Case{plain, 0}, Case{plain, 4096}, Case{large, 16384}, Case{large, rlim_t(large.size() - 1)}}) {
        SCOPED_TRACE(testing::Message() << c.content.size() << " bytes, limit " << c.limit);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            try {
                xmlexport::saveReportFile(c.content, path);
            } catch (const std::runtime_error& e) {
                const QString m = QString::fromUtf8(e.what());
                _exit(m.startsWith(QStringLiteral("Nie można zapisać pliku ") + path + QStringLiteral(": ")) ? 3 : 4);
            }
            _exit(0); // claimed success
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "0: success claimed, 4: a message not for the user";
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(session.folders.exportDir).entryList(QDir::Files | QDir::Hidden), QStringList{"plik.xml"});
    }
    xmlexport::saveReportFile(large, path); // with room, the same content goes in whole
    EXPECT_EQ(readAll(path), large);
}

TEST_F(XmlReport, WritingTwiceReplacesTheFileWithTheSheetAsItIsThen)
{
    const QString path = xmlexport::reportFilePath(session.folders.exportDir);
    ASSERT_FALSE(QDir(session.folders.exportDir).exists());

    shown.sheet.setCount("Jvl_mik", 1);
    writeXml(path);
    ASSERT_TRUE(readAll(path).contains("<ilosc>1</ilosc>"));
    shown.sheet.setCount("Jvl_mik", 2);
    writeXml(path);

    const QByteArray second = readAll(path);
    EXPECT_EQ(second, xml());
    EXPECT_FALSE(second.contains("<ilosc>1</ilosc>"));
    EXPECT_EQ(QDir(session.folders.exportDir).entryList(QDir::Files), QStringList{"plik.xml"});
    const auto infos = prompter.shownOf(Kind::Information);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1].text, QStringLiteral("Plik zapisany pomyślnie w ") + QDir::toNativeSeparators(path));
    EXPECT_TRUE(infos[1].text.endsWith(QStringLiteral("/Eksport/plik.xml")));
}

// A folder even root cannot write into (immutable), or a read-only one for anyone else.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path)
    {
        if (geteuid() == 0)
            immutable_ = QProcess::execute("chattr", {"+i", path_}) == 0;
        else
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~LockedFolder()
    {
        if (immutable_)
            QProcess::execute("chattr", {"-i", path_});
        else
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool locked() const
    {
        QFile probe(path_ + "/probe");
        const bool writable = probe.open(QIODevice::WriteOnly);
        if (writable)
            probe.remove();
        return !writable;
    }

private:
    QString path_;
    bool immutable_ = false;
};

TEST_F(XmlReport, UnwritableFolderLeavesThePreviousFileWholeAndShowsTheReason)
{
    const QString folder = session.folders.exportDir;
    const QString path = xmlexport::reportFilePath(session.folders.exportDir);
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("<poprzedni plik/>\r\n");
    }
    LockedFolder lock(folder);
    if (!lock.locked()) {
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }

    try {
        writeXml(path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(path)) << e.what();
        // The system's reason, in the language of the locale the test runs in.
        EXPECT_TRUE(message.contains("Operation not permitted") || message.contains("Permission denied")
                    || message.contains(QStringLiteral("Operacja niedozwolona"))
                    || message.contains(QStringLiteral("Brak dostępu")))
            << e.what();
    }
    EXPECT_EQ(readAll(path), "<poprzedni plik/>\r\n");
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(XmlReport, DatabaseErrorLeavesThePreviousFileAlone)
{
    const QString path = xmlexport::reportFilePath(session.folders.exportDir);
    writeXml(path);
    const QByteArray before = readAll(path);
    prompter.clear();
    exec("drop table KAPITAL_FUND");
    session.db.reporting().commit();
    session.db.reporting().start();
    dictionary("Grupa", 1, 0, 0);
    shown.groups = {{1, "Grupa", 0, 0}};
    shown.sheet.setCount("Jvl_mik", 9);

    EXPECT_THROW(writeXml(path), fb::Error);
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(prompter.shown().empty());
}

} // namespace
