#include "data/ContractRegister.h"

#include <QHash>

#include <algorithm>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "fb/Fb.h"

namespace data {

namespace {

// clang-format off
const char* const kAxisColumns[kAxisCount] = {"TYP", "PRZEZNACZENIE", "SEKTOR", "WIELKOSC", "STATUS", "PLEC",
                                              "RODZAJ_KLIENTA", "OBSZAR"};
const char* const kAxisHeadings[kAxisCount] = {"Typ", "Przeznaczenie", "Sektor", "Wielkość", "Status", "Płeć",
                                               "Rodzaj klienta", "Obszar"};
// clang-format on

// The categories of the type axis: "w tym inst ekon i społ" is part of "Inne".
constexpr int kInne = 3;
constexpr int kEko = 4;

// The columns of REJESTR_UMOW after ID_OK, in the order stored and read.
const QString kColumns = QStringLiteral(
    "IDUMOWY, KLIENT, KWOTA_WYPLATY, NOWA, TYP, PRZEZNACZENIE, SEKTOR, WIELKOSC, STATUS, PLEC, RODZAJ_KLIENTA, "
    "OBSZAR, PKD, SALDO, AKTYWNA, DNI_ZALEGLOSCI, WYPOWIEDZIANA, STRACONA, BLEDY");

const QString kErrorSeparator = QStringLiteral("; ");

// Index into core::categories() of a count field name; -1 for none.
int categoryOfCountField(const QString& field)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& cats = core::categories();
        for (int i = 0; i < int(cats.size()); ++i)
            h.insert(cats[i].countField, i);
        return h;
    }();
    return index.value(field, -1);
}

// The axis of a category index (its grouping).
int axisOfCategory(int category)
{
    const auto& gs = core::groupings();
    for (int g = 0; g < int(gs.size()); ++g)
        if (std::find(gs[g].members.begin(), gs[g].members.end(), category) != gs[g].members.end())
            return g;
    return -1;
}

// Whether a contract reaches a category.
bool reaches(const RegisterRow& r, int category)
{
    const int axis = axisOfCategory(category);
    if (axis < 0 || !r.payout)
        return false;
    const int c = r.category[axis];
    return c == category || (category == kInne && c == kEko);
}

// The six rows of tab 5 that list contracts.
enum class AlRow { Active, OnTime, Late31to90, LateOver90, Terminated, Lost };

bool inRow(const RegisterRow& r, AlRow row)
{
    if (!r.balance || *r.balance <= core::Money())
        return false;
    const int days = r.arrearsDays.value_or(0);
    switch (row) {
    case AlRow::Active: return r.active;
    case AlRow::OnTime: return r.active && days <= 30;
    case AlRow::Late31to90: return r.active && days >= 31 && days <= 90;
    case AlRow::LateOver90: return r.active && days >= 91;
    case AlRow::Terminated: return r.terminated;
    case AlRow::Lost: return r.lost;
    }
    return false;
}

// What a field sums over: member categories of tab 4 (one for a category field, all members
// for a block's sum field) or one row of tab 5.
struct FieldSource {
    RegisterField field;
    std::vector<int> categories;
    std::optional<AlRow> row;
};

const std::vector<FieldSource>& fieldSources()
{
    static const std::vector<FieldSource> list = [] {
        std::vector<FieldSource> out;
        const auto& cats = core::categories();
        for (const core::Grouping& g : core::groupings()) {
            for (int m : g.members) {
                out.push_back({{cats[m].countField, true, cats[m].valueField, cats[m].label}, {m}, std::nullopt});
                out.push_back({{cats[m].valueField, false, cats[m].valueField, cats[m].label}, {m}, std::nullopt});
            }
            const QString sumLabel = g.heading + QStringLiteral(" (razem)");
            out.push_back({{g.countSum, true, g.valueSum, sumLabel}, g.members, std::nullopt});
            out.push_back({{g.valueSum, false, g.valueSum, sumLabel}, g.members, std::nullopt});
        }
        const auto& rows = core::activeLostRows();
        for (int i = 0; i < 6; ++i) {
            const AlRow row = AlRow(i);
            out.push_back({{rows[i].countField, true, rows[i].valueField, rows[i].caption}, {}, row});
            out.push_back({{rows[i].valueField, false, rows[i].valueField, rows[i].caption}, {}, row});
        }
        return out;
    }();
    return list;
}

