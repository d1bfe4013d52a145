#include "import/ImportRun.h"

#include <QDir>

#include <optional>

#include "core/AtomicFile.h"
#include "data/Session.h"
#include "data/WriteScope.h"
#include "fb/Fb.h"
#include "import/ActiveLost.h"
#include "import/FundData.h"
#include "import/LoanStatistics.h"
#include "import/VersionRule.h"
#include "period/Periods.h"
#include "print/DocumentRenderer.h"

namespace import {

namespace {

const QString kBadPeriodText = QStringLiteral("Błędnie podany okres sprawozdawczy !");
const QString kBadPeriodCaption = QStringLiteral("Błąd!");
const QString kOverwriteText =
    QStringLiteral("Podany okres został już wcześniej zaimportowany. Przykryc dany okres ?");
const QString kOverwriteCaption = QStringLiteral("Pytanie");

// Every table that holds rows of a period, in the order they are emptied; OKRES goes last.
const char* const kPeriodTables[] = {"ZASADY", "POZYCZKI", "AKT_STR", "KAPITAL_FUND", "DANE_INST", "DANE_KAP", "OKRES"};

void clearHeaders(data::Session& s)
{
    s.errorDoc.clearHeader();
    s.reportDoc.clearHeader();
}

void deletePeriodRows(data::Session& s)
{
    const int id = s.period.currentIdInt();
    for (const char* table : kPeriodTables) {
        fb::Query q(s.db.reporting(), QStringLiteral("delete from %1 where ID_OK=:d0").arg(QLatin1String(table)));
        q.bindInt(0, id);
        q.execute();
    }
    s.db.commitReporting();
}

} // namespace

QString outcomeHead(bool overwritten, int errorCount)
{
    if (!overwritten)
        return errorCount <= 0 ? QStringLiteral("Dane zaimportowane pomyślnie\rPlik z importem zapisany w ")
                               : QStringLiteral("Dane zaimportowane...ale wystąpiły błędy\rPlik z importem zapisany w ");
    return errorCount <= 0 ? QStringLiteral("Dane przyryte pomyślnie\rPlik z importem zapisany w ")
                           : QStringLiteral("Dane przykryte...ale wystąpiły błędy\rPlik z importem zapisany w ");
}

void carryOverCapitalComponents(data::Session& s)
{
    fb::Transaction& tr = s.db.reporting();
    fb::Query prev(tr, QStringLiteral("select * from KAPITAL_FUND where ID_OK=:d0 order by id_skl;"));
    prev.bindInt(0, s.period.previousIdInt());
    prev.execute();

    // Each new row takes the highest id plus one; the rows are added one after the other, so
    // the highest id is read once and counted on.
    fb::Query top(tr, QStringLiteral("select max(id_skl) from kapital_fund"));
    top.execute();
    qint64 nextId = (top.next() ? top.integer(0) : 0) + 1;
    top.close();

    fb::Query ins(tr, QStringLiteral("insert into KAPITAL_FUND (Id_skl,Id_ok,Skladnik,Wartosc,Nazwa_r,Grupa,Rodzaj,"
                                     "Szczegoly) values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7);"));
    const int current = s.period.currentIdInt();
    while (prev.next()) {
        ins.bindInt(0, nextId++);
        ins.bindInt(1, current);
        ins.bindText(2, prev.text(QStringLiteral("SKLADNIK")));
        ins.bindMoney(3, prev.money(QStringLiteral("WARTOSC")));
        ins.bindInt(4, prev.integer(QStringLiteral("NAZWA_R")));
        ins.bindInt(5, prev.integer(QStringLiteral("GRUPA")));
        ins.bindInt(6, prev.integer(QStringLiteral("RODZAJ")));
        ins.bindText(7, prev.text(QStringLiteral("SZCZEGOLY")));
        ins.execute();
        s.db.commitReporting();
    }
}

namespace {

// What the window shows of a period, kept so that a failed run can put it back.
struct ShownState {
    core::PeriodState period;
    core::PeriodSheet sheet;
    std::vector<data::DictEntry> groups;
    QString pickedGroup;
    std::vector<data::DictEntry> components;
    std::vector<data::ComponentEdit> pendingComponentEdits;
    bool sourcesListOpen = false;

