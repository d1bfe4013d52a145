#include "period/Capital.h"

#include "data/CapitalRows.h"
#include "data/Dictionary.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace period {

namespace {

void rememberEdit(data::Session& session, const data::ComponentEdit& edited)
{
    // One pending update per row: the row's latest values.
    for (data::ComponentEdit& e : session.pendingComponentEdits) {
        if (e.idSkl == edited.idSkl) {
            e = edited;
            return;
        }
    }
    session.pendingComponentEdits.push_back(edited);
}

// Reopening the component query: rows and sum of the group, the grid's edits forgotten.
GroupView openGroup(data::Session& session, qint32 code)
{
    session.pendingComponentEdits.clear();
    GroupView v;
    v.code = code;
    v.rows = componentRows(session, code);
    v.sum = groupSum(session, code);
    return v;
}

} // namespace

qint32 groupCode(const data::Session& session, const QString& name)
{
    qint32 code = 0;
    for (const data::DictEntry& e : session.groups)
        if (e.nazwa == name)
            code = e.kod;
    return code;
}

std::optional<core::Money> groupSum(data::Session& session, qint32 code)
{
    return data::groupSum(session.db.reporting(), session.period.currentId, code);
}

std::vector<ComponentRow> componentRows(data::Session& session, qint32 code)
{
    fb::Transaction& tr = session.db.reporting();
    // The grid's "Rodzaj " column: when codes repeat in the dictionary the last row read wins.
    return data::componentRows(tr, session.period.currentId, code, data::namesByCode(tr));
}

GroupView pickGroup(data::Session& session, const QString& name)
{
    session.pickedGroup = name;
    bool matched = false;
    qint32 code = 0;
    for (const data::DictEntry& e : session.groups) {
        if (e.nazwa == name) {
            matched = true;
            code = e.kod;
        }
    }
    // With no group of that name the component table keeps what it had.
    if (matched)
        session.components = data::entriesUnder(session.db.reporting(), code);
    return openGroup(session, code);
}

GroupView pickedGroupView(data::Session& session)
{
    if (session.pickedGroup.isEmpty())
        return {};
    GroupView v;
    v.code = groupCode(session, session.pickedGroup);
    v.rows = componentRows(session, v.code);
    v.sum = groupSum(session, v.code);
    return v;
}

QStringList componentChoices(const data::Session& session)
{
    QStringList items{QString()};
    for (const data::DictEntry& e : session.components)
        items << e.nazwa;
    return items;
}

DetailInput detailInput(data::Session& session, const QString& componentName)
{
    DetailInput in;
    for (const data::DictEntry& e : session.components) {
        if (e.nazwa != componentName)
            continue;
        in.kind = e.rodzaj;
        in.listItems.clear();
        if (e.rodzaj == ListDetail) {
            in.listItems << QString();
            for (const data::DictEntry& item : data::entriesUnder(session.db.reporting(), e.kod))
                in.listItems << item.nazwa;
        }
    }
    return in;
}

std::optional<GroupView> addComponent(data::Session& session, const QString& componentName, const QString& listDetail,
                                      const QString& textDetail, std::optional<core::Money> value)
{
    if (componentName.isEmpty()) {
        session.prompter->warning(kNoComponentChosenText, kNoComponentChosenCaption);
        return std::nullopt;
    }
    // Names are unique within a group; should the dictionary repeat one, the first entry is added once.
    for (const data::DictEntry& e : session.components) {
        if (e.nazwa != componentName)
            continue;
        data::insertComponent(session.db.reporting(), session.period.currentId, componentName,
                              value.value_or(core::Money()), e, e.rodzaj == ListDetail ? listDetail : textDetail);
        session.db.commitReporting();
        break;
    }

    const qint32 code = session.components.empty() ? 0 : session.components.front().grupa;
    GroupView v = openGroup(session, code);
    session.prompter->information(kComponentAddedText);
    return v;
}

std::optional<GroupView> removeComponent(data::Session& session, std::optional<qint32> current)
{
    if (!session.prompter->question(kRemoveQuestionText, kRemoveQuestionCaption))
        return std::nullopt;
    if (!current) {
        session.prompter->warning(kNothingToRemoveText, kNothingToRemoveCaption);
        return std::nullopt;
    }
    data::removeComponent(session.db.reporting(), *current);
    session.db.commitReporting();
    GroupView v = openGroup(session, groupCode(session, session.pickedGroup));
    session.prompter->information(kRemovedText, kRemovedCaption);
    return v;
}

std::optional<core::Money> componentValueChanged(data::Session& session, const data::ComponentEdit& edited)
{
    data::updateComponentValue(session.db.reporting(), edited.idSkl, edited.wartosc.value_or(core::Money()));
    // Stored at once, like every other change of the capital: nothing waits for the program's end.
    session.db.commitReporting();
    rememberEdit(session, edited);
    return groupSum(session, groupCode(session, session.pickedGroup));
}

void componentDetailChanged(data::Session& session, const data::ComponentEdit& edited)
{
    data::updateComponentDetail(session.db.reporting(), edited.idSkl, edited.szczegoly);
    session.db.commitReporting();
    rememberEdit(session, edited);
}

std::vector<core::CapitalSource> sources(data::Session& session)
{
    if (!session.sourcesListOpen)
        return {};
    return data::capitalSources(session.db.reporting(), session.period.currentId);
}

void addSource(data::Session& session, const QString& name, std::optional<core::Money> amount)
{
    data::addCapitalSource(session.db.reporting(), session.period.currentId, name, amount.value_or(core::Money()));
    session.db.commitReporting();
    session.sourcesListOpen = true;
}

void editSource(data::Session& session, qint32 id, const QString& name, std::optional<core::Money> amount)
{
    data::updateCapitalSource(session.db.reporting(), id, name, amount.value_or(core::Money()));
    session.db.commitReporting();
    session.sourcesListOpen = true;
}

bool removeSource(data::Session& session, qint32 id)
{
    if (id <= 0)
        return false;
    data::removeCapitalSource(session.db.reporting(), id);
    session.db.commitReporting();
    session.sourcesListOpen = true;
    return true;
}

} // namespace period
