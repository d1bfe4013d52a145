#include "data/PeriodRows.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/Catalogue.h"
#include "core/Codepage.h"
#include "core/PeriodSheet.h"
#include "data/CapitalRows.h"
#include "fb/Fb.h"

namespace data {

namespace {

// A NULL date reads as day 0 of the date-time serials, as the picker shows an unset date.
const QDate kDayZero(1899, 12, 30);

enum class Missing { Empty, Zero };

// One column of the current row into the field that shows it; NULL (or no row) empties the
// field, or sets a number to 0 when asked.
void putColumn(core::PeriodSheet& sheet, const QString& field, const fb::Query* q, const QString& column,
               Missing missing = Missing::Empty)
{
    const core::FieldInfo* f = core::findField(field);
    const int i = q ? q->columnIndex(column) : -1;
    const bool has = i >= 0 && !q->isNull(i);
    const bool zero = missing == Missing::Zero;
    switch (f->kind) {
    case core::FieldKind::Text: sheet.setText(field, has ? q->text(i) : QString()); break;
    case core::FieldKind::Count:
        sheet.setCount(field, has ? q->optionalInteger(i) : zero ? std::optional<qint64>(0) : std::nullopt);
        break;
    case core::FieldKind::Value:
    case core::FieldKind::Ratio:
        sheet.setValue(field, has    ? q->optionalMoney(i)
                              : zero ? std::optional<core::Money>(core::Money())
                                     : std::nullopt);
        break;
    case core::FieldKind::Date: sheet.setDate(field, has ? q->date(i) : kDayZero); break;
    }
}

// Binds a field the way the columns take it: counts as whole numbers, values and ratios as exact
// amounts (empty is 0), texts as shown, the date or NULL.
void bindField(fb::Query& q, int n, const core::PeriodSheet& sheet, const QString& field)
{
    switch (core::findField(field)->kind) {
    case core::FieldKind::Text: q.bindText(n, sheet.text(field)); break;
    case core::FieldKind::Count: q.bindInt(n, sheet.countOrZero(field)); break;
    case core::FieldKind::Value:
    case core::FieldKind::Ratio: q.bindMoney(n, sheet.valueOrZero(field)); break;
    case core::FieldKind::Date: {
        const QDate d = sheet.date(field);
        if (d.isValid())
            q.bindDate(n, d);
        else
            q.bindNull(n);
        break;
    }
    }
}

// The operator data columns and their fields, in the order of the update statement.
struct OperatorColumn {
    const char* column;
    const char* field;
};
// clang-format off
const OperatorColumn kOperatorColumns[] = {
    {"NAZWA", "e_nazwa_inst"}, {"NIP", "e_nip_inst"}, {"KRS", "e_krs_inst"}, {"ADRES", "e_adres_inst"},
    {"KOD_POCZTA", "e_kod_inst"}, {"MIASTO", "e_miasto_inst"}, {"TELEFON", "e_tel_inst"}, {"FAX", "e_fax_inst"},
    {"EMAIL", "e_mail_inst"}, {"ROK_ZAL", "dt_rok_inst"}, {"FORMA", "cb_forma_inst"},
};
// clang-format on

void putOperatorColumns(core::PeriodSheet& sheet, const fb::Query* row)
{
    for (const OperatorColumn& c : kOperatorColumns)
        putColumn(sheet, QLatin1String(c.field), row, QLatin1String(c.column));
}

// An UPDATE or INSERT whose columns are bound :d0, :d1, ... in the order given, the period id last.
QString assignments(const QStringList& columns)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1=:d%2").arg(columns[i]).arg(i);
    return parts.join(QLatin1Char(','));
}

QString placeholders(int count)
{
    QStringList params;
    for (int i = 0; i < count; ++i)
        params << QStringLiteral(":d%1").arg(i);
    return params.join(QLatin1Char(','));
}

// The row of a period from `table` into the fields (field, column) pairs name.
template <class Columns>
void loadRow(fb::Transaction& tr, const QString& table, int periodId, core::PeriodSheet& sheet, const Columns& columns,
             Missing missing = Missing::Empty)
{
    fb::Query q(tr, QStringLiteral("select * from %1 where ID_OK=:d0;").arg(table));
    q.bindInt(0, periodId);
    q.execute();
    const bool row = q.next();
    for (const auto& [field, column] : columns)
        putColumn(sheet, field, row ? &q : nullptr, column, missing);
}

std::vector<std::pair<QString, QString>> ruleColumns()
{
    std::vector<std::pair<QString, QString>> out;
    for (const core::Rule& r : core::rules())
        out.emplace_back(r.field, r.column);
    return out;
}

std::vector<std::pair<QString, QString>> activeLostColumns()
{
    std::vector<std::pair<QString, QString>> out;
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        out.emplace_back(r.countField, r.countColumn);
        out.emplace_back(r.valueField, r.valueColumn);
    }
    return out;
}

} // namespace

