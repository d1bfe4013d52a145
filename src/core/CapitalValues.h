// The loan capital of a period as the XML file and the printed summary list it: the capital
// sources and, per group of the component dictionary, the period's components.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/Money.h"

namespace core {

// One row of the component dictionary (SLOWNIKI).
struct DictEntry {
    qint32 kod = 0;
    QString nazwa;
    qint32 grupa = 0;
    qint32 rodzaj = 0;
};

// One capital source (DANE_KAP row with ZRODLO 1) as the sources grid lists it.
struct CapitalSource {
    qint64 id = 0;
    QString nazwa;
    Money kwota;
};

// A component of the period as the file and the summary write it.
struct CapitalComponent {
    qint64 rodzaj = 0;
    QString skladnik;
    Money wartosc;
    QString szczegoly;
};

struct CapitalGroup {
    DictEntry group; // no name and code 0 beyond the loaded group table
    std::vector<CapitalComponent> rows; // KAPITAL_FUND rows of the period, in the order read
};

// A grid edit of one component row: its values as edited, keyed by the ID_SKL it was read with.
struct ComponentEdit {
    qint32 idSkl = 0;
    std::optional<Money> wartosc;
    QString szczegoly;
};

// What the file and the summary take besides the sheet.
struct CapitalValues {
    std::vector<CapitalSource> sources; // in list order; none when the list is not open
    std::vector<CapitalGroup> groups;
};

} // namespace core
