// TR.ini and the installation's deployment settings.
#pragma once

#include <QString>

#include "fb/Fb.h"

namespace data {

// Default user name and password of the installation: a settings file readable by its owner
// only (TARVORS_DEPLOY_CONF, else /etc/tarvors/deployment.conf, keys "user" and "password" in
// section "Defaults"), falling back to ISC_USER / ISC_PASSWORD. Never logged or shown.
struct DeploymentDefaults {
    QString user;
    QString password;
    static DeploymentDefaults load();
};

// Section "Settings" of TR.ini as the connection step reads it. The file may be UTF-16 with its
// byte-order mark, UTF-8 (with or without one) or Windows-1250, with CR LF, LF or CR line ends; a
// value in matching quotes is taken without them.
struct Settings {
    QString host; // "Host", default "localhost" (remembered; used for the reporting database)
    QString tarvoHost; // "Host", default empty (loan-accounting database)
    QString pathKsu; // "Path_ksu", default "c:\TarvoRS\BazaDanych\baza.fdb"
    QString path; // "Path", default "c:\fundacja\bazadanych\fundacja.fdb"
    QString user; // "user": empty or missing -> default user name
    QString password; // "password": empty or missing -> default password
    QString updateBaseUrl; // "UpdateUrl": base address of the update server, ends with '/'; empty = no check
    QString codepage; // "Kodowanie": code page of the loan-accounting database's NONE text; empty = windows-1250
    // Through a server: "Timeout_connect" seconds to wait for it to accept a connection (10),
    // "Timeout_response" seconds one call may wait for an answer (60) before it is given up. The
    // longest statement of an import of 100,000 contracts takes about 20 s.
    int connectTimeout = 10;
    int responseTimeout = 60;
    // For the user when the file is there but gave nothing (unreadable, or no key of the program
    // in it): which file was read and that the defaults are used; empty otherwise.
    QString notice;

    static Settings read(const QString& iniPath, const DeploymentDefaults& defaults);

    // Where and how each database is attached. The reporting database's NONE columns (older
    // databases) hold Windows-1250; the loan-accounting one's what "Kodowanie" names.
    fb::ConnectParams reportingParams() const;
    // Throws std::runtime_error with a message for the user when "Kodowanie" names no known code page.
    fb::ConnectParams loanAccountingParams() const;
};

} // namespace data
