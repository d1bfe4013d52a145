// The rows of a period's loan capital: its components (KAPITAL_FUND) and its capital change and
// sources (DANE_KAP), every statement on them in one place.
#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "core/CapitalValues.h"
#include "core/Money.h"

namespace fb {
class Transaction;
}

namespace data {

// ---- components ----------------------------------------------------------------------------

// One KAPITAL_FUND row as the component grid shows it.
struct ComponentRow {
    qint32 idSkl = 0;
    qint32 idOk = 0;
    QString skladnik;
    std::optional<core::Money> wartosc;
    qint32 nazwaR = 0;
    qint32 grupa = 0;
    qint32 rodzaj = 0;
    QString szczegoly;
    QString rodzajNazwa; // "Rodzaj ": the dictionary's name of NAZWA_R
};

using core::ComponentEdit;

// The period's rows of a group, by ID_SKL, with the dictionary's names.
std::vector<ComponentRow> componentRows(fb::Transaction& tr, int periodId, qint32 group,
                                        const QHash<qint32, QString>& names);
// Sum of WARTOSC over the period's rows of a group; empty when there are none.
std::optional<core::Money> groupSum(fb::Transaction& tr, int periodId, qint32 group);
// A new row with the next ID_SKL (the highest + 1); returns its id.
qint32 insertComponent(fb::Transaction& tr, int periodId, const QString& skladnik, core::Money wartosc,
                       const core::DictEntry& component, const QString& szczegoly);
void updateComponentValue(fb::Transaction& tr, qint32 idSkl, core::Money wartosc);
void updateComponentDetail(fb::Transaction& tr, qint32 idSkl, const QString& szczegoly);
// Value and details of each edited row (an empty value stays NULL).
void applyComponentEdits(fb::Transaction& tr, const std::vector<ComponentEdit>& edits);
void removeComponent(fb::Transaction& tr, qint32 idSkl);
// Every component of one period copied to another, each with the next free ID_SKL.
void copyComponents(fb::Transaction& tr, int fromPeriod, int toPeriod);
// One entry per group counted in the dictionary, with the name and code of the group table's
// entry at that place, and the period's rows of that group.
std::vector<core::CapitalGroup> componentsByGroup(fb::Transaction& tr, int periodId,
                                                  const std::vector<core::DictEntry>& groups);

// The period's rows whose value was never given (WARTOSC NULL), by ID_SKL; the names of NAZWA_R
// are left empty.
std::vector<ComponentRow> componentsWithoutValue(fb::Transaction& tr, int periodId);

// ---- capital change and sources (DANE_KAP) ------------------------------------------------

struct CapitalChange {
    QString nazwa; // the reason
    core::Money kwota; // negative for a decrease
};

// The period's change row (ZRODLO 0); nothing when it has none.
std::optional<CapitalChange> capitalChange(fb::Transaction& tr, int periodId);
// A change row with an empty reason and 0.
void createCapitalChange(fb::Transaction& tr, int periodId);
// Stores the change; a period without a change row (imported before it existed) gets one.
void storeCapitalChange(fb::Transaction& tr, int periodId, const CapitalChange& change);

// The period's sources (ZRODLO 1) in list order.
std::vector<core::CapitalSource> capitalSources(fb::Transaction& tr, int periodId);
void addCapitalSource(fb::Transaction& tr, int periodId, const QString& nazwa, core::Money kwota);
void updateCapitalSource(fb::Transaction& tr, qint64 id, const QString& nazwa, core::Money kwota);
void removeCapitalSource(fb::Transaction& tr, qint64 id);
// Every source of one period copied to another in list order (new ids, today's date).
void copyCapitalSources(fb::Transaction& tr, int fromPeriod, int toPeriod);

} // namespace data
