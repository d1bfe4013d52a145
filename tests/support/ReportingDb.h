// A temporary reporting database: a TempDb with every table, the sequence and the trigger.
// Link tarvors_data.
#pragma once

#include "data/Schema.h"
#include "support/TempDb.h"

namespace testsupport {

class ReportingDb : public TempDb {
public:
    explicit ReportingDb(const QString& fileName = QStringLiteral("baza.fdb"),
                         std::optional<fb::ConnectParams> server = std::nullopt)
        : TempDb(fileName, std::move(server))
    {
        data::createReportingSchema(db());
    }
};

} // namespace testsupport