    static ShownState of(const data::Session& s)
    {
        return {s.period, s.sheet, s.groups, s.pickedGroup, s.components, s.pendingComponentEdits, s.sourcesListOpen};
    }
    void restore(data::Session& s) const
    {
        s.period = period;
        s.sheet = sheet;
        s.groups = groups;
        s.pickedGroup = pickedGroup;
        s.components = components;
        s.pendingComponentEdits = pendingComponentEdits;
        s.sourcesListOpen = sourcesListOpen;
    }
};

} // namespace

ImportOutcome runImport(data::Session& s, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok)
{
    core::Progress& progress = s.progressOrNull();
    ImportOutcome out;
    const ShownState before = ShownState::of(s);

    progress.setValue(0);
    s.db.reconnectTarvo();
    clearHeaders(s);
    s.pickedGroup.clear();
    applyVersionRule(s);
    s.period.loaded = false;

    if (!period::checkPeriodSelection(odmc, odrok, domc, dorok)) {
        if (s.prompter)
            s.prompter->warning(kBadPeriodText, kBadPeriodCaption);
        out.result = ImportResult::Refused;
        return out;
    }
    period::computePeriodDates(s, odmc, odrok, domc, dorok);

    try {
        // One transaction for the whole run, holding the database's write lock: a failure or a
        // killed process at any point leaves every table as it was.
        data::WriteScope scope(s.db);

        const std::optional<int> existing = period::findPeriod(s);
        if (existing) {
            const bool yes = s.prompter && s.prompter->question(kOverwriteText, kOverwriteCaption);
            if (!yes) {
                out.result = ImportResult::Declined;
                return out;
            }
            s.period.currentId = QString::number(*existing);
        }

        StatisticsOutcome stats;
        if (!existing) {
            period::createPeriod(s);
            period::loadGroupTable(s);
            carryOverRules(s);
            const int row = importActiveLost(s);
            importFundData(s);
            stats = runLoanStatistics(s, row);
        } else {
            deletePeriodRows(s);
            period::createPeriod(s);
            importFundData(s);
            period::loadGroupTable(s);
            carryOverRules(s);
            const int row = importActiveLost(s);
            stats = runLoanStatistics(s, row);
        }
        progress.setValue(75);
        carryOverCapitalComponents(s);
        carryOverCapitalChangeAndSources(s);

        // The report PDF goes beside its place first; it takes the place of an older one only
        // once the period is stored, and a PDF that cannot be written stores nothing.
        core::AtomicFile pdf(print::importPdfPath(s.folders.exportDir, s.period.startText, s.period.endText));
        print::writePdf(s.reportDoc, false, pdf.device());
        pdf.flush();
        scope.commit();
        pdf.commit();
        progress.setValue(80);

        out.result = existing ? ImportResult::Overwritten : ImportResult::New;
        out.errorCount = stats.errorCount;
        out.pdfPath = QDir::toNativeSeparators(pdf.path());
        out.message = outcomeHead(existing.has_value(), out.errorCount) + out.pdfPath;
    } catch (const std::exception& e) {
        before.restore(s);
        clearHeaders(s);
        throw ImportFailed(e);
    }

    if (s.prompter)
        s.prompter->information(out.message);

    s.period.loaded = true;
    progress.setValue(100);
    clearHeaders(s);
    return out;
}

namespace {

QString failureText(const std::exception& e)
{
    const auto* fbError = dynamic_cast<const fb::Error*>(&e);
    const QString reason = fbError ? fbError->message() : QString::fromUtf8(e.what());
    return reason + QLatin1Char('\r') + kNothingStoredText;
}

} // namespace

ImportFailed::ImportFailed(const std::exception& cause) : std::runtime_error(failureText(cause).toStdString()) {}

} // namespace import