void loadOperatorData(fb::Transaction& tr, core::PeriodSheet& sheet)
{
    // Operator data are one for all periods: the latest row, whatever its period.
    fb::Query q(tr, QStringLiteral("select * from Dane_Inst order by id_ok desc ;"));
    q.execute();
    const bool row = q.next();
    putOperatorColumns(sheet, row ? &q : nullptr);
}

bool loadNamedOperatorData(fb::Transaction& tr, core::PeriodSheet& sheet)
{
    fb::Query q(tr, QStringLiteral("select * from Dane_Inst where nazwa<>'' order by id_ok desc"));
    q.execute();
    const bool row = q.next();
    putOperatorColumns(sheet, row ? &q : nullptr);
    // Here an unset founding date stays unset.
    sheet.setDate("dt_rok_inst", row ? q.date(QStringLiteral("ROK_ZAL")) : QDate());
    return row;
}

qint64 operatorRowCount(fb::Transaction& tr)
{
    fb::Query c(tr, QStringLiteral("Select Count(id_ok) as \"counter\" from dane_inst"));
    c.execute();
    return c.next() ? c.integer(QStringLiteral("counter")) : 0;
}

void insertOperatorData(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    QStringList columns{QStringLiteral("ID_OK")};
    for (const OperatorColumn& c : kOperatorColumns)
        columns << QLatin1String(c.column);
    fb::Query q(tr, QStringLiteral("insert into DANE_INST (%1) values (%2)")
                        .arg(columns.join(QLatin1Char(',')), placeholders(int(columns.size()))));
    q.bindInt(0, periodId);
    int n = 1;
    for (const OperatorColumn& c : kOperatorColumns)
        bindField(q, n++, sheet, QLatin1String(c.field));
    q.execute();
}

void updateOperatorData(fb::Transaction& tr, const core::PeriodSheet& sheet)
{
    QStringList columns;
    for (const OperatorColumn& c : kOperatorColumns)
        columns << QLatin1String(c.column);
    columns << QStringLiteral("DATAW");
    fb::Query q(tr, QStringLiteral("update DANE_INST set %1").arg(assignments(columns)));
    int n = 0;
    for (const OperatorColumn& c : kOperatorColumns)
        bindField(q, n++, sheet, QLatin1String(c.field));
    q.bindTimestamp(n, QDateTime::currentDateTime());
    q.execute();
}

void loadRules(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet)
{
    loadRow(tr, QStringLiteral("ZASADY"), periodId, sheet, ruleColumns());
}

void carryRules(fb::Transaction& tr, int fromPeriod, core::PeriodSheet& sheet)
{
    loadRow(tr, QStringLiteral("ZASADY"), fromPeriod, sheet, ruleColumns(), Missing::Zero);
}

