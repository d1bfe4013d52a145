// "cmake --install" into a folder of its own and "cpack -G DEB": what gets installed, that the
// desktop entry and the AppStream metadata pass their validators, that the installed programs
// run and write nothing into the installation, what the package depends on, and that lintian
// finds no error in it and hardening-check nothing missing in its programs.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

namespace {

const QString kId = QStringLiteral("pl.tarvors.TarvoRS");

struct ProcessRun {
    int code = -1;
    QString out;
    QString err;
};

ProcessRun run(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every file and folder under `root` with its size and time of change.
std::map<QString, QString> snapshot(const QString& root)
{
    std::map<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo& f = it.fileInfo();
        out[f.filePath()] = QString::number(f.size()) + " " + f.lastModified().toString(Qt::ISODateWithMs);
    }
    return out;
}

// The build folder of this test: three levels above its executable (tests/packaging/<exe>).
QString buildDir()
{
    return QDir(QStringLiteral(TARVORS_BINARY_DIR)).absolutePath();
}

// A user of its own: home, configuration and data folders in a temporary folder.
QProcessEnvironment userEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TARVORS_HOME");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

TEST(Install, IntoAPrefixWithValidDesktopEntryAndMetadataAndProgramsThatWriteNothingThere)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const ProcessRun install =
        run(QStringLiteral(CMAKE_COMMAND_PATH), {"--install", buildDir(), "--prefix", prefix.path()});
    ASSERT_EQ(install.code, 0) << install.out.toStdString() << install.err.toStdString();

    const QDir root(prefix.path());
    const QString desktop = root.filePath("share/applications/" + kId + ".desktop");
    const QString metainfo = root.filePath("share/metainfo/" + kId + ".metainfo.xml");
    for (const QString& file :
         QStringList{root.filePath("bin/tarvors"), root.filePath("bin/tarvors-cli"), root.filePath("bin/portreg"),
                     desktop, metainfo, root.filePath("share/man/man1/tarvors.1.gz"),
                     root.filePath("share/man/man1/tarvors-cli.1.gz"), root.filePath("share/man/man1/portreg.1.gz"),
                     root.filePath("share/doc/tarvors/copyright"), root.filePath("share/doc/tarvors/changelog.gz"),
                     root.filePath("share/bash-completion/completions/tarvors-cli"),
                     root.filePath("share/icons/hicolor/scalable/apps/" + kId + ".svg")})
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    for (const QString bin : {"tarvors", "tarvors-cli", "portreg"})
        EXPECT_TRUE(QFileInfo(root.filePath("bin/" + bin)).isExecutable()) << bin.toStdString();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString png = root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kId + ".png");
        EXPECT_EQ(QImageReader(png).size(), QSize(size, size)) << png.toStdString();
    }

    // The real validators, with nothing to say.
    for (const auto& [tool, args] :
         {std::pair{QStringLiteral("desktop-file-validate"), QStringList{desktop}},
          std::pair{QStringLiteral("appstreamcli"), QStringList{"validate", "--no-net", metainfo}}}) {
        const QString path = QStandardPaths::findExecutable(tool);
        ASSERT_FALSE(path.isEmpty()) << tool.toStdString() << " is not installed (scripts/setup installs it)";
        const ProcessRun v = run(path, args);
        EXPECT_EQ(v.code, 0) << tool.toStdString() << ":\n" << v.out.toStdString() << v.err.toStdString();
        EXPECT_FALSE(v.out.contains("error") || v.out.contains("warning") || v.out.contains("W:")
                     || v.out.contains("E:"))
            << v.out.toStdString();
    }
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString entryText = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(entryText.contains("\nExec=tarvors\n"));
    EXPECT_TRUE(entryText.contains("\nIcon=" + kId + "\n"));

    // The installed programs run from the installation and leave it as it was.
    QTemporaryDir home;
    const QProcessEnvironment env = userEnvironment(home.path());
    const auto before = snapshot(prefix.path());
    const ProcessRun version = run(root.filePath("bin/tarvors-cli"), {"--version"}, env);
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("tarvors-cli " TARVORS_VERSION "\n"));
    const ProcessRun show = run(root.filePath("bin/tarvors-cli"), {"show", "01/2013", "12/2013"}, env);
    EXPECT_EQ(show.code, 1) << "no database at the defaults";

    // The window program answers --help and --version without a window, and without a display.
    QProcessEnvironment bare = env;
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(QString::fromLatin1(var));
    const ProcessRun guiHelp = run(root.filePath("bin/tarvors"), {"--help"}, bare, 10000);
    EXPECT_EQ(guiHelp.code, 0) << guiHelp.err.toStdString();
    EXPECT_TRUE(guiHelp.out.startsWith("Użycie: tarvors [--help | --version]\n")) << guiHelp.out.toStdString();
    const ProcessRun guiVersion = run(root.filePath("bin/tarvors"), {"--version"}, bare, 10000);
    EXPECT_EQ(guiVersion.code, 0) << guiVersion.err.toStdString();
    EXPECT_EQ(guiVersion.out, QStringLiteral("tarvors " TARVORS_VERSION "\n"));

    // The window, started and ended by a signal while it asks about the missing TR.ini.
    QProcess gui;
    gui.setProcessEnvironment(env);
    gui.start(root.filePath("bin/tarvors"), {});
    ASSERT_TRUE(gui.waitForStarted());
    EXPECT_FALSE(gui.waitForFinished(3000)) << "the window stays up: " << gui.readAllStandardError().toStdString();
    gui.terminate();
    if (!gui.waitForFinished(10000)) {
        gui.kill();
        gui.waitForFinished();
    }
    EXPECT_EQ(snapshot(prefix.path()), before) << "nothing written into the installation";
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".config/TarvoRS/TR.ini"))) << "written only when the user says yes";
}

