#include "period/PeriodData.h"

#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "data/CapitalRows.h"
#include "data/Dictionary.h"
#include "data/PeriodRows.h"
#include "data/Periods.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"
#include "data/VersionRule.h"
#include "data/WriteScope.h"
#include "fb/Fb.h"

namespace period {

namespace {

QString failureText(const std::exception& e, const QString& nothingStored)
{
    const auto* fbError = dynamic_cast<const fb::Error*>(&e);
    const QString reason = fbError ? fbError->message() : QString::fromUtf8(e.what());
    return reason + QLatin1Char('\r') + nothingStored;
}

// Every table of the period into the sheet, in the order the opening loads them; the progress
// follows the tables.
void loadPeriod(fb::Transaction& tr, core::ShownPeriod& shown, core::Progress* progress)
{
    const int id = shown.period.currentId;
    auto step = [progress](int percent) {
        if (progress)
            progress->setValue(percent);
    };
    data::loadOperatorData(tr, shown.sheet);
    shown.groups = data::groupTable(tr);
    step(20);
    data::loadActiveLost(tr, id, shown.sheet);
    step(40);
    data::loadRules(tr, id, shown.sheet);
    step(60);
    data::loadStatistics(tr, id, shown.sheet);
    step(80);
    // The component grid is empty until a group is picked: its edits are forgotten.
    shown.pendingComponentEdits.clear();
    data::loadCapitalChange(tr, id, shown.sheet);
    shown.sourcesListOpen = true;
}

} // namespace

QString replacedText(const core::Period& period)
{
    return kReplacedText.arg(period.firstText(), period.lastText());
}

OpenOutcome openPeriod(data::Session& session, core::ShownPeriod& shown, const std::optional<core::Period>& picked,
                       core::Prompter& prompter, core::Progress* progress, const std::function<void()>& loaded)
{
    session.db.reconnectTarvo();
    shown.pickedGroup.clear();
    data::applyVersionRule(session.db.loanAccounting(), &prompter);
    shown.period.loaded = false;

    if (!picked) {
        prompter.warning(kBadPeriodText, kPeriodWarningCaption);
        return OpenOutcome::BadSelection;
    }

    {
        // Every table from one committed state: an import or a save that another station commits
        // meanwhile is seen whole or not at all. It ends before the message.
        data::ReadSnapshot snapshot(session.db);
        // A failed opening leaves the period that is shown (its id and dates) as it was, so nothing
        // written later mixes the two.
        const std::optional<int> found = data::findPeriod(session.db.reporting(), *picked);
        if (!found) {
            prompter.warning(kNotImportedText, kPeriodWarningCaption);
            return OpenOutcome::NotImported;
        }
        shown.period.period = *picked;
        shown.period.currentId = *found;
        shown.period.importedAt = data::importTime(session.db.reporting(), *found).value_or(QDateTime());

        loadPeriod(session.db.reporting(), shown, progress);

        if (loaded)
            loaded();
    }
    prompter.information(kOpenedText);
    shown.period.loaded = true;
    if (progress)
        progress->setValue(100);
    return OpenOutcome::Opened;
}

bool readStoredPeriod(data::Session& session, core::ShownPeriod& shown, const core::Period& period,
                      core::Progress* progress)
{
    {
        data::ReadSnapshot snapshot(session.db);
        const std::optional<int> found = data::findPeriod(session.db.reporting(), period);
        if (!found)
            return false;
        shown.pickedGroup.clear();
        shown.period.period = period;
        shown.period.currentId = *found;
        shown.period.importedAt = data::importTime(session.db.reporting(), *found).value_or(QDateTime());
        loadPeriod(session.db.reporting(), shown, progress);
    }
    shown.period.loaded = true;
    if (progress)
        progress->setValue(100);
    return true;
}

SaveFailed::SaveFailed(const std::exception& cause)
    : std::runtime_error(failureText(cause, kNothingSavedText).toStdString())
{
}

void saveAll(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter)
{
    try {
        // One transaction holding the database's write lock: on any error the stored period
        // stays as it was, the POZYCZKI row included.
        data::WriteScope scope(session.db);
        fb::Transaction& tr = scope.transaction();
        const int id = shown.period.currentId;
        // Under the write lock, so no import can come between: the period must still be the import
        // that was opened, else the edits would go over a newer import or into rows of none.
        if (!data::isSameImport(tr, id, shown.period.period, shown.period.importedAt))
            throw std::runtime_error(replacedText(shown.period.period).toStdString());
        const core::PeriodSheet& sheet = shown.sheet;
        data::checkTextsFit(tr, sheet);
        data::updateOperatorData(tr, sheet);
        data::updateActiveLost(tr, id, sheet);
        if (!shown.pickedGroup.isEmpty())
            data::applyComponentEdits(tr, shown.pendingComponentEdits);
        data::updateRules(tr, id, sheet);
        data::replaceStatistics(tr, id, sheet);
        data::storeCapitalChange(tr, id, sheet);
        scope.commit();
    } catch (const std::exception& e) {
        throw SaveFailed(e);
    }
    shown.pendingComponentEdits.clear();
    prompter.information(kSavedText);
}

core::ReportValues reportValues(data::Session& session, const core::ShownPeriod& shown, Sources sources)
{
    data::ReadSnapshot snapshot(session.db);
    fb::Transaction& tr = session.db.reporting();
    core::ReportValues v;
    v.period = shown.period.period;
    v.sheet = shown.sheet;
    if (sources == Sources::Stored || shown.sourcesListOpen)
        v.capital.sources = data::capitalSources(tr, shown.period.currentId);
    v.capital.groups = data::componentsByGroup(tr, shown.period.currentId, shown.groups);
    return v;
}

} // namespace period