const FieldSource& sourceOf(const QString& field)
{
    for (const FieldSource& s : fieldSources())
        if (s.field.name == field)
            return s;
    throw UnknownField(field);
}

// The periods whose register was stored (see the creation script).
const QString kStoredTable = QStringLiteral("REJESTR_UMOW_OKRESY");

// Whether the table or index that a statement of the creation script makes ("CREATE TABLE X (",
// "CREATE INDEX X ON") is in the database.
bool hasObject(fb::Transaction& tr, const QString& statement)
{
    const QStringList words = statement.simplified().split(QLatin1Char(' '));
    if (words.size() < 3)
        return false;
    const bool index = words[1].compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0;
    fb::Query q(tr, index ? QStringLiteral("select count(*) from rdb$indices where rdb$index_name=:d0")
                          : QStringLiteral("select count(*) from rdb$relations where rdb$relation_name=:d0"));
    q.bindText(0, words[2].toUpper());
    q.execute();
    const bool has = q.next() && q.integer(0) > 0;
    q.close();
    return has;
}

std::optional<core::Money> optionalMoney(const fb::Query& q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    return q.money(i);
}

} // namespace

QString axisColumn(RegisterAxis axis)
{
    return QLatin1String(kAxisColumns[axis]);
}

QString axisHeading(RegisterAxis axis)
{
    return QString::fromUtf8(kAxisHeadings[axis]);
}

const std::vector<RegisterErrorText>& registerErrorTexts()
{
    static const std::vector<RegisterErrorText> list = {
        {Typ, QStringLiteral("Brak typu")},          {Przeznaczenie, QStringLiteral("Brak przeznaczenia")},
        {Sektor, QStringLiteral("Brak numeru PKD")}, {Status, QStringLiteral("Brak Daty dział")},
        {Plec, QStringLiteral("niewybrany")},        {Obszar, QStringLiteral("Brak obszaru")},
    };
    return list;
}

QString errorTextOf(RegisterAxis axis)
{
    for (const RegisterErrorText& e : registerErrorTexts())
        if (e.axis == axis)
            return e.text;
    return {};
}

QString RegisterRow::categoryLabel(RegisterAxis axis) const
{
    const int c = category[axis];
    if (c < 0)
        return {};
    return core::categories()[c].printLabel;
}

QString RegisterRow::activeLostText() const
{
    QStringList parts;
    if (inRow(*this, AlRow::OnTime))
        parts << QStringLiteral("aktywna, opóźnienie do 30 dni");
    else if (inRow(*this, AlRow::Late31to90))
        parts << QStringLiteral("aktywna, opóźnienie 31-90 dni");
    else if (inRow(*this, AlRow::LateOver90))
        parts << QStringLiteral("aktywna, opóźnienie powyżej 90 dni");
    if (inRow(*this, AlRow::Terminated))
        parts << QStringLiteral("wypowiedziana");
    if (inRow(*this, AlRow::Lost))
        parts << QStringLiteral("stracona");
    return parts.join(QStringLiteral(", "));
}

void deleteRegister(fb::Transaction& tr, int periodId)
{
    for (const QString& table : {QStringLiteral("REJESTR_UMOW"), kStoredTable}) {
        fb::Query q(tr, QStringLiteral("delete from %1 where ID_OK=:d0").arg(table));
        q.bindInt(0, periodId);
        q.execute();
    }
}

