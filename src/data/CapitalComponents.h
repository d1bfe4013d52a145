// The period's capital components grouped by the dictionary's capital groups, as the XML report
// file and the printed summary both list them.
#pragma once

#include <QString>
#include <vector>

#include "core/Money.h"
#include "data/Session.h"

namespace data {

struct ComponentRow {
    qint64 rodzaj = 0;
    QString skladnik;
    core::Money wartosc;
    QString szczegoly;
};

struct GroupComponents {
    DictEntry group;                    // no name and code 0 beyond the loaded group table
    std::vector<ComponentRow> rows;     // KAPITAL_FUND rows of the current period, in the order read
};

// One capital source (DANE_KAP row with ZRODLO 1) as the sources grid lists it.
struct CapitalSource {
    qint64 id = 0;
    QString nazwa;
    core::Money kwota;
};

// The current period's capital sources in list order.
std::vector<CapitalSource> readCapitalSources(Session& session);

// One entry per capital group counted in SLOWNIKI (grupa 0), taking name and code from the
// loaded group table in its order.
std::vector<GroupComponents> componentsByGroup(Session& session);

} // namespace data
