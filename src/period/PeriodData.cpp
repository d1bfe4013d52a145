#include "period/PeriodData.h"

#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "data/CapitalRows.h"
#include "data/Dictionary.h"
#include "data/PeriodRows.h"
#include "data/Periods.h"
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

// Every table of the period into the sheet, in the order the opening loads them.
void loadPeriod(fb::Transaction& tr, core::ShownPeriod& shown)
{
    const int id = shown.period.currentId;
    data::loadOperatorData(tr, shown.sheet);
    shown.groups = data::groupTable(tr);
    data::loadActiveLost(tr, id, shown.sheet);
    data::loadRules(tr, id, shown.sheet);
    data::loadStatistics(tr, id, shown.sheet);
    // The component grid is empty until a group is picked: its edits are forgotten.
    shown.pendingComponentEdits.clear();
    data::loadCapitalChange(tr, id, shown.sheet);
    shown.sourcesListOpen = true;
}

} // namespace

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

    // A failed opening leaves the period that is shown (its id and dates) as it was, so nothing
    // written later mixes the two.
    const std::optional<int> found = data::findPeriod(session.db.reporting(), *picked);
    if (!found) {
        prompter.warning(kNotImportedText, kPeriodWarningCaption);
        return OpenOutcome::NotImported;
    }
    shown.period.period = *picked;
    shown.period.currentId = *found;

    loadPeriod(session.db.reporting(), shown);

    if (loaded)
        loaded();
    prompter.information(kOpenedText);
    shown.period.loaded = true;
    if (progress)
        progress->setValue(100);
    return OpenOutcome::Opened;
}

bool readStoredPeriod(data::Session& session, core::ShownPeriod& shown, const core::Period& period)
{
    const std::optional<int> found = data::findPeriod(session.db.reporting(), period);
    if (!found)
        return false;
    shown.pickedGroup.clear();
    shown.period.period = period;
    shown.period.currentId = *found;
    loadPeriod(session.db.reporting(), shown);
    shown.period.loaded = true;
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
