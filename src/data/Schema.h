// The reporting database's structure: one creation script and the functions that run it.
#pragma once

#include <QString>
#include <QStringList>

#include "fb/Fb.h"

namespace data {

// The creation script in isql form (statements end with ';', SET TERM around the trigger).
const QString& reportingSchemaScript();

// Splits an isql-style script into statements: honours SET TERM, drops the terminators, blank
// statements and line comments at the start of a statement.
QStringList splitSqlScript(const QString& script);

// Runs the creation script on an attached, empty database, then stores the one row of BLOKADA.
void createReportingSchema(fb::Database& db);

// Creates a new reporting database file (the file must not exist) with every table, the
// sequence and the trigger, then detaches. Throws fb::Error.
void createReportingDatabase(const fb::ConnectParams& params);

} // namespace data