void storeRegister(fb::Transaction& tr, int periodId, const std::vector<RegisterRow>& rows)
{
    deleteRegister(tr, periodId);
    const auto& cats = core::categories();
    fb::Query ins(tr, QStringLiteral("insert into REJESTR_UMOW (ID_OK, %1) values (:d0, :d1, :d2, :d3, :d4, :d5, "
                                     ":d6, :d7, :d8, :d9, :d10, :d11, :d12, :d13, :d14, :d15, :d16, :d17, :d18, :d19)")
                          .arg(kColumns));
    for (const RegisterRow& r : rows) {
        ins.clearParams();
        ins.bindInt(0, periodId);
        ins.bindInt(1, r.id);
        ins.bindText(2, r.client.left(250)); // the column's length; a longer name is cut, not refused
        if (r.payout)
            ins.bindMoney(3, *r.payout);
        ins.bindInt(4, r.counts ? 1 : 0);
        for (int a = 0; a < kAxisCount; ++a)
            if (r.category[a] >= 0)
                ins.bindText(5 + a, cats[r.category[a]].countField);
        if (!r.pkd.isEmpty())
            ins.bindText(13, r.pkd.left(20));
        if (r.balance)
            ins.bindMoney(14, *r.balance);
        ins.bindInt(15, r.active ? 1 : 0);
        if (r.arrearsDays)
            ins.bindInt(16, *r.arrearsDays);
        ins.bindInt(17, r.terminated ? 1 : 0);
        ins.bindInt(18, r.lost ? 1 : 0);
        if (!r.errors.isEmpty())
            ins.bindText(19, r.errors.join(kErrorSeparator).left(200));
        ins.execute();
    }
    // Stored, even when empty: a period without loans has a register with no contract in it.
    fb::Query mark(tr, QStringLiteral("insert into %1 (ID_OK) values (:d0)").arg(kStoredTable));
    mark.bindInt(0, periodId);
    mark.execute();
}

