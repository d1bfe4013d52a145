// The environments a command-line program meets without a display it can reach: none at all (a
// cron job, a service), a display left over from an ssh session that is gone, and the same with a
// platform named (Qt would abort on it). tarvors-cli must run the same in each.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

struct NoDisplay {
    const char* name;
    QStringList set; // NAME=value
};

inline const std::vector<NoDisplay>& noDisplayCases()
{
    static const std::vector<NoDisplay> cases{
        {"no display at all", {}},
        {"DISPLAY out of reach", {"DISPLAY=:987"}},
        {"DISPLAY out of reach, xcb named", {"DISPLAY=:987", "QT_QPA_PLATFORM=xcb"}},
        {"Wayland out of reach", {"WAYLAND_DISPLAY=wayland-987", "XDG_SESSION_TYPE=wayland"}},
    };
    return cases;
}

// The test's own environment without any display or platform, then the case's variables.
inline QProcessEnvironment environmentOf(const NoDisplay& c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    for (const QString& v : c.set)
        env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    return env;
}

struct ProgramRun {
    int exitCode = -1; // -1: it crashed or did not end within two minutes
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace testsupport