void insertRules(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    qint64 last = 0;
    {
        fb::Query q(tr, QStringLiteral("select max(id_zas) from zasady"));
        q.execute();
        if (q.next() && !q.isNull(0))
            last = q.integer(0);
    }
    QStringList columns{QStringLiteral("ID_ZAS"), QStringLiteral("ID_OK")};
    for (const core::Rule& r : core::rules())
        columns << r.column;
    fb::Query q(tr, QStringLiteral("insert into ZASADY (%1) values (%2)")
                        .arg(columns.join(QLatin1Char(',')), placeholders(int(columns.size()))));
    q.bindInt(0, last + 1);
    q.bindInt(1, periodId);
    int n = 2;
    for (const core::Rule& r : core::rules())
        bindField(q, n++, sheet, r.field);
    q.execute();
}

void updateRules(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    QStringList columns;
    for (const core::Rule& r : core::rules())
        columns << r.column;
    fb::Query q(tr,
                QStringLiteral("update ZASADY set %1 where ID_OK=:d%2").arg(assignments(columns)).arg(columns.size()));
    int n = 0;
    for (const core::Rule& r : core::rules())
        bindField(q, n++, sheet, r.field);
    q.bindInt(n, periodId);
    q.execute();
}

void loadActiveLost(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet)
{
    loadRow(tr, QStringLiteral("AKT_STR"), periodId, sheet, activeLostColumns());
}

void insertActiveLost(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    QStringList columns{QStringLiteral("ID_OK")};
    for (const auto& [field, column] : activeLostColumns())
        columns << column;
    fb::Query q(tr, QStringLiteral("insert into AKT_STR (%1) values (%2)")
                        .arg(columns.join(QLatin1Char(',')), placeholders(int(columns.size()))));
    q.bindInt(0, periodId);
    int n = 1;
    for (const auto& [field, column] : activeLostColumns())
        bindField(q, n++, sheet, field);
    q.execute();
}

void updateActiveLost(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    QStringList columns;
    for (const auto& [field, column] : activeLostColumns())
        columns << column;
    fb::Query q(tr,
                QStringLiteral("update AKT_STR set %1 where ID_OK=:d%2").arg(assignments(columns)).arg(columns.size()));
    int n = 0;
    for (const auto& [field, column] : activeLostColumns())
        bindField(q, n++, sheet, field);
    q.bindInt(n, periodId);
    q.execute();
}

void loadStatistics(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet)
{
    fb::Query q(tr, QStringLiteral("select * from POZYCZKI where ID_OK=:d0;"));
    q.bindInt(0, periodId);
    q.execute();
    const bool row = q.next();
    for (const core::Category& c : core::categories()) {
        putColumn(sheet, c.countField, row ? &q : nullptr, c.countColumn);
        // Value columns are read as amounts: a stored NULL is 0.00, only a missing row is empty.
        putColumn(sheet, c.valueField, row ? &q : nullptr, c.valueColumn, row ? Missing::Zero : Missing::Empty);
    }
    q.close();
    core::recomputeAllSums(sheet);
}

QString statisticsInsertSql()
{
    QStringList columns{QStringLiteral("ID_OK")};
    for (const auto& c : core::categories())
        columns << c.countColumn << c.valueColumn;
    columns << QStringLiteral("WPROWADZIL");
    return QStringLiteral("insert into POZYCZKI (%1) values (%2)")
        .arg(columns.join(QLatin1Char(',')), placeholders(int(columns.size())));
}

void insertStatistics(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    fb::Query q(tr, statisticsInsertSql());
    int n = 0;
    q.bindInt(n++, periodId);
    for (const auto& c : core::categories()) {
        q.bindInt(n++, sheet.countOrZero(c.countField));
        q.bindMoney(n++, sheet.valueOrZero(c.valueField));
    }
    q.bindInt(n, 1);
    q.execute();
}

void replaceStatistics(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    fb::Query del(tr, QStringLiteral("delete from POZYCZKI where ID_OK=:d0"));
    del.bindInt(0, periodId);
    del.execute();
    insertStatistics(tr, periodId, sheet);
}