TEST(Package, DebianPackageDependsOnWhatTheProgramNeedsAtRunTime)
{
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is not installed (scripts/setup installs dpkg-dev)";
    QTemporaryDir out;
    const ProcessRun cpack = run(QStringLiteral(CPACK_COMMAND_PATH),
                                 {"-G", "DEB", "--config", buildDir() + "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(cpack.code, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << cpack.out.toStdString();
    const QString deb = QDir(out.path()).filePath(debs.first());
    EXPECT_EQ(debs.first(), QStringLiteral("tarvors_" TARVORS_VERSION "_amd64.deb"));

    const auto field = [&](const QString& name) { return run("dpkg-deb", {"-f", deb, name}).out.trimmed(); };
    EXPECT_EQ(field("Package"), "tarvors");
    EXPECT_EQ(field("Version"), TARVORS_VERSION);
    QStringList depends;
    for (const QString& d : field("Depends").split(','))
        depends << d.trimmed().section(' ', 0, 0);
    for (const char* needed : {"libfbclient2", "firebird3.0-server-core", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                               "libqt6printsupport6", "libqt6network6", "qt6-qpa-plugins", "qt6-translations-l10n",
                               "fonts-liberation2", "libc6", "libstdc++6", "libqt6svg6", "libxlsxwriter4"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(needed)))
            << needed << " not in: " << field("Depends").toStdString();

    const QString contents = run("dpkg-deb", {"-c", deb}).out;
    for (const QString& path :
         QStringList{"./usr/bin/tarvors", "./usr/bin/tarvors-cli", "./usr/bin/portreg",
                     "./usr/share/applications/" + kId + ".desktop", "./usr/share/metainfo/" + kId + ".metainfo.xml",
                     "./usr/share/man/man1/tarvors.1.gz", "./usr/share/man/man1/tarvors-cli.1.gz",
                     "./usr/share/man/man1/portreg.1.gz", "./usr/share/doc/tarvors/copyright",
                     "./usr/share/doc/tarvors/changelog.gz", "./usr/share/bash-completion/completions/tarvors-cli",
                     "./usr/share/icons/hicolor/48x48/apps/" + kId + ".png", "./usr/share/tarvors/guide/index.html"})
        EXPECT_TRUE(contents.contains(" " + path + "\n")) << path.toStdString() << "\n" << contents.toStdString();

    // lintian: no error, and none of what a packager's check found before.
    const QString lintian = QStandardPaths::findExecutable("lintian");
    ASSERT_FALSE(lintian.isEmpty()) << "lintian is not installed (scripts/setup installs it)";
    const ProcessRun lint =
        run(lintian, {"--fail-on", "error", "--display-info", deb}, QProcessEnvironment::systemEnvironment(), 600000);
    EXPECT_EQ(lint.code, 0) << lint.out.toStdString() << lint.err.toStdString();
    EXPECT_FALSE(lint.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)))
        << lint.out.toStdString();
    for (const char* tag :
         {"no-copyright-file", "no-changelog", "uncompressed-manual-page", "no-manual-page",
          "extended-description-line-too-long", "hardening-no-bindnow", "hardening-no-fortify-functions",
          "hardening-no-relro", "hardening-no-pie", "syntax-error-in-debian-changelog", "changelog-file-not-compressed",
          "manpage-not-compressed-with-max-compression", "groff-message", "copyright-without-copyright-notice"})
        EXPECT_FALSE(lint.out.contains(QString::fromLatin1(tag))) << tag << "\n" << lint.out.toStdString();

    // hardening-check on the three programs as packaged: fortified functions, stack protector,
    // PIE, read-only relocations bound at start. Not the control-flow mark: the programs are
    // compiled with -fcf-protection, but the linker marks a program only when every object in it
    // is marked, and Debian 12's C library start files are not.
    const QString hardening = QStandardPaths::findExecutable("hardening-check");
    ASSERT_FALSE(hardening.isEmpty()) << "hardening-check is not installed (scripts/setup installs devscripts)";
    QTemporaryDir unpacked;
    ASSERT_EQ(run("dpkg-deb", {"-x", deb, unpacked.path()}).code, 0);
    const ProcessRun check =
        run(hardening, {"--nocfprotection", unpacked.filePath("usr/bin/tarvors"),
                        unpacked.filePath("usr/bin/tarvors-cli"), unpacked.filePath("usr/bin/portreg")});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    for (const char* line : {"Position Independent Executable: yes", "Stack protected: yes",
                             "Read-only relocations: yes", "Immediate binding: yes"})
        EXPECT_EQ(check.out.count(QString::fromLatin1(line)), 3) << line << "\n" << check.out.toStdString();
    EXPECT_FALSE(check.out.contains("Fortify Source functions: no")) << check.out.toStdString();
}

} // namespace
