// The XML report file submitted to KSU ("Zapisz do pliku"): the period's figures as the sheet
// holds them at the moment of writing, the capital sources list and the period's capital
// components read from the reporting database.
#pragma once

#include <QByteArray>
#include <QString>

namespace data {
struct Session;
}

namespace xmlexport {

inline const QString kSavedPrefix = QStringLiteral("Plik zapisany pomyślnie w ");

// exportDir/plik.xml
QString reportFilePath(const QString& exportDir);

// The whole file: UTF-8 without a byte-order mark, every line ending in CR LF.
QByteArray buildXml(data::Session& session);

// Writes buildXml() to `path`: beside it first, then renamed over it, so a failure leaves an
// earlier file whole; a missing folder is created. Then the information "Plik zapisany pomyślnie w "
// + the path as the system writes it. Throws std::runtime_error with the system's reason on a
// file error, fb::Error on a database error; no message of success then.
void writeXml(data::Session& session, const QString& path);

// Element text and attribute value escaping of the file.
QString escapeText(const QString& s);
QString escapeAttribute(const QString& s);

} // namespace xmlexport
