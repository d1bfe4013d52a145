#include "period/Capital.h"

#include "data/CapitalRows.h"
#include "data/Dictionary.h"
#include "data/PeriodRows.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace period {

namespace {

void rememberEdit(core::ShownPeriod& shown, const core::ComponentEdit& edited)
{
    // One pending update per row: the row's latest values.
    for (core::ComponentEdit& e : shown.pendingComponentEdits) {
        if (e.idSkl == edited.idSkl) {
            e = edited;
            return;
        }
    }
    shown.pendingComponentEdits.push_back(edited);
}

// Reopening the component query: rows and sum of the group, the grid's edits forgotten.
GroupView openGroup(data::Session& session, core::ShownPeriod& shown, qint32 code)
{
    shown.pendingComponentEdits.clear();
    GroupView v;
    v.code = code;
    v.rows = componentRows(session, shown, code);
    v.sum = groupSum(session, shown, code);
    return v;
}

} // namespace

qint32 groupCode(const core::ShownPeriod& shown, const QString& name)
{
    qint32 code = 0;
    for (const core::DictEntry& e : shown.groups)
        if (e.nazwa == name)
            code = e.kod;
    return code;
}

std::optional<core::Money> groupSum(data::Session& session, const core::ShownPeriod& shown, qint32 code)
{
    return data::groupSum(session.db.reporting(), shown.period.currentId, code);
}

std::vector<ComponentRow> componentRows(data::Session& session, const core::ShownPeriod& shown, qint32 code)
{
    fb::Transaction& tr = session.db.reporting();
    // The grid's "Rodzaj " column: when codes repeat in the dictionary the last row read wins.
    return data::componentRows(tr, shown.period.currentId, code, data::namesByCode(tr));
}

GroupView pickGroup(data::Session& session, core::ShownPeriod& shown, const QString& name)
{
    shown.pickedGroup = name;
    bool matched = false;
    qint32 code = 0;
    for (const core::DictEntry& e : shown.groups) {
        if (e.nazwa == name) {
            matched = true;
            code = e.kod;
        }
    }
    // With no group of that name the component table keeps what it had.
    if (matched)
        shown.components = data::entriesUnder(session.db.reporting(), code);
    return openGroup(session, shown, code);
}

GroupView pickedGroupView(data::Session& session, const core::ShownPeriod& shown)
{
    if (shown.pickedGroup.isEmpty())
        return {};
    GroupView v;
    v.code = groupCode(shown, shown.pickedGroup);
    v.rows = componentRows(session, shown, v.code);
    v.sum = groupSum(session, shown, v.code);
    return v;
}

QStringList componentChoices(const core::ShownPeriod& shown)
{
    QStringList items{QString()};
    for (const core::DictEntry& e : shown.components)
        items << e.nazwa;
    return items;
}

DetailInput detailInput(data::Session& session, const core::ShownPeriod& shown, const QString& componentName)
{
    DetailInput in;
    for (const core::DictEntry& e : shown.components) {
        if (e.nazwa != componentName)
            continue;
        in.kind = e.rodzaj;
        in.listItems.clear();
        if (e.rodzaj == ListDetail) {
            in.listItems << QString();
            for (const core::DictEntry& item : data::entriesUnder(session.db.reporting(), e.kod))
                in.listItems << item.nazwa;
        }
    }
    return in;
}

std::optional<GroupView> addComponent(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                                      const QString& componentName, const QString& listDetail,
                                      const QString& textDetail, std::optional<core::Money> value)
{
    if (componentName.isEmpty()) {
        prompter.warning(kNoComponentChosenText, kNoComponentChosenCaption);
        return std::nullopt;
    }
    // Names are unique within a group; should the dictionary repeat one, the first entry is added once.
    for (const core::DictEntry& e : shown.components) {
        if (e.nazwa != componentName)
            continue;
        data::insertComponent(session.db.reporting(), shown.period.currentId, componentName,
                              value.value_or(core::Money()), e, e.rodzaj == ListDetail ? listDetail : textDetail);
        session.db.commitReporting();
        break;
    }

    const qint32 code = shown.components.empty() ? 0 : shown.components.front().grupa;
    GroupView v = openGroup(session, shown, code);
    prompter.information(kComponentAddedText);
    return v;
}

std::optional<GroupView> removeComponent(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                                         std::optional<qint32> current)
{
    if (!prompter.question(kRemoveQuestionText, kRemoveQuestionCaption))
        return std::nullopt;
    if (!current) {
        prompter.warning(kNothingToRemoveText, kNothingToRemoveCaption);
        return std::nullopt;
    }
    data::removeComponent(session.db.reporting(), *current);
    session.db.commitReporting();
    GroupView v = openGroup(session, shown, groupCode(shown, shown.pickedGroup));
    prompter.information(kRemovedText, kRemovedCaption);
    return v;
}

std::optional<core::Money> componentValueChanged(data::Session& session, core::ShownPeriod& shown,
                                                 const core::ComponentEdit& edited)
{
    data::updateComponentValue(session.db.reporting(), edited.idSkl, edited.wartosc.value_or(core::Money()));
    // Stored at once, like every other change of the capital: nothing waits for the program's end.
    session.db.commitReporting();
    rememberEdit(shown, edited);
    return groupSum(session, shown, groupCode(shown, shown.pickedGroup));
}

void componentDetailChanged(data::Session& session, core::ShownPeriod& shown, const core::ComponentEdit& edited,
                            const QString& label)
{
    data::checkComponentDetailFits(session.db.reporting(), label, edited.szczegoly);
    data::updateComponentDetail(session.db.reporting(), edited.idSkl, edited.szczegoly);
    session.db.commitReporting();
    rememberEdit(shown, edited);
}

std::vector<core::CapitalSource> sources(data::Session& session, const core::ShownPeriod& shown)
{
    if (!shown.sourcesListOpen)
        return {};
    return data::capitalSources(session.db.reporting(), shown.period.currentId);
}

void addSource(data::Session& session, core::ShownPeriod& shown, const QString& name, std::optional<core::Money> amount)
{
    data::addCapitalSource(session.db.reporting(), shown.period.currentId, name, amount.value_or(core::Money()));
    session.db.commitReporting();
    shown.sourcesListOpen = true;
}

void editSource(data::Session& session, core::ShownPeriod& shown, qint32 id, const QString& name,
                std::optional<core::Money> amount)
{
    data::updateCapitalSource(session.db.reporting(), id, name, amount.value_or(core::Money()));
    session.db.commitReporting();
    shown.sourcesListOpen = true;
}

bool removeSource(data::Session& session, core::ShownPeriod& shown, qint32 id)
{
    if (id <= 0)
        return false;
    data::removeCapitalSource(session.db.reporting(), id);
    session.db.commitReporting();
    shown.sourcesListOpen = true;
    return true;
}

} // namespace period