std::vector<RegisterRow> readRegister(fb::Transaction& tr, int periodId)
{
    std::vector<RegisterRow> out;
    fb::Query q(tr, QStringLiteral("select %1 from REJESTR_UMOW where ID_OK=:d0 order by IDUMOWY").arg(kColumns));
    q.bindInt(0, periodId);
    q.execute();
    while (q.next()) {
        RegisterRow r;
        r.id = q.integer(0);
        r.client = q.text(1);
        r.payout = optionalMoney(q, 2);
        r.counts = q.integer(3) != 0;
        for (int a = 0; a < kAxisCount; ++a)
            r.category[a] = q.isNull(4 + a) ? -1 : categoryOfCountField(q.text(4 + a));
        r.pkd = q.text(12);
        r.balance = optionalMoney(q, 13);
        r.active = q.integer(14) != 0;
        if (!q.isNull(15))
            r.arrearsDays = int(q.integer(15));
        r.terminated = q.integer(16) != 0;
        r.lost = q.integer(17) != 0;
        if (!q.isNull(18))
            r.errors = q.text(18).split(kErrorSeparator, Qt::SkipEmptyParts);
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::vector<RegisterRow>> storedRegister(fb::Transaction& tr, int periodId)
{
    if (!hasRegisterTable(tr))
        return std::nullopt;
    std::vector<RegisterRow> rows = readRegister(tr, periodId);
    if (!rows.empty())
        return rows;
    if (!hasRegisterList(tr))
        return std::nullopt;
    fb::Query q(tr, QStringLiteral("select count(*) from %1 where ID_OK=:d0").arg(kStoredTable));
    q.bindInt(0, periodId);
    q.execute();
    const bool stored = q.next() && q.integer(0) > 0;
    q.close();
    if (!stored)
        return std::nullopt;
    return rows;
}

bool hasRegisterTable(fb::Transaction& tr)
{
    return hasObject(tr, QStringLiteral("CREATE TABLE REJESTR_UMOW "));
}

bool hasRegisterList(fb::Transaction& tr)
{
    return hasObject(tr, QStringLiteral("CREATE TABLE ") + kStoredTable);
}

void ensureRegisterTable(DataModule& db)
{
    // Each object of the register on its own: a database may have the table from an earlier
    // version and not yet the list of stored registers.
    for (const QString& st : splitSqlScript(reportingSchemaScript())) {
        if (!st.contains(QLatin1String("REJESTR_UMOW")) || hasObject(db.reporting(), st))
            continue;
        try {
            db.ksu.executeImmediate(st);
        } catch (const fb::Error&) {
            // Another program made it at the same moment: what counts is that it is there.
            if (!hasObject(db.reporting(), st))
                throw;
        }
    }
}

UnknownField::UnknownField(const QString& n)
    : std::invalid_argument(QStringLiteral("Nieznane pole \u201E%1\u201D: rejestr umów odpowiada tylko polom liczb i "
                                           "kwot zakładek \u201EDane zbiorcze\u201D i \u201EAktywne i stracone "
                                           "pożyczki\u201D.")
                                .arg(n)
                                .toStdString()),
      name(n)
{
}

std::optional<RegisterField> registerField(const QString& name)
{
    for (const FieldSource& s : fieldSources())
        if (s.field.name == name)
            return s.field;
    return std::nullopt;
}

const std::vector<RegisterField>& registerFields()
{
    static const std::vector<RegisterField> list = [] {
        std::vector<RegisterField> out;
        for (const FieldSource& s : fieldSources())
            out.push_back(s.field);
        return out;
    }();
    return list;
}

std::vector<BehindRow> contractsBehind(const std::vector<RegisterRow>& rows, const QString& field)
{
    const FieldSource& src = sourceOf(field);
    std::vector<BehindRow> out;
    for (const RegisterRow& r : rows) {
        if (src.row) {
            if (inRow(r, *src.row))
                out.push_back({&r, *r.balance});
            continue;
        }
        if (src.field.isCount && !r.counts)
            continue;
        for (int c : src.categories)
            if (reaches(r, c))
                out.push_back({&r, *r.payout});
    }
    return out;
}

core::Money registerFigure(const std::vector<RegisterRow>& rows, const QString& field)
{
    const std::vector<BehindRow> behind = contractsBehind(rows, field);
    if (sourceOf(field).field.isCount)
        return core::Money::fromInt(qint64(behind.size()));
    core::Money sum;
    for (const BehindRow& b : behind)
        sum += b.amount;
    return sum;
}

LossRatio registerLossRatio(const std::vector<RegisterRow>& rows)
{
    qint64 active = 0, lost = 0;
    double activeValue = 0;
    core::Money lostTotal;
    for (const RegisterRow& r : rows) {
        if (inRow(r, AlRow::Active)) {
            ++active;
            activeValue += r.balance->toDouble(); // as the import adds them
        }
        if (inRow(r, AlRow::Lost))
            ++lost;
        if (r.lost && r.balance)
            lostTotal += *r.balance;
    }
    LossRatio out;
    if (active != 0)
        out.byCount = core::roundHalfEven(double(lost) / double(active) * 100.0, 2);
    if (activeValue != 0)
        out.byValue = core::roundHalfEven(lostTotal.toDouble() / activeValue * 100.0, 2);
    return out;
}

std::vector<RegisterError> registerErrors(const std::vector<RegisterRow>& rows)
{
    // The passes of the import: type, purpose, sector, then status/gender/area together.
    auto pass = [](RegisterAxis a) { return a == Typ ? 0 : a == Przeznaczenie ? 1 : a == Sektor ? 2 : 3; };
    QHash<QString, RegisterAxis> axisOfText;
    for (const RegisterErrorText& e : registerErrorTexts())
        axisOfText.insert(e.text, e.axis);
    struct Keyed {
        int pass;
        qsizetype index; // the contract's place in the register (ascending contract)
        int order; // the reason's place among the contract's own
        RegisterError error;
    };
    std::vector<Keyed> keyed;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        const RegisterRow& r = rows[size_t(i)];
        for (int k = 0; k < r.errors.size(); ++k) {
            const RegisterAxis axis = axisOfText.value(r.errors[k], Typ);
            keyed.push_back({pass(axis), i, k, {&r, axis, r.errors[k]}});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.pass != b.pass)
            return a.pass < b.pass;
        if (a.index != b.index)
            return a.index < b.index;
        return a.order < b.order;
    });
    std::vector<RegisterError> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed)
        out.push_back(std::move(k.error));
    return out;
}

} // namespace data
