// The Debian package, built with CPack from this build tree, unpacked with dpkg-deb: the
// files an installation needs, the control fields, and a program that starts from the
// unpacked tree.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <string>

#include "test_environment.h"

namespace {

constexpr int kVerifyAttempts = 5;

// An exitCode of -1 covers a program that did not start, did not finish in time or crashed; output
// then holds a note on this or whatever the crashed program had printed.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end and returns its exit code with all it printed. It never fails a test
// itself: callers compare the code and show the output in their message.
ProgramRun
RunProgram(const QString& program, const QStringList& arguments, const QString& workingDir = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    // Both streams go into one text, since the checks look for messages wherever a tool prints
    // them. A warning on the error stream therefore also counts as output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty()) {
        process.setWorkingDirectory(workingDir);
    }
    process.start(program, arguments);
    ProgramRun run;
    // Three minutes are allowed for finishing, which building the package needs most. On a timeout
    // the QProcess is destroyed on return, which kills the program, so none is left running.
    if (!process.waitForStarted() || !process.waitForFinished(180000)) {
        run.output = "did not run: " + program.toStdString();
        return run;
    }
    // After a crash exitCode() has no meaning, so it is replaced with the failure value.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll().toStdString();
    return run;
}

// Builds and unpacks a package of its own for each test, so a test may change the unpacked tree or
// add files next to it without disturbing another.
class DebianPackageTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so the tests can take
    // deb and root as given.
    void SetUp() override {
        if (QStandardPaths::findExecutable("cpack").isEmpty() ||
            QStandardPaths::findExecutable("dpkg-deb").isEmpty()) {
            GTEST_SKIP() << "cpack or dpkg-deb missing";
        }
        dir = QString::fromStdString(testenv::MakeTempDir("package"));
        // cpack reads its configuration from the working directory, hence the build tree; -B sends
        // the package into the temporary folder instead.
        const ProgramRun built = RunProgram("cpack", {"-G", "DEB", "-B", dir}, VELTRANA_BINARY_DIR);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const QStringList debs = QDir(dir).entryList({"veltrana_*.deb"}, QDir::Files);
        // The name carries version and architecture, so it is searched by pattern; exactly one hit
        // makes front() below unambiguous.
        ASSERT_EQ(debs.size(), 1) << built.output;
        deb = dir + "/" + debs.front();
        root = dir + "/root";
        // Extracting with -x only unpacks the files: it needs no root rights, runs no maintainer
        // scripts and leaves the machine's package database alone.
        const ProgramRun unpacked = RunProgram("dpkg-deb", {"-x", deb, root});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    }

    // Reads one control field from the package without its final newline. A failing call gives an
    // empty text, which then shows up as a mismatch in the caller's comparison.
    std::string Field(const char* name) {
        const ProgramRun got = RunProgram("dpkg-deb", {"-f", deb, name});
        return got.exitCode == 0 ? QString::fromStdString(got.output).trimmed().toStdString()
                                 : std::string();
    }

    QString dir;
    QString deb;
    QString root;
};

