// tarvors-cli run as the user runs it: a process of its own with TARVORS_HOME naming its folder.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CliResult {
    int exitCode = -1; // -1: it did not end within two minutes
    QString out;
    QString err;
};

inline CliResult runCli(const QString& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli"), args);
    CliResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// tarvors-cli run by `bash -c script`, where "$@" is the program and `args`: for what a shell
// sets up around a command (> /dev/full, ulimit -f, a closed descriptor, a pipe).
inline CliResult runCliInShell(const QString& home, const QString& script, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli")}
                                        + args);
    CliResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// tarvors-cli with its standard output or its standard error on a pseudo-terminal of `columns`
// columns, as a person at a terminal runs it (the terminal's bytes, "\r\n" line ends included,
// in out or err); the other stream is captured as usual.
enum class OnTerminal { Stdout, Stderr };
inline CliResult runCliOnTerminal(const QString& home, const QStringList& args, OnTerminal which, int columns = 80)
{
    // python3's pty: the terminal's side read to its end while the program runs.
    static const char* const kScript = R"(
import fcntl, os, struct, subprocess, sys, termios, threading
which, columns, prog = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
p = subprocess.Popen(prog, stdin=subprocess.DEVNULL,
                     stdout=slave if which == 'out' else subprocess.PIPE,
                     stderr=slave if which == 'err' else subprocess.PIPE)
os.close(slave)
other = []
t = threading.Thread(target=lambda: other.append((p.stdout or p.stderr).read()))
t.start()
seen = b''
while True:
    try:
        data = os.read(master, 65536)
    except OSError:
        break
    if not data:
        break
    seen += data
t.join()
code = p.wait()
sys.stdout.buffer.write(seen if which == 'out' else other[0])
sys.stderr.buffer.write(seen if which == 'err' else other[0])
sys.exit(code)
)";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("python3"),
            QStringList{QStringLiteral("-c"), QString::fromUtf8(kScript),
                        which == OnTerminal::Stdout ? QStringLiteral("out") : QStringLiteral("err"),
                        QString::number(columns), QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli")}
                + args);
    CliResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace testsupport
