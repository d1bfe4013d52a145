#include "period/PeriodData.h"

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
void loadPeriod(data::Session& session)
{
    fb::Transaction& tr = session.db.reporting();
    const int id = session.period.currentId;
    data::loadOperatorData(tr, session.sheet);
    session.groups = data::groupTable(tr);
    data::loadActiveLost(tr, id, session.sheet);
    data::loadRules(tr, id, session.sheet);
    data::loadStatistics(tr, id, session.sheet);
    // The component grid is empty until a group is picked: its edits are forgotten.
    session.pendingComponentEdits.clear();
    data::loadCapitalChange(tr, id, session.sheet);
    session.sourcesListOpen = true;
}

} // namespace

OpenOutcome openPeriod(data::Session& session, const std::optional<core::Period>& picked,
                       const std::function<void()>& loaded)
{
    session.db.reconnectTarvo();

    session.reportDoc.clearHeader();
    session.errorDoc.clearHeader();
    session.pickedGroup.clear();

    data::applyVersionRule(session.db.loanAccounting(), session.prompter);

    session.period.loaded = false;

    if (!picked) {
        session.prompter->warning(kBadPeriodText, kPeriodWarningCaption);
        return OpenOutcome::BadSelection;
    }

    // A failed opening leaves the period that is shown (its id and dates) as it was, so nothing
    // written later mixes the two.
    const std::optional<int> found = data::findPeriod(session.db.reporting(), *picked);
    if (!found) {
        session.prompter->warning(kNotImportedText, kPeriodWarningCaption);
        return OpenOutcome::NotImported;
    }
    session.period.period = *picked;
    session.period.currentId = *found;

    loadPeriod(session);

    if (loaded)
        loaded();
    session.prompter->information(kOpenedText);
    session.period.loaded = true;
    session.progressOrNull().setValue(100);
    return OpenOutcome::Opened;
}

SaveFailed::SaveFailed(const std::exception& cause) : std::runtime_error(failureText(cause, kNothingSavedText).toStdString())
{
}

void saveAll(data::Session& session)
{
    try {
        // One transaction holding the database's write lock: on any error the stored period
        // stays as it was, the POZYCZKI row included.
        data::WriteScope scope(session.db);
        fb::Transaction& tr = scope.transaction();
        const int id = session.period.currentId;
        data::checkTextsFit(tr, session.sheet);
        data::updateOperatorData(tr, session.sheet);
        data::updateActiveLost(tr, id, session.sheet);
        if (!session.pickedGroup.isEmpty())
            data::applyComponentEdits(tr, session.pendingComponentEdits);
        data::updateRules(tr, id, session.sheet);
        data::replaceStatistics(tr, id, session.sheet);
        data::storeCapitalChange(tr, id, session.sheet);
        scope.commit();
    } catch (const std::exception& e) {
        throw SaveFailed(e);
    }
    session.pendingComponentEdits.clear();
    session.prompter->information(kSavedText);
}

core::ReportValues reportValues(data::Session& session, Sources sources)
{
    fb::Transaction& tr = session.db.reporting();
    core::ReportValues v;
    v.period = session.period.period;
    v.sheet = session.sheet;
    if (sources == Sources::Stored || session.sourcesListOpen)
        v.capital.sources = data::capitalSources(tr, session.period.currentId);
    v.capital.groups = data::componentsByGroup(tr, session.period.currentId, session.groups);
    return v;
}

} // namespace period
