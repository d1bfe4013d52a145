#include "core/PeriodSheet.h"

#include <QLocale>

#include <stdexcept>

#include "core/Formats.h"
#include "core/TypedNumber.h"

namespace core {

namespace {

const char* kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::Text: return "text";
    case FieldKind::Count: return "count";
    case FieldKind::Value: return "value";
    case FieldKind::Ratio: return "ratio";
    case FieldKind::Date: return "date";
    }
    return "?";
}

// Two decimals for display: half away from zero, as an edit field formats its number.
QString twoDecimals(Money m)
{
    const qint64 raw = m.raw();
    const qint64 magnitude = raw < 0 ? -raw : raw;
    qint64 hundredths = magnitude / 100;
    if (magnitude % 100 >= 50)
        ++hundredths;
    QString s = QString::number(hundredths / 100) + localeDecimalSeparator()
                + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
    if (raw < 0 && hundredths != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

// A typed number as a field of this kind takes it; empty when it is none.
std::optional<Money> typedNumber(const QString& text, NumberKind kind)
{
    const TypedNumber typed = readTypedNumber(text, kind);
    return typed.reading == NumberReading::Number ? typed.value : std::nullopt;
}

} // namespace

PeriodSheet::PeriodSheet()
{
    clear();
}

const FieldInfo& PeriodSheet::info(FieldName field, FieldKind expected1, FieldKind expected2) const
{
    const FieldInfo* f = findField(field.text());
    if (!f)
        throw std::logic_error("PeriodSheet: unknown field '" + field.text().toStdString() + "'");
    if (f->kind != expected1 && f->kind != expected2)
        throw std::logic_error("PeriodSheet: field '" + field.text().toStdString() + "' is a " + kindName(f->kind)
                               + " field, used as " + kindName(expected1));
    return *f;
}

QString PeriodSheet::text(FieldName field) const
{
    info(field, FieldKind::Text, FieldKind::Text);
    return texts_.value(field.text());
}

void PeriodSheet::setText(FieldName field, const QString& value)
{
    info(field, FieldKind::Text, FieldKind::Text);
    texts_[field.text()] = value;
}

std::optional<qint64> PeriodSheet::count(FieldName field) const
{
    info(field, FieldKind::Count, FieldKind::Count);
    return counts_.value(field.text());
}

void PeriodSheet::setCount(FieldName field, std::optional<qint64> value)
{
    info(field, FieldKind::Count, FieldKind::Count);
    counts_[field.text()] = value;
}

std::optional<Money> PeriodSheet::value(FieldName field) const
{
    info(field, FieldKind::Value, FieldKind::Ratio);
    return values_.value(field.text());
}

void PeriodSheet::setValue(FieldName field, std::optional<Money> value)
{
    const FieldInfo& f = info(field, FieldKind::Value, FieldKind::Ratio);
    if (value && f.kind == FieldKind::Ratio)
        value = value->roundedTo(2);
    values_[field.text()] = value;
}

QDate PeriodSheet::date(FieldName field) const
{
    info(field, FieldKind::Date, FieldKind::Date);
    return dates_.value(field.text());
}

void PeriodSheet::setDate(FieldName field, const QDate& value)
{
    info(field, FieldKind::Date, FieldKind::Date);
    dates_[field.text()] = value;
}

QString PeriodSheet::displayText(FieldName field) const
{
    const FieldInfo* f = findField(field.text());
    if (!f)
        throw std::logic_error("PeriodSheet: unknown field '" + field.text().toStdString() + "'");
    switch (f->kind) {
    case FieldKind::Text: return texts_.value(field.text());
    case FieldKind::Count: {
        const auto c = counts_.value(field.text());
        return c ? QString::number(*c) : QString();
    }
    case FieldKind::Value:
    case FieldKind::Ratio: {
        const auto v = values_.value(field.text());
        return v ? twoDecimals(*v) + f->suffix : QString();
    }
    case FieldKind::Date: {
        const QDate d = dates_.value(field.text());
        return d.isValid() ? shortDate(d) : QString();
    }
    }
    return {};
}

void PeriodSheet::setFromText(FieldName field, const QString& text)
{
    const FieldInfo* f = findField(field.text());
    if (!f)
        throw std::logic_error("PeriodSheet: unknown field '" + field.text().toStdString() + "'");
    switch (f->kind) {
    case FieldKind::Text: texts_[field.text()] = text; break;
    case FieldKind::Count: {
        const std::optional<Money> n = typedNumber(text, NumberKind::Count);
        counts_[field.text()] = n ? std::optional<qint64>(n->raw() / Money::Scale) : std::nullopt;
        break;
    }
    case FieldKind::Value:
    case FieldKind::Ratio: {
        QString t = text.trimmed();
        if (!f->suffix.isEmpty() && t.endsWith(f->suffix.trimmed()))
            t.chop(f->suffix.trimmed().size());
        setValue(field, typedNumber(t, f->kind == FieldKind::Ratio ? NumberKind::Ratio : NumberKind::Amount));
        break;
    }
    case FieldKind::Date: {
        const QString t = text.trimmed();
        QDate d = QLocale().toDate(t, QLocale::ShortFormat);
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        dates_[field.text()] = d;
        break;
    }
    }
}

void PeriodSheet::clear()
{
    texts_.clear();
    counts_.clear();
    values_.clear();
    dates_.clear();
    for (const FieldInfo& f : fields()) {
        switch (f.kind) {
        case FieldKind::Text: texts_.insert(f.name, QString()); break;
        case FieldKind::Count: counts_.insert(f.name, std::nullopt); break;
        case FieldKind::Value:
        case FieldKind::Ratio: values_.insert(f.name, std::nullopt); break;
        case FieldKind::Date: dates_.insert(f.name, QDate()); break;
        }
    }
}

bool PeriodSheet::operator==(const PeriodSheet& o) const
{
    return texts_ == o.texts_ && counts_ == o.counts_ && values_ == o.values_ && dates_ == o.dates_;
}

void recomputeCountSum(PeriodSheet& sheet, const Grouping& g)
{
    const auto& cats = categories();
    qint64 total = 0;
    for (int m : g.members)
        total += sheet.countOrZero(cats[m].countField);
    sheet.setCount(g.countSum, total);
}

void recomputeValueSum(PeriodSheet& sheet, const Grouping& g)
{
    const auto& cats = categories();
    Money total;
    for (int m : g.members)
        total += sheet.valueOrZero(cats[m].valueField);
    sheet.setValue(g.valueSum, total);
}

void recomputeAllSums(PeriodSheet& sheet)
{
    for (const Grouping& g : groupings()) {
        recomputeCountSum(sheet, g);
        recomputeValueSum(sheet, g);
    }
}

} // namespace core
