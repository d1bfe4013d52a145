#include "export/ContractTables.h"

#include <utility>

#include "core/Formats.h"

namespace spreadsheet {

namespace {

struct Column {
    const char* key;
    const char* heading;
};

// clang-format off
const Column kContractColumns[] = {
    {"idumowy", "Id umowy"}, {"klient", "Klient"}, {"kwota", "Kwota"}, {"nowa", "Nowa pożyczka"},
    {"typ", "Typ"}, {"przeznaczenie", "Przeznaczenie"}, {"sektor", "Sektor"}, {"pkd", "PKD"},
    {"wielkosc", "Wielkość"}, {"status", "Status"}, {"plec", "Płeć"}, {"rodzaj_klienta", "Rodzaj klienta"},
    {"obszar", "Obszar"}, {"saldo", "Saldo na koniec okresu"}, {"aktywne_stracone", "Aktywne i stracone"},
    {"dni_zaleglosci", "Dni zaległości"}, {"bledy", "Błędy"},
};
const Column kErrorColumns[] = {
    {"lp", "Lp"}, {"idumowy", "Id umowy"}, {"klient", "Nazwa"}, {"kwota", "Kwota pożyczki"}, {"os", "Oś"},
    {"blad", "Błąd"},
};
// clang-format on

template <size_t N>
KeyedTable emptyTable(const Column (&cols)[N], const QString& title)
{
    KeyedTable t;
    t.table.title = title;
    for (const Column& c : cols) {
        t.keys << QString::fromLatin1(c.key);
        t.table.header << QString::fromUtf8(c.heading);
    }
    return t;
}

Cell optionalAmount(const std::optional<core::Money>& m)
{
    return m ? Cell::of(*m) : Cell::empty();
}

// A text, or an empty cell (null in JSON) for none.
Cell textCell(const QString& t)
{
    return t.isEmpty() ? Cell::empty() : Cell::of(t);
}

Row contractRow(const data::RegisterRow& r, Cell amount)
{
    Row row{Cell::of(r.id), Cell::of(r.client), std::move(amount),
            r.payout ? Cell::of(r.counts ? QStringLiteral("tak") : QStringLiteral("nie")) : Cell::empty()};
    for (data::RegisterAxis a : {data::Typ, data::Przeznaczenie, data::Sektor}) {
        row.push_back(textCell(r.categoryLabel(a)));
        if (a == data::Sektor)
            row.push_back(textCell(r.pkd));
    }
    for (data::RegisterAxis a : {data::Wielkosc, data::Status, data::Plec, data::RodzajKlienta, data::Obszar})
        row.push_back(textCell(r.categoryLabel(a)));
    row.push_back(optionalAmount(r.balance));
    row.push_back(textCell(r.activeLostText()));
    row.push_back(r.arrearsDays ? Cell::of(qint64(*r.arrearsDays)) : Cell::empty());
    row.push_back(textCell(r.errors.join(QStringLiteral("; "))));
    return row;
}

} // namespace

KeyedTable registerTable(const std::vector<data::RegisterRow>& rows)
{
    KeyedTable t = emptyTable(kContractColumns, QStringLiteral("Rejestr umów"));
    t.table.header[2] = QStringLiteral("Wypłata w okresie");
    for (const data::RegisterRow& r : rows)
        t.table.rows.push_back(contractRow(r, optionalAmount(r.payout)));
    return t;
}

KeyedTable behindTable(const std::vector<data::BehindRow>& rows, const data::RegisterField& field)
{
    KeyedTable t = emptyTable(kContractColumns, field.name);
    t.table.header[2] = QStringLiteral("Kwota (%1)").arg(field.valueTwin);
    for (const data::BehindRow& b : rows)
        t.table.rows.push_back(contractRow(*b.contract, Cell::of(b.amount)));
    return t;
}

KeyedTable errorTable(const std::vector<data::RegisterError>& errors)
{
    KeyedTable t = emptyTable(kErrorColumns, QStringLiteral("Raport błędów"));
    qint64 n = 0;
    for (const data::RegisterError& e : errors)
        t.table.rows.push_back({Cell::of(++n), Cell::of(e.contract->id), Cell::of(e.contract->client),
                                optionalAmount(e.contract->payout), Cell::of(data::axisHeading(e.axis)),
                                Cell::of(e.text)});
    return t;
}

QByteArray jsonBytes(const KeyedTable& t)
{
    QStringList objects;
    for (const Row& r : t.table.rows) {
        QStringList members;
        for (size_t c = 0; c < r.size() && c < size_t(t.keys.size()); ++c) {
            const Cell& cell = r[c];
            QString v;
            switch (cell.kind) {
            case Cell::Kind::Empty: v = QStringLiteral("null"); break;
            case Cell::Kind::Text: v = core::jsonString(cell.text); break;
            case Cell::Kind::Integer: v = QString::number(cell.integer); break;
            case Cell::Kind::Amount: v = core::exactNumber(cell.amount); break;
            }
            members << core::jsonString(t.keys[qsizetype(c)]) + QStringLiteral(": ") + v;
        }
        objects << QStringLiteral("  {") + members.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (objects.isEmpty())
        return QByteArrayLiteral("[]\n");
    return (QStringLiteral("[\n") + objects.join(QStringLiteral(",\n")) + QStringLiteral("\n]\n")).toUtf8();
}

} // namespace spreadsheet
