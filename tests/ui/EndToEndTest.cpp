// A period's whole life through the main window on real databases: import, a user's edit, save,
// reopening, the XML file and the printed summary. Each stage must show the figures the one
// before stored, so a field that save drops or a writer that reads stale values is caught.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "data/Schema.h"
#include "fixtures/LoanDb.h"
#include "print/DocumentRenderer.h"
#include "support/TempDb.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

namespace {

using fixtures::ContractSpec;
using fixtures::Posting;

// Rows of the printed summary: the sector block is the third of five-row blocks from row 1; the
// active/lost rows follow their title row 41 in window order.
constexpr int kSectorCountRow = 1 + 2 * 5 + 2;
constexpr int kSectorValueRow = kSectorCountRow + 1;
constexpr int kActiveLostFirstRow = 42;

class PeriodLifeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ksu.user = "SYSDBA";
        ksu.path = dir.filePath("baza.fdb");
        data::createReportingDatabase(ksu);
        buildLoanDb();

        session.db.attachKsu(ksu);
        session.db.attachTarvo(loan.params());
        session.folders = data::ProgramFolders::portableIn(dir.filePath("home"));
        QDir().mkpath(session.folders.configDir);
        openWindow();
    }
    // The window as at program start, the databases already attached.
    void openWindow()
    {
        window.reset();
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setReportViewer([this](const core::Document& doc, bool errorReport) {
            (errorReport ? errorReports : summaries).push_back(doc);
        });
        window->setConnectionStep(
            [](data::Session&, ui::ConnectionWindow& w, core::Prompter&) { w.applyConnectionButtons(false, false); });
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->connectionStepDone(); }));
    }
    void TearDown() override
    {
        window.reset();
        session.db.disconnectAll();
    }

    // Five loans paid out in the period over several sizes, purposes and sectors (one without a
    // firm size), a repaid one, a lost one, and an older loan still running with arrears.
    void buildLoanDb()
    {
        loan.beginBulk();
        loan.addContract({}); // mikro, trade, active 10000

        ContractSpec repaid;
        repaid.size = 2;
        repaid.purpose = QStringLiteral("002");
        repaid.pkd = {{QStringLiteral("10.71.Z"), QStringLiteral("10"), 1}};
        repaid.gender = 1;
        repaid.areas = {2};
        repaid.amount = core::Money::fromInt(45000);
        repaid.payoutDate = QDate(2013, 3, 10);
        repaid.postings = std::vector<Posting>{Posting::disbursement(QDate(2013, 3, 10), core::Money::fromInt(45000)),
                                               Posting::repayment(QDate(2013, 5, 10), core::Money::fromInt(45000))};
        loan.addContract(repaid);

        ContractSpec lost;
        lost.size = 3;
        lost.purpose = QStringLiteral("003");
        lost.pkd = {{QStringLiteral("49.41.Z"), QStringLiteral("49"), 1}};
        lost.amount = core::Money::fromInt(150000);
        lost.payoutDate = QDate(2013, 5, 20);
        lost.rezerwa = 5;
        lost.lossDate = QDate(2013, 6, 1);
        loan.addContract(lost);

        ContractSpec unclassified;
        unclassified.size.reset();
        unclassified.amount = core::Money::fromInt(8000);
        unclassified.payoutDate = QDate(2013, 2, 1);
        loan.addContract(unclassified);

        ContractSpec june;
        june.size = 1;
        june.pkd = {{QStringLiteral("41.20.Z"), QStringLiteral("41"), 1}};
        june.amount = core::Money::fromDouble(25000.5);
        june.payoutDate = QDate(2013, 6, 30);
        loan.addContract(june);

        ContractSpec older;
        older.amount = core::Money::fromInt(20000);
        older.payoutDate = QDate(2012, 6, 1);
        older.arrears = {{QDate(2013, 1, 1), 45}};
        loan.addContract(older);
        loan.endBulk();
    }

    void pickPeriod()
    {
        window->combo("cb_odmc")->setEditText("01");
        window->combo("cb_odrok")->setEditText("2013");
        window->combo("cb_domc")->setEditText("06");
        window->combo("cb_dorok")->setEditText("2013");
    }

    // Brings the field's tab forward, types text into it as a user would and leaves it with Tab.
    void typeAndLeave(QLineEdit* w, const QString& text)
    {
        ASSERT_TRUE(w);
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->widget(i)->isAncestorOf(w))
                window->tabs()->setCurrentIndex(i);
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
        w->selectAll();
        QTest::keyClick(w, Qt::Key_Delete);
        // Key by key with the character as its text: Polish letters have no key code of their own.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(w, Qt::Key_Tab);
        ASSERT_FALSE(w->hasFocus());
    }

    static QString amountForm(ui::NumericEdit* e) { return core::amountForm(e->moneyOrZero()); }
    QString countForm(const QString& field) const
    {
        const auto c = window->numeric(field)->count();
        return c ? QString::number(*c) : QString();
    }

    QString lastBox() const
    {
        const auto texts = prompter.texts();
        return texts.isEmpty() ? QString() : texts.back();
    }

    testsupport::TempDir dir;
    fb::ConnectParams ksu;
    fixtures::LoanDb loan;
    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
    std::vector<core::Document> errorReports;
    std::vector<core::Document> summaries;
};

