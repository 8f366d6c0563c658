// The reason of a failed file operation: the C library's text where it is translated into
// the user's language, the program's German text for the common failures otherwise.
#include <gtest/gtest.h>

#include <locale.h>

#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/system_error_text.h"
#include "test_environment.h"

namespace {

// Sets the messages' locale for the life of the object and restores the one before.
class MessagesLocale {
public:
    explicit MessagesLocale(const char* name) : previous(::setlocale(LC_ALL, nullptr)) {
        set = ::setlocale(LC_ALL, name) != nullptr;
    }
    ~MessagesLocale() { ::setlocale(LC_ALL, previous.c_str()); }
    MessagesLocale(const MessagesLocale&) = delete;
    MessagesLocale& operator=(const MessagesLocale&) = delete;
    bool Set() const { return set; }

private:
    std::string previous;
    bool set = false;
};

TEST(SystemErrorText, UntranslatedCommonFailuresGetGermanReasons) {
    const MessagesLocale untranslated("C");
    ASSERT_TRUE(untranslated.Set());
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {EACCES, "Keine Berechtigung."},
        {EPERM, "Keine Berechtigung."},
        {ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei."},
        {EDQUOT, "Auf dem Datenträger ist kein Platz mehr frei."},
        {ENOENT, "Die Datei oder der Ordner existiert nicht."},
        {ENOTDIR, "Die Datei oder der Ordner existiert nicht."},
        {EROFS, "Das Dateisystem ist schreibgeschützt."},
        {EISDIR, "Das ist ein Ordner."},
        // A rarer failure keeps the library's text: a reason in English beats none.
        {EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SystemErrorText(c.error), c.reason) << c.error;
    }
}

// The German locale is compiled into the test's folder when the machine has its source
// (Debian's locales package); the library's German texts then win over the program's.
TEST(SystemErrorText, TranslatedLibraryTextsAreTakenAsTheyStand) {
    if (QStandardPaths::findExecutable("localedef").isEmpty() ||
        !QFileInfo::exists("/usr/share/i18n/locales/de_DE") ||
        !QFileInfo::exists("/usr/share/locale/de/LC_MESSAGES/libc.mo")) {
        GTEST_SKIP() << "no German locale source or C library translation";
    }
    const std::string folder = testenv::MakeTempDir("locales");
    const std::string compile =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    const char* before = std::getenv("LOCPATH");
    const std::string previousPath = before ? before : "";
    setenv("LOCPATH", folder.c_str(), 1);
    {
        const MessagesLocale german("de_DE.UTF-8");
        ASSERT_TRUE(german.Set());
        const struct {
            int error;
            const char* reason;
        } cases[] = {
            {EACCES, "Keine Berechtigung"},
            {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
            {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
            {EIO, "Eingabe-/Ausgabefehler"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(platform::SystemErrorText(c.error), c.reason) << c.error;
        }
    }
    if (before) {
        setenv("LOCPATH", previousPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
}

} // namespace