TEST_F(DebianPackageTest, HoldsTheProgramItsDesktopEntryIconsAndManual) {
    const char* files[] = {
        "usr/bin/veltrana",
        "usr/bin/veltrana-recorder",
        "usr/lib/systemd/user/veltrana-recorder@.service",
        "usr/share/man/man1/veltrana-recorder.1.gz",
        "usr/share/applications/veltrana.desktop",
        "usr/share/icons/hicolor/16x16/apps/veltrana.png",
        "usr/share/icons/hicolor/32x32/apps/veltrana.png",
        "usr/share/icons/hicolor/48x48/apps/veltrana.png",
        "usr/share/icons/hicolor/256x256/apps/veltrana.png",
        "usr/share/doc/veltrana/copyright",
        "usr/share/doc/veltrana/changelog.gz",
        "usr/share/man/man1/veltrana.1.gz",
        "usr/share/mime/packages/veltrana.xml",
        "usr/share/metainfo/de.quessel_zarn.veltrana.metainfo.xml",
    };
    for (const char* file : files) {
        EXPECT_TRUE(QFile::exists(root + "/" + file)) << file;
    }
    // The manual of the help command, when the source tree has one.
    if (QDir(VELTRANA_SOURCE_DIR "/help").exists()) {
        EXPECT_TRUE(QFile::exists(root + "/usr/share/doc/veltrana/index.html"));
    }
    const std::string entry =
        testenv::ReadFile((root + "/usr/share/applications/veltrana.desktop").toStdString());
    // Searched as parts of the text: "Name[de]=" asks only that a German name exists, not what it
    // says.
    for (const char* line : {"Exec=veltrana %f", "Icon=veltrana", "Name[de]=", "Comment[de]=",
                             "MimeType=application/x-veltrana-configuration;"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }

    EXPECT_EQ(Field("Package"), "veltrana");
    EXPECT_EQ(Field("Version"), VELTRANA_PROJECT_VERSION);
    const std::string depends = Field("Depends");
    // Depends lists names together with version conditions, so each library is looked for inside
    // the field. The two fields below hold a single name and are compared whole.
    for (const char* library : {"libqt6widgets6", "libodbc2", "libc6", "libsystemd0"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }
    EXPECT_EQ(Field("Recommends"), "libsqliteodbc");
    EXPECT_EQ(Field("Suggests"), "odbc-postgresql");
}

TEST_F(DebianPackageTest, UnpackedProgramStartsAndItsDesktopEntryIsValid) {
    const ProgramRun help = RunProgram(root + "/usr/bin/veltrana", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    // rfind with position 0 tests for a beginning: the usage line must come first, so a loader or
    // Qt warning printed before it would fail the test.
    EXPECT_EQ(help.output.rfind("Aufruf: veltrana [-R] [DATEI.ini]\n", 0), 0u) << help.output;

    // Skipping here leaves the checks above in force: if one of them failed, the test still counts
    // as failed.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        GTEST_SKIP() << "desktop-file-validate missing";
    }
    const ProgramRun valid =
        RunProgram("desktop-file-validate", {root + "/usr/share/applications/veltrana.desktop"});
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
    // The validator can print warnings and hints and still exit with 0; an empty output rules
    // these out too.
    EXPECT_EQ(valid.output, "");
}

TEST_F(DebianPackageTest, RecorderAndItsUserUnitTemplate) {
    const ProgramRun help = RunProgram(root + "/usr/bin/veltrana-recorder", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--status"), std::string::npos) << help.output;

    const std::string unit = testenv::ReadFile(
        (root + "/usr/lib/systemd/user/veltrana-recorder@.service").toStdString());
    // The line breaks around each entry make it match a whole line, so a commented-out
    // "#Type=notify" would not do. WatchdogSec has none behind it, which leaves its value open.
    // systemd replaces %h with the home folder, %i with the instance name and %t with the runtime
    // folder; the minus before the ODBC file lets it be absent.
    for (const char* line :
         {"\nType=notify\n", "\nExecStart=/usr/bin/veltrana-recorder %h/.config/veltrana/%i.ini\n",
          "\nExecReload=/bin/kill -HUP $MAINPID\n", "\nRestart=on-failure\n",
          "\nRestartPreventExitStatus=78\n", "\nLimitNOFILE=524288\n",
          "\nWatchdogSec=", "\nWantedBy=default.target\n",
          // What the recorder needs inside its sandbox: its data folder, the ODBC ini file
          // it may add its data source to, the runtime folder; TCP and local sockets.
          "\nProtectSystem=strict\n",
          "\nReadWritePaths=%h/.local/share/Veltrana %t -%h/.odbc.ini\n",
          "\nRestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n", "\nUMask=0077\n"}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    }
    if (QStandardPaths::findExecutable("systemd-analyze").isEmpty()) {
        GTEST_SKIP() << "systemd-analyze missing";
    }
    // The template's syntax, checked as an instance (in the system manager's mode, which
    // needs no user session); the program path and the manual page are those of the
    // installed package, which this machine need not have.
    const QString instance = dir + "/veltrana-recorder@halle.service";
    // QFile::copy refuses to overwrite, so a file of that name has to go first. The result does
    // not matter, as normally there is none.
    QFile::remove(instance);
    ASSERT_TRUE(QFile::copy(root + "/usr/lib/systemd/user/veltrana-recorder@.service", instance));
    // systemd-analyze has now and then printed nothing at all on a busy machine: a run
    // without output is asked again (a bounded number of times) before it is judged.
    ProgramRun verified;
    // Stops at the first run that printed anything, after five runs at the latest.
    for (int attempt = 0; attempt < kVerifyAttempts && verified.output.empty(); ++attempt) {
        verified = RunProgram("systemd-analyze", {"verify", instance});
    }
    const QString output = QString::fromStdString(verified.output);
    // The exit code is not judged, because a missing program or manual page is a complaint too.
    // Only messages about the unit's syntax count.
    EXPECT_FALSE(output.contains("Unknown key") || output.contains("Invalid") ||
                 output.contains("Failed to parse") || output.contains("Failed to initialize"))
        << verified.output;
    // An empty output would pass the check above; this one fails it, so five silent runs do not go
    // through as valid.
    EXPECT_TRUE(output.contains("veltrana-recorder")) << "the unit was read: " << verified.output;

    // systemd's own rating of the sandbox: 2.0 or less is "OK".
    const ProgramRun security =
        RunProgram("systemd-analyze", {"security", "--offline=yes", instance});
    const QRegularExpressionMatch level =
        QRegularExpression("Overall exposure level for [^:]+: ([0-9.]+)")
            .match(QString::fromStdString(security.output));
    ASSERT_TRUE(level.hasMatch()) << security.output;
    EXPECT_LE(level.captured(1).toDouble(), 2.0) << security.output;
}

TEST_F(DebianPackageTest, UnitStartsTheProgramOfTheInstallationsPrefix) {
    const QString prefix = dir + "/opt/veltrana";
    // Installs straight from the build tree that the package also comes from. The packaged unit
    // names /usr/bin, so the program's path must follow the prefix of each installation and cannot
    // be fixed when the tree is configured.
    const ProgramRun installed =
        RunProgram("cmake", {"--install", VELTRANA_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const std::string unit =
        testenv::ReadFile((prefix + "/lib/systemd/user/veltrana-recorder@.service").toStdString());
    const std::string execStart = "\nExecStart=" + prefix.toStdString() +
                                  "/bin/veltrana-recorder %h/.config/veltrana/%i.ini\n";
    // The leading line break and the full path up to the end of the line leave no room for a
    // second or shortened path.
    EXPECT_NE(unit.find(execStart), std::string::npos) << unit;
    EXPECT_TRUE(QFile::exists(prefix + "/bin/veltrana-recorder"));
}

TEST_F(DebianPackageTest, EveryProgramIsBuiltWithDebiansHardening) {
    if (QStandardPaths::findExecutable("hardening-check").isEmpty()) {
        GTEST_SKIP() << "hardening-check (devscripts) missing";
    }
    for (const char* program : {"usr/bin/veltrana", "usr/bin/veltrana-recorder"}) {
        // Stack protector, FORTIFY, RELRO, BIND_NOW and PIE; not the processor's control
        // flow protection, which the Qt and ODBC libraries do not have either.
        const ProgramRun checked =
            RunProgram("hardening-check", {"--nocfprotection", root + "/" + program});
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        // Each feature is also looked for by name, so a failure says which one is absent. The
        // texts end at "yes" because the tool may add a remark behind it.
        for (const char* feature : {"Position Independent Executable: yes", "Stack protected: yes",
                                    "Fortify Source functions: yes", "Read-only relocations: yes",
                                    "Immediate binding: yes"}) {
            EXPECT_NE(checked.output.find(feature), std::string::npos) << program << checked.output;
        }
    }
}

TEST_F(DebianPackageTest, MetainfoIsValidAppStream) {
    if (QStandardPaths::findExecutable("appstreamcli").isEmpty()) {
        GTEST_SKIP() << "appstreamcli missing";
    }
    const QString metainfo = root + "/usr/share/metainfo/de.quessel_zarn.veltrana.metainfo.xml";
    // With --no-net the validator does not try the web links, so the result does not depend on a
    // network; --pedantic adds its mildest remarks.
    const ProgramRun valid =
        RunProgram("appstreamcli", {"validate", "--no-net", "--pedantic", metainfo});
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
    EXPECT_EQ(QString::fromStdString(valid.output)
                  .contains(QRegularExpression("^[EWIP]: ", QRegularExpression::MultilineOption)),
              false)
        << valid.output;
    // The project's version must be among the listed releases, so raising it without adding a
    // release entry fails here. The text stops after the version because further attributes may
    // follow.
    const std::string text = testenv::ReadFile(metainfo.toStdString());
    for (const std::string& expected :
         {std::string("<launchable type=\"desktop-id\">veltrana.desktop</launchable>"),
          "<release version=\"" + std::string(VELTRANA_PROJECT_VERSION) + "\""}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(DebianPackageTest, DesktopKnowsConfigurationsByTheirMagicLineAndOpensThemWithUs) {
    // All four tools are looked for before anything is changed, so a skip names the missing one.
    for (const char* tool :
         {"xdg-mime", "gio", "update-mime-database", "update-desktop-database"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool << " missing";
        }
    }
    // The unpacked tree is the user's data folder, as if installed there; the system's
    // types stay visible. On GNOME, Xfce and LXDE xdg-mime asks gio; its generic way asks
    // file(1), which knows no shared MIME database.
    const QString share = root + "/usr/share";
    // The desktop tools look types and programs up in generated databases, not in the package's
    // XML and desktop files. Both have to be built in the unpacked tree before the first query.
    ASSERT_EQ(RunProgram("update-mime-database", {share + "/mime"}).exitCode, 0);
    ASSERT_EQ(RunProgram("update-desktop-database", {share + "/applications"}).exitCode, 0);
    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    desktop.insert("XDG_DATA_HOME", share);
    desktop.insert("XDG_DATA_DIRS", "/usr/share");
    // Points to a folder of the test, so that the programs this user has chosen for file types do
    // not influence the answer.
    desktop.insert("XDG_CONFIG_HOME", dir + "/config");
    // A failed run gives a text that matches no expected type, so the comparison fails and shows
    // what the tool printed.
    const auto trimmedOutput = [](const ProgramRun& run) {
        return run.exitCode == 0 ? QString::fromStdString(run.output).trimmed().toStdString()
                                 : "failed: " + run.output;
    };
    // Changes the shared environment: the desktop name stays set after the call, so the gioType
    // call after each round of desktops runs with the last one, LXDE.
    const auto query = [&](const char* desktopName, const QStringList& arguments) {
        desktop.insert("XDG_CURRENT_DESKTOP", desktopName);
        return trimmedOutput(RunProgram("xdg-mime", QStringList{"query"} + arguments, {}, desktop));
    };
    const auto gioType = [&](const std::string& path) {
        const ProgramRun run = RunProgram(
            "gio", {"info", "--attributes=standard::content-type", QString::fromStdString(path)},
            {}, desktop);
        // gio prints several lines about the file; only the word behind the attribute's name is
        // taken.
        const QRegularExpressionMatch type = QRegularExpression("standard::content-type: (\\S+)")
                                                 .match(QString::fromStdString(run.output));
        return type.hasMatch() ? type.captured(1).toStdString() : "failed: " + run.output;
    };

    // One file to create and the type it must get: name is where an extension could mislead, bytes
    // is what should decide.
    struct Case {
        const char* name;
        const char* bytes;
        const char* type;
    };
    // The first line alone decides: any other .ini file stays what the system makes of it.
    const char* const ours = "application/x-veltrana-configuration";
    // Ours are recognised with either line ending, with an upper-case extension or none, and with
    // nothing after the first line. The others come close: the same word later in a line, a
    // similar word at the start, or a configuration row without the first line.
    const Case cases[] = {
        {"halle.ini", "QZRD1\r\n127.0.0.1\t2683\t\t300\t2\tTor\t0x00\r\n", ours},
        {"halle.INI", "QZRD1\r\n", ours},
        {"ohne-endung", "QZRD1\n127.0.0.1\t2683\t\t300\t2\tTor\t0x00\n", ours},
        {"other.ini", "[Section]\nkey=value\n", "text/plain"},
        {"php.ini", "[PHP]\nengine = On\nshort_open_tag = Off\n", "text/plain"},
        {"erwaehnt.ini", "; QZRD1 steht hier nicht am Anfang\n", "text/plain"},
        {"notiz.txt", "QZRD2 ist keine Konfiguration\n", "text/plain"},
        {"ohne-magie", "127.0.0.1\t2683\t\t300\t2\tTor\t0x00\n", "text/plain"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir + "/" + c.name).toStdString();
        ASSERT_TRUE(testenv::WriteFile(path, c.bytes));
        // xdg-mime chooses its way by the desktop's name, so each file is asked about once for
        // each desktop.
        for (const char* desktopName : {"GNOME", "XFCE", "LXDE"}) {
            EXPECT_EQ(query(desktopName, {"filetype", QString::fromStdString(path)}), c.type)
                << c.name << " on " << desktopName;
        }
        EXPECT_EQ(gioType(path), c.type) << c.name << " (gio info)";
    }
    // The answer is the desktop file's name. It ties both databases together: the type from the
    // MIME package must be the one that the desktop entry lists.
    EXPECT_EQ(query("GNOME", {"default", ours}), "veltrana.desktop");
}

TEST_F(DebianPackageTest, LintianFindsNoError) {
    if (QStandardPaths::findExecutable("lintian").isEmpty()) {
        GTEST_SKIP() << "lintian missing";
    }
    // Lintian leaves a cache file of its own in the temporary folder: the test's folder,
    // which goes with the test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", dir);
    const ProgramRun checked = RunProgram("lintian", {deb}, {}, environment);
    // Only lines that begin with "E: " fail the test; warnings, which start with "W: ", are
    // tolerated and appear in the message at most.
    EXPECT_EQ(QString::fromStdString(checked.output)
                  .contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
              false)
        << checked.output;
}

} // namespace
