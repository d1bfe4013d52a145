#include "import/ImportRun.h"

#include <QDir>

#include <optional>

#include "core/AtomicFile.h"
#include "data/CapitalRows.h"
#include "data/Dictionary.h"
#include "data/Periods.h"
#include "data/Session.h"
#include "data/VersionRule.h"
#include "data/WriteScope.h"
#include "fb/Fb.h"
#include "import/ActiveLost.h"
#include "import/FundData.h"
#include "import/ImportReport.h"
#include "import/LoanStatistics.h"
#include "data/PeriodRows.h"
#include "print/DocumentRenderer.h"

namespace import {

namespace {

const QString kBadPeriodText = QStringLiteral("Błędnie podany okres sprawozdawczy !");
const QString kBadPeriodCaption = QStringLiteral("Błąd!");
const QString kOverwriteText =
    QStringLiteral("Podany okres został już wcześniej zaimportowany. Przykryc dany okres ?");
const QString kOverwriteCaption = QStringLiteral("Pytanie");

void clearHeaders(data::Session& s)
{
    s.errorDoc.clearHeader();
    s.reportDoc.clearHeader();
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
    data::copyComponents(s.db.reporting(), s.period.previousId, s.period.currentId);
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

ImportOutcome runImport(data::Session& s, const std::optional<core::Period>& picked)
{
    core::Progress& progress = s.progressOrNull();
    ImportOutcome out;
    const ShownState before = ShownState::of(s);

    progress.setValue(0);
    s.db.reconnectTarvo();
    clearHeaders(s);
    s.pickedGroup.clear();
    data::applyVersionRule(s.db.loanAccounting(), s.prompter);
    s.period.loaded = false;

    if (!picked) {
        if (s.prompter)
            s.prompter->warning(kBadPeriodText, kBadPeriodCaption);
        out.result = ImportResult::Refused;
        return out;
    }
    s.period.period = *picked;

    try {
        // One transaction for the whole run, holding the database's write lock: a failure or a
        // killed process at any point leaves every table as it was.
        data::WriteScope scope(s.db);

        fb::Transaction& tr = scope.transaction();
        const std::optional<int> existing = data::findPeriod(tr, *picked);
        if (existing) {
            const bool yes = s.prompter && s.prompter->question(kOverwriteText, kOverwriteCaption);
            if (!yes) {
                out.result = ImportResult::Declined;
                return out;
            }
            s.period.currentId = *existing;
        }
        auto createPeriod = [&] {
            const data::CreatedPeriod created = data::createPeriod(tr, *picked);
            s.period.currentId = created.id;
            s.period.previousId = created.previousId;
        };

        // The active and lost loans: computed, shown in their tab, stored; the report document
        // starts with their section.
        int reportRow = 0;
        auto activeAndLost = [&] {
            const ActiveLostResult al = computeActiveLost(s.db.loanAccounting(), *picked, progress);
            fillActiveLostFields(s.sheet, al.figures);
            data::insertActiveLost(tr, s.period.currentId, s.sheet);
            progress.setValue(40);
            reportRow = writeActiveLostSection(s.reportDoc, al, *picked, QDateTime::currentDateTime());
        };
        // The loan statistics, on a fresh look at the loan-accounting database: the report's
        // listings, the error report (shown when it has anything to say), the tab, the row.
        StatisticsResult stats;
        auto statistics = [&] {
            s.db.reconnectTarvo();
            stats = computeStatistics(s.db.loanAccounting(), *picked, progress);
            writeStatisticsSection(s.reportDoc, reportRow, stats);
            s.errorDoc = errorReport(stats, *picked);
            if (stats.hasAnythingToReport() && s.showReport)
                s.showReport(s.errorDoc, true);
            progress.setValue(70);
            fillStatisticsFields(stats.stats, s.sheet);
            data::insertStatistics(tr, s.period.currentId, s.sheet);
        };

        if (!existing) {
            createPeriod();
            s.groups = data::groupTable(tr);
            carryOverRules(s);
            activeAndLost();
            importFundData(s);
            statistics();
        } else {
            data::deletePeriodRows(tr, s.period.currentId);
            createPeriod();
            importFundData(s);
            s.groups = data::groupTable(tr);
            carryOverRules(s);
            activeAndLost();
            statistics();
        }
        progress.setValue(75);
        carryOverCapitalComponents(s);
        carryOverCapitalChangeAndSources(s);

        // The report PDF goes beside its place first; it takes the place of an older one only
        // once the period is stored, and a PDF that cannot be written stores nothing.
        core::AtomicFile pdf(print::importPdfPath(s.folders.exportDir, picked->firstText(), picked->lastText()));
        print::writePdf(s.reportDoc, false, pdf.device());
        pdf.flush();
        scope.commit();
        pdf.commit();
        progress.setValue(80);

        out.result = existing ? ImportResult::Overwritten : ImportResult::New;
        out.errorCount = int(stats.errors.size());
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