// The XML file's <kategoria typ=...> and <kategoria_aktywnych_i_straconych typ=...> by typ.
struct XmlFigures {
    std::map<QString, std::pair<QString, QString>> byTyp; // typ -> (ilosc, wartosc)
};

XmlFigures readXml(const QString& path)
{
    XmlFigures out;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader x(&f);
    QString typ;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"kategoria" || x.name() == u"kategoria_aktywnych_i_straconych")
                typ = x.attributes().value("typ").toString();
            else if (!typ.isEmpty() && (x.name() == u"ilosc" || x.name() == u"wartosc"))
                (x.name() == u"ilosc" ? out.byTyp[typ].first : out.byTyp[typ].second) = x.readElementText();
        } else if (x.isEndElement() && (x.name() == u"kategoria" || x.name() == u"kategoria_aktywnych_i_straconych")) {
            typ.clear();
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

TEST_F(PeriodLifeEndToEnd, ImportEditSaveReopenExportAndPrintAgree)
{
    QElapsedTimer clock;
    clock.start();
    const QChar sep = core::localeDecimalSeparator();

    // 1. Import.
    pickPeriod();
    window->button("bb_zdane")->click();
    ASSERT_TRUE(window->shown().period.loaded) << prompter.texts().join(" | ").toStdString();
    const QString pdf = QDir(session.folders.exportDir).filePath("IMP_2013-01-01_2013-06-30.pdf");
    EXPECT_TRUE(lastBox().startsWith("Dane zaimportowane")) << lastBox().toStdString();
    EXPECT_TRUE(lastBox().endsWith(QDir::toNativeSeparators(pdf))) << lastBox().toStdString();
    EXPECT_TRUE(QFileInfo(pdf).isFile() && QFileInfo(pdf).size() > 0) << pdf.toStdString();
    // The loan without a firm size is an error of the run.
    EXPECT_GE(window->widget<QLabel>("spr_imp")->text().toInt(), 1);
    EXPECT_EQ(errorReports.size(), 1u);

    // Five loans of the period: all in the size bands, four with a firm size.
    EXPECT_EQ(window->numeric("Jvl_ra")->count(), 5);
    EXPECT_EQ(window->numeric("Jvw_ra")->money(), core::Money::fromDouble(238000.5));
    EXPECT_EQ(window->numeric("Jvl_r")->count(), 4);
    EXPECT_EQ(window->numeric("l_han")->count(), 2);
    EXPECT_EQ(window->numeric("w_przet")->money(), core::Money::fromInt(45000));
    EXPECT_EQ(window->numeric("l_tran")->count(), 1);
    EXPECT_EQ(window->numeric("Jvl_poz_strac")->count(), 1);
    EXPECT_EQ(window->numeric("Jv_poz_strac")->money(), core::Money::fromInt(150000));
    // Active: the unpaid loans of the period and the older one; not the repaid nor the lost one.
    const qint64 activeCount = window->numeric("Jvl_poz_akt")->countOrZero();
    EXPECT_EQ(activeCount, 4);
    EXPECT_EQ(window->numeric("Jvw_poz_akt")->money(), core::Money::fromDouble(63000.5));
    EXPECT_EQ(window->numeric("Jvl_po_31_180")->count(), 1) << "the older loan's 45 days";
    EXPECT_FALSE(window->numeric("l_gor")->count().value_or(0)) << "no mining loan imported";

    const qint64 sectorCountBefore = window->numeric("sl_dzial")->countOrZero();
    const core::Money sectorValueBefore = window->numeric("sw_dzial")->moneyOrZero();

    // 2. The user enters mining figures and renames the fund, then saves.
    typeAndLeave(window->numeric("l_gor"), "3");
    typeAndLeave(window->numeric("w_gor"), QStringLiteral("12345") + sep + "67");
    typeAndLeave(window->widget<QLineEdit>("e_nazwa_inst"), QStringLiteral("Fundusz Żółw & Syn"));
    const core::Money typed = core::Money::fromDouble(12345.67);
    EXPECT_EQ(window->numeric("sl_dzial")->count(), sectorCountBefore + 3) << "running sum on leaving the field";
    EXPECT_EQ(window->numeric("sw_dzial")->money(), sectorValueBefore + typed);

    prompter.clear();
    window->button("bb_zapisw")->click();
    EXPECT_EQ(lastBox(), "Dane zaktualizowane") << prompter.texts().join(" | ").toStdString();

    // 3. A fresh window on the same databases, so nothing shown survives from the edit.
    window->shown().sheet.clear();
    openWindow();
    ASSERT_TRUE(window->numeric("w_gor")->text().isEmpty());
    pickPeriod();
    prompter.clear();
    window->button("bb_edycja")->click();
    EXPECT_EQ(lastBox(), "Podany okres był już importowany i można go edytować");
    EXPECT_EQ(window->numeric("l_gor")->count(), 3);
    EXPECT_EQ(window->numeric("w_gor")->money(), typed);
    EXPECT_EQ(window->widget<QLineEdit>("e_nazwa_inst")->text(), QStringLiteral("Fundusz Żółw & Syn"));
    EXPECT_EQ(window->numeric("sl_dzial")->count(), sectorCountBefore + 3);
    EXPECT_EQ(window->numeric("sw_dzial")->money(), sectorValueBefore + typed);
    EXPECT_EQ(window->numeric("Jvl_r")->count(), 4) << "imported figures kept by the save";
    EXPECT_EQ(window->numeric("Jvl_poz_akt")->count(), activeCount);

    // An edit after reopening, not saved: the file and the print take what the window shows,
    // the database keeps what was saved.
    typeAndLeave(window->numeric("l_bud"), "7");
    EXPECT_EQ(window->numeric("sl_dzial")->count(), sectorCountBefore + 3 + 6);

    // The fields compared across the window, the XML file and the printed summary.
    const auto& cats = core::categories();
    const auto& al = core::activeLostRows();
    std::vector<const core::Category*> compared;
    for (const core::Category& c : cats)
        if (QStringList{"l_gor", "l_han", "l_przet", "l_tran", "l_bud", "Jvl_mik", "Jvl_10_30", "Jvl_120_300"}.contains(
                c.countField))
            compared.push_back(&c);
    ASSERT_EQ(compared.size(), 8u);

    // 4. XML.
    prompter.clear();
    uitest::answerFindings(true);
    window->button("bb_zapis")->click();
    const QString xmlPath = QDir(session.folders.exportDir).filePath("plik.xml");
    EXPECT_TRUE(lastBox().startsWith("Plik zapisany pomyślnie w ")) << lastBox().toStdString();
    const XmlFigures xml = readXml(xmlPath);
    for (const core::Category* c : compared) {
        SCOPED_TRACE(c->xmlTyp.toStdString());
        ASSERT_TRUE(xml.byTyp.count(c->xmlTyp));
        EXPECT_EQ(xml.byTyp.at(c->xmlTyp).first, countForm(c->countField));
        EXPECT_EQ(xml.byTyp.at(c->xmlTyp).second, amountForm(window->numeric(c->valueField)));
    }
    EXPECT_EQ(xml.byTyp.at("dzialalnosc PKD 05"), std::make_pair(QString("3"), QString("12345.67")));
    EXPECT_EQ(xml.byTyp.at("dzialalnosc PKD 41").first, "7");
    for (const core::ActiveLostRow& r : al) {
        if (r.xmlTyp.isEmpty())
            continue;
        SCOPED_TRACE(r.xmlTyp.toStdString());
        ASSERT_TRUE(xml.byTyp.count(r.xmlTyp));
        EXPECT_EQ(xml.byTyp.at(r.xmlTyp).first, countForm(r.countField));
        EXPECT_EQ(xml.byTyp.at(r.xmlTyp).second, amountForm(window->numeric(r.valueField)));
    }

    // 5. Printed summary.
    window->button("bb_druk")->click();
    ASSERT_EQ(summaries.size(), 1u);
    const core::Document& sum = summaries.front();
    const core::Grouping& sector = core::groupings()[2];
    for (size_t k = 0; k < sector.members.size(); ++k) {
        const core::Category& c = cats[size_t(sector.members[k])];
        SCOPED_TRACE(c.countField.toStdString());
        EXPECT_EQ(sum.cell(int(k) + 1, kSectorCountRow), countForm(c.countField));
        EXPECT_EQ(sum.cell(int(k) + 1, kSectorValueRow), amountForm(window->numeric(c.valueField)));
    }
    EXPECT_EQ(sum.cell(2, kSectorCountRow), "3");
    EXPECT_EQ(sum.cell(2, kSectorValueRow), "12345.67");
    EXPECT_EQ(sum.cell(5, kSectorCountRow), "7");
    EXPECT_EQ(sum.cell(int(sector.members.size()) + 1, kSectorCountRow), countForm("sl_dzial"));
    EXPECT_EQ(sum.cell(int(sector.members.size()) + 1, kSectorValueRow), amountForm(window->numeric("sw_dzial")));
    for (size_t k = 0; k + 1 < al.size(); ++k) {
        SCOPED_TRACE(al[k].countField.toStdString());
        EXPECT_EQ(sum.cell(0, kActiveLostFirstRow + int(k)), al[k].printLabel);
        EXPECT_EQ(sum.cell(1, kActiveLostFirstRow + int(k)), countForm(al[k].countField));
        EXPECT_EQ(sum.cell(2, kActiveLostFirstRow + int(k)), amountForm(window->numeric(al[k].valueField)));
    }

    const QString summaryPdf = QStringLiteral(TARVORS_BINARY_DIR "/e2e-summary.pdf");
    print::writePdf(sum, false, summaryPdf);
    EXPECT_GT(QFileInfo(summaryPdf).size(), 0);
    QProcess ppm;
    ppm.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", summaryPdf,
                           QStringLiteral(TARVORS_BINARY_DIR "/e2e-summary")});
    if (ppm.waitForStarted() && ppm.waitForFinished(60000)) {
        EXPECT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
    }

    // 6. The reporting database as another connection sees it: committed, one row for the period.
    fb::Database other;
    other.attach(ksu);
    fb::Transaction tr(other);
    const int id = window->shown().period.currentId;
    {
        fb::Query q(tr, "select count(*) from POZYCZKI where id_ok=:d0");
        q.bindInt(0, id);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 1);
    }
    {
        fb::Query q(tr, "select * from POZYCZKI where id_ok=:d0");
        q.bindInt(0, id);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer("GOR_LS"), 3);
        EXPECT_EQ(q.money("GOR_WS"), typed);
        EXPECT_EQ(q.integer("BUD_LS"), 1) << "the unsaved edit stays out";
        for (const core::Category* c : compared) {
            if (c->countField == "l_bud")
                continue;
            SCOPED_TRACE(c->countColumn.toStdString());
            EXPECT_EQ(QString::number(q.integer(c->countColumn)), countForm(c->countField));
            EXPECT_EQ(q.money(c->valueColumn), window->numeric(c->valueField)->moneyOrZero());
        }
    }
    {
        fb::Query q(tr, "select nazwa from DANE_INST where id_ok=:d0");
        q.bindInt(0, id);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QStringLiteral("Fundusz Żółw & Syn"));
        EXPECT_FALSE(q.next()) << "one fund row for the period";
    }
    tr.commit();

    std::cout << "[ e2e ] period life took " << clock.elapsed() << " ms" << std::endl;
}

} // namespace
