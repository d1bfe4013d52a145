// Editing of the loan capital: the components of one dictionary group at a time (picked in
// cb_grupa) with the group's sum, and the period's capital sources. Every add, change and removal
// goes to the reporting database at once; the window only shows what these functions return.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "data/CapitalRows.h"

namespace core {
class Prompter;
struct ShownPeriod;
} // namespace core
namespace data {
struct Session;
}

namespace period {

inline const QString kNoComponentChosenText = QStringLiteral("Nie wybrano składnika !");
inline const QString kNoComponentChosenCaption = QStringLiteral("Uwaga !");
inline const QString kComponentAddedText = QStringLiteral("Składnik dodany pomyślnie");
inline const QString kRemoveQuestionText = QStringLiteral("Czy na pewno chcesz usunąc zaznaczony składnik ?");
inline const QString kRemoveQuestionCaption = QStringLiteral("Usuwanie rekordu");
inline const QString kNothingToRemoveText = QStringLiteral("Nie wybrano składnika do usunięcia");
inline const QString kNothingToRemoveCaption = QStringLiteral("Błąd!");
inline const QString kRemovedCaption = QStringLiteral("Usunięto składnik");
inline const QString kRemovedText = QStringLiteral("Usunięto składnik.");

// Component kinds of the dictionary (RODZAJ).
enum ComponentKind : int { ValueOnly = 1, ListDetail = 2, TextDetail = 3 };

using ComponentRow = data::ComponentRow;

// What the component grid and "Suma:" show for the picked group.
struct GroupView {
    qint32 code = 0; // 0 when no group of that name
    std::vector<ComponentRow> rows; // the period's rows of the group, by ID_SKL
    std::optional<core::Money> sum; // empty when the group has no rows
    QString sumText() const { return sum ? sum->toPlainString() : QString(); }
};

// Code of the group named `name` in shown.groups (the last one of that name), 0 when none.
qint32 groupCode(const core::ShownPeriod& shown, const QString& name);

// Sum of WARTOSC over the current period's rows of group `code`; empty when there are none.
std::optional<core::Money> groupSum(data::Session& session, const core::ShownPeriod& shown, qint32 code);

// The current period's rows of group `code`, by ID_SKL, with their dictionary names.
std::vector<ComponentRow> componentRows(data::Session& session, const core::ShownPeriod& shown, qint32 code);

// cb_grupa item picked: shown.pickedGroup := name; refills the component table
// (shown.components) from the group's dictionary rows; the grid's pending edits are dropped.
GroupView pickGroup(data::Session& session, core::ShownPeriod& shown, const QString& name);

// The picked group as it stands now (grid rows and sum); nothing when no group is picked.
GroupView pickedGroupView(data::Session& session, const core::ShownPeriod& shown);

// Items of the add dialog's cb_skl: an empty item, then the component table's names.
QStringList componentChoices(const core::ShownPeriod& shown);

// Detail input of a component chosen in the add dialog.
struct DetailInput {
    int kind = 0; // 0 when the name is not in the component table
    QStringList listItems; // kind 2: an empty item, then the names of the component's own child rows
};
DetailInput detailInput(data::Session& session, const core::ShownPeriod& shown, const QString& componentName);

// "Zapisz" of the add dialog. The detail is listDetail for kind 2, textDetail otherwise; an empty
// value is 0. Returns the refreshed view, or nothing (writing nothing) when no component was chosen.
std::optional<GroupView> addComponent(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                                      const QString& componentName, const QString& listDetail,
                                      const QString& textDetail, std::optional<core::Money> value);

// "Usuń" of the components: asks first; `current` is the ID_SKL of the grid's current row.
// Returns the refreshed view, or nothing when the user said No or no row was current.
std::optional<GroupView> removeComponent(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                                         std::optional<qint32> current);

// A grid edit of WARTOSC or of SZCZEGOLY of one row (`edited` holds the row's values after the
// edit). Written at once and kept as a pending edit for Save all. The value change returns the
// refreshed group sum. A detail longer than its column is refused (data::TextTooLong naming the
// field called `label`) and nothing is written.
std::optional<core::Money> componentValueChanged(data::Session& session, core::ShownPeriod& shown,
                                                 const core::ComponentEdit& edited);
void componentDetailChanged(data::Session& session, core::ShownPeriod& shown, const core::ComponentEdit& edited,
                            const QString& label = QStringLiteral("Szczegóły"));

// Capital sources (DANE_KAP rows with ZRODLO 1) of the current period as the sources grid lists
// them (none while the list is not open). The source dialog's "Zapisz": a new source, or the
// source `id` changed. The sources list is refreshed afterwards.
std::vector<core::CapitalSource> sources(data::Session& session, const core::ShownPeriod& shown);
void addSource(data::Session& session, core::ShownPeriod& shown, const QString& name,
               std::optional<core::Money> amount);
void editSource(data::Session& session, core::ShownPeriod& shown, qint32 id, const QString& name,
                std::optional<core::Money> amount);
// "Usuń" of the sources: no question; ids not above 0 do nothing. Returns true when a row was deleted.
bool removeSource(data::Session& session, core::ShownPeriod& shown, qint32 id);

} // namespace period