void loadCapitalChange(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet)
{
    const std::optional<CapitalChange> change = capitalChange(tr, periodId);
    sheet.setText("Przyr_spad", change ? change->nazwa : QString());
    sheet.setValue("Prz_kw", change ? change->kwota : core::Money());
}

void storeCapitalChange(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet)
{
    data::storeCapitalChange(tr, periodId, CapitalChange{sheet.text("Przyr_spad"), sheet.valueOrZero("Prz_kw")});
}

namespace {

struct Capacity {
    int characters = 0;
    bool eightBit = false; // CHARACTER SET NONE: one Windows-1250 byte a letter
};

// The lengths of the text columns of `tables` by TABLE.COLUMN, read in one statement.
QHash<QString, Capacity> capacities(fb::Transaction& tr, const QString& tables)
{
    QHash<QString, Capacity> capacity;
    fb::Query q(tr, QStringLiteral("select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name), "
                                   "f.rdb$character_length, f.rdb$character_set_id from rdb$relation_fields rf "
                                   "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                   "where rf.rdb$relation_name in (%1) "
                                   "and f.rdb$character_length is not null")
                        .arg(tables));
    q.execute();
    while (q.next())
        capacity.insert(q.text(0), {int(q.integer(1)), !q.isNull(2) && q.integer(2) == 0});
    return capacity;
}

void checkFits(const Capacity& capacity, const QString& label, const QString& text)
{
    qsizetype length = text.toUcs4().size();
    if (capacity.eightBit) {
        const std::optional<QByteArray> bytes = core::encodeWindows1250(text);
        if (!bytes)
            throw TextTooLong(QStringLiteral("Pole \u201E%1\u201D zawiera znaki, których ta baza danych nie "
                                             "może zapisać (kodowanie windows-1250).")
                                  .arg(label)
                                  .toStdString());
        length = bytes->size();
    }
    if (length > capacity.characters)
        throw TextTooLong(QStringLiteral("Tekst w polu \u201E%1\u201D jest za długi: ma %2 znaków, a baza danych "
                                         "mieści %3. Skróć go i zapisz ponownie.")
                              .arg(label)
                              .arg(length)
                              .arg(capacity.characters)
                              .toStdString());
}

} // namespace

void checkTextsFit(fb::Transaction& tr, const core::PeriodSheet& sheet)
{
    const QHash<QString, Capacity> capacity = capacities(tr, QStringLiteral("'DANE_INST', 'ZASADY', 'DANE_KAP'"));

    struct TextColumn {
        QString field;
        QString column; // TABLE.COLUMN
    };
    std::vector<TextColumn> stored;
    for (const OperatorColumn& c : kOperatorColumns)
        if (core::findField(QLatin1String(c.field))->kind == core::FieldKind::Text)
            stored.push_back({QLatin1String(c.field), QStringLiteral("DANE_INST.") + QLatin1String(c.column)});
    for (const core::Rule& r : core::rules())
        if (core::findField(r.field)->kind == core::FieldKind::Text)
            stored.push_back({r.field, QStringLiteral("ZASADY.") + r.column});
    stored.push_back({QStringLiteral("Przyr_spad"), QStringLiteral("DANE_KAP.NAZWA")});

    for (const TextColumn& t : stored) {
        const auto it = capacity.constFind(t.column);
        if (it != capacity.cend())
            checkFits(*it, core::fieldLabel(t.field), sheet.text(t.field));
    }
}

void checkComponentDetailFits(fb::Transaction& tr, const QString& label, const QString& text)
{
    const QHash<QString, Capacity> capacity = capacities(tr, QStringLiteral("'KAPITAL_FUND'"));
    const auto it = capacity.constFind(QStringLiteral("KAPITAL_FUND.SZCZEGOLY"));
    if (it != capacity.cend())
        checkFits(*it, label, text);
}

} // namespace data
