// The one catalogue of a period's fields: every window field with its kind, the 32 loan
// categories, the 8 groupings with their sum fields, the 7 rows of active and lost loans and
// the 13 management rules. The window builder, load and save, the POZYCZKI insert, the XML
// writer and the printed summary iterate these tables; no category is spelt out elsewhere.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace core {

enum class FieldKind {
    Text, // single-line text field (maxLength) or an editable list (items)
    Count, // whole number, may be empty
    Value, // amount held at 4 decimals, shown with 2; may be empty
    Ratio, // number held and shown at 2 decimals
    Date, // date picker
};

enum class Tab { DaneFunduszu, KapitalPozyczkowy, Zasady, DaneZbiorcze, AktywneStracone };

struct FieldInfo {
    QString name; // widget objectName, e.g. "Jvl_mik"
    QString label; // what the window calls it, for messages that name the field
    FieldKind kind;
    Tab tab;
    int maxLength = 0; // text fields and lists
    QStringList items; // lists: their items (first the empty item); empty for plain text fields
    bool currency = false; // value shown in the money format
    QString suffix; // " %" where asked
    bool readOnly = false;
};

// Every field of the sheet, in window order.
const std::vector<FieldInfo>& fields();
const FieldInfo* findField(const QString& name); // nullptr when unknown
QString fieldLabel(const QString& name); // its label; the name when it has none

struct Category {
    QString label; // window column label
    QString countField; // e.g. Jvl_mik
    QString valueField; // e.g. Jvw_mik
    QString countColumn; // POZYCZKI count column, e.g. MIKRO_LS
    QString valueColumn; // POZYCZKI value column, e.g. MIKRO_WS
    QString xmlTyp; // XML typ, e.g. "typ mikro"
    QString printLabel; // column heading of the printed summary, e.g. "Mikro"
};

// The 32 categories in POZYCZKI column order (also the window's order within each block).
const std::vector<Category>& categories();
// Indexes into categories() in the order of the XML file's dane_zbiorcze.
const std::vector<int>& xmlCategoryOrder();

struct Grouping {
    QString heading; // window block heading, e.g. "Według typu przedsiębiorstwa"
    std::vector<int> members; // indexes into categories(), summation order
    QString countSum; // e.g. Jvl_r
    QString valueSum; // e.g. Jvw_r
    bool sumReadOnly = false; // sl_dzial / sw_dzial
    QString countHandler; // name of the shared exit handler, e.g. Jvl_mikExit
    QString valueHandler; // e.g. Jvw_mikExit
    QString printTitle; // printed summary block title, e.g. "TYP PRZED."
};

// The 8 groupings in window order (= printed summary order).
const std::vector<Grouping>& groupings();

struct ActiveLostRow {
    QString number; // "1.", "1 a.", ...
    QString caption; // window row caption
    QString countField; // Jvl_poz_akt ...
    QString valueField; // Jvw_poz_akt ...
    QString countColumn; // AKT_STR PA_L ...
    QString valueColumn; // AKT_STR PA_W ...
    QString xmlTyp; // table B text; empty for the ratio row
    QString printLabel; // printed summary row label
};

// The 7 rows of tab "Aktywne i stracone pożyczki" in window order (the last is the loss ratio).
const std::vector<ActiveLostRow>& activeLostRows();

enum class RuleKind { YesNo, Requirement, Percent, Amount, Months, Text };

struct Rule {
    QString field; // cb_fundusz, jv_min_opr, ...
    QString label; // window label
    QString column; // ZASADY column
    RuleKind kind;
    QString xmlTyp; // typ of zasady_gospodarowania_tak_nie; empty for the non-flag rules
    QString printLabel; // printed summary row label
};

// The 13 rules in window order.
const std::vector<Rule>& rules();
// The 9 flag rules in the XML file's order (table C).
const std::vector<const Rule*>& xmlFlagRules();
// The 13 rules in the order of the printed summary's rule rows.
const std::vector<const Rule*>& printRules();

// The grouping whose count or value row has `field` as a member (not as its sum); nullptr when none.
// *isCount tells which row.
const Grouping* groupingOfMember(const QString& field, bool* isCount = nullptr);

} // namespace core
