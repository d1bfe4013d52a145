/*
 * Maps a field name to its index in detail::kFieldNames, throwing std::logic_error for unknown
 * names.
 */
#include "core/FieldName.h"

#include <QHash>

#include <stdexcept>

namespace core {

namespace detail {

void unknownFieldName()
{
    throw std::logic_error("unknown field name");
}

} // namespace detail

FieldName::FieldName(const QString& name) : index_(-1)
{
    // The lookup table is built once, on first use, from every entry of kFieldNames.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        for (int i = 0; i < kFieldCount; ++i)
            h.insert(QString::fromLatin1(detail::kFieldNames[i].data(), qsizetype(detail::kFieldNames[i].size())), i);
        return h;
    }();
    index_ = byName.value(name, -1);
    if (index_ < 0)
        throw std::logic_error("PeriodSheet: unknown field '" + name.toStdString() + "'");
}

QString FieldName::text() const
{
    // No bounds check is needed, because the constructor throws rather than keep index -1.
    const std::string_view n = detail::kFieldNames[index_];
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

} // namespace core
