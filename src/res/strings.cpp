// The German string table: every user-visible text of the program under its resource
// number. "\n" is a real line feed; a command prompt is its status-bar text, "\n", and its
// toolbar tooltip. Menu labels (with their "\t" shortcut part) belong to the menus, not
// here. Numbers that are not listed (for instance 287, 291 or 555) are deliberately absent
// and load as empty text.
#include "res/strings.h"

#include <map>

namespace res {

namespace {

const std::map<unsigned, std::string>& Table() {
    static const std::map<unsigned, std::string> table = {
        // Document template 128: window title, document name, new-document name,
        // filter name, extension, file type id, file type name.
        {128, "Veltrana\n\nVeltrana\nKonfigurationsdateien (*.ini)\n.ini\nVeltrana.Document\n"
              "Konfigurationsdatei"},
        // Tooltip of the notification-area icon.
        {129, "Veltrana - Ereigniserfassung läuft."},
        // The tray icon's tooltip once recording has stopped.
        {1230, "Veltrana - Ereigniserfassung gestoppt."},

        // Device list column titles, split at "|" (column 0 has the empty title).
        {192, "|Adresse|Port|Passwort?|Ereignisse|Intervall|Beschreibung|Status"},
        // File dialog filter names of export and import.
        {193, "Text (Tab-getrennt)"},
        {194, "Alle Dateien"},

        // Messages.
        {225, "Fehler beim Initialisieren der Windows-Sockets."},
        {226, "Die ausgewählte Datei entspricht nicht dem erwarteten Format."},
        {227, "Die angegebene Datenquelle existiert nicht."},
        {240, "Datenimport fügt Ereignisse zur Datenbank hinzu. Dieser Vorgang lässt sich nicht "
              "rückgängig machen. Vermeiden Sie es bitte insbesondere, Daten in dieselbe "
              "Datenbank zurück zu importieren, aus der sie exportiert wurden, da dies zu "
              "Duplikaten führt."},
        // Title of the export file dialog.
        {272, "Sensordaten exportieren"},

        // Event classes: the name of class c is string 287 + c.
        {288, "gepufferte"},
        {289, "direkt gemeldete"},
        {290, "alle"},

        // Device list cells and status texts.
        {324, "ja"},
        {325, "Passwort erforderlich"},
        {326, "falsches Passwort"},
        {327, "Namensauflösung..."},
        {328, "Verbindungsaufbau..."},
        {330, "%d gepufferte Ereignisse, %d direkt gemeldete, %d ungültig"},
        {331, "Verbindung getrennt"},
        {332, "deaktiviert"},
        {333, "Datenbankzugriff..."},
        {334, "%d Ereignisse, %d kommend, %d von heute"},
        {335, "offline, %d Ereignisse bisher, %d ungültig"},
        // The connection test of the data source settings.
        {340, "Verbindung wird getestet..."},
        {341, "Die Verbindung wurde hergestellt."},
        {342, "Die Verbindung ist fehlgeschlagen (SQLSTATE %s):\n%s"},
        {343, "Die Verbindung ist fehlgeschlagen."},
        {344, "Der Wert von \"%s\" enthält ein Semikolon oder beginnt mit \"{\"; so kann der "
              "Treiber ihn beim Verbindungstest nicht annehmen."},
        {345, "Den Ordner der Datenbankdatei gibt es nicht:\n%s\nLegen Sie ihn an, oder wählen "
              "Sie eine Datei in einem vorhandenen Ordner."},

        // Progress and result of long exports and imports.
        {1101, "%d Ereignisse exportiert..."},
        {1102, "%d Ereignisse importiert..."},
        {1103, "%d Zeilen der Datei enthielten kein gültiges Ereignis (zu kurz, keine TagID aus "
               "16 Hexadezimalziffern oder kein gültiges Datum) und wurden beim Import "
               "übersprungen."},
        // The import's progress window and how it ended early.
        {1110, "Daten importieren"},
        {1111, "Der Import endet nach dem laufenden Block..."},
        {1112, "Der Import wurde abgebrochen. %d Ereignisse wurden gespeichert."},
        {1113, "Der Import wurde beendet, weil die Verbindung zur Datenbank getrennt wurde. "
               "%d Ereignisse wurden gespeichert."},
        {1114, "Das Ereignis in Zeile %d der Datei wurde nicht gespeichert; der Import endete "
               "dort. %d Ereignisse wurden gespeichert."},
        // The export's progress window, its cancel, and a target that is no file to write.
        {1120, "Daten exportieren"},
        {1121, "Der Export endet nach dem laufenden Block..."},
        {1122, "Der Export wurde abgebrochen. %d Ereignisse wurden geschrieben; die Datei ist "
               "unvollständig."},
        {1123, "Das Ziel ist keine gewöhnliche Datei (zum Beispiel eine benannte Pipe)."},
        // A complete export that no program of the desktop opens: its count and path.
        {1124, "Die Datei mit %d exportierten Ereignissen ist geschrieben, aber es ist kein "
               "Programm eingerichtet, das sie öffnen kann. Sie liegt in:\n%s"},

        // The database while recording: status bar and tray tip; the event journal.
        {360, "Datenbank nicht erreichbar - %d Ereignisse warten im Journal"},
        {361, "Datenbank wieder erreichbar - %d Ereignisse werden nachgetragen"},
        {362, "%d Ereignisse warten im Journal auf den nächsten Start der Aufzeichnung"},
        {363, "Das Ereignisjournal kann nicht geschrieben werden:\n%s\n\nDie Aufzeichnung läuft "
              "weiter. Solange die Datenbank nicht erreichbar ist, gehen Ereignisse verloren; "
              "RFID-Server mit gepufferten Ereignissen behalten ihren Puffer."},
        {364, "Der Datenträger ist voll."},
        {365, "Keine Schreibberechtigung."},
        {366, "Der Ordner fehlt, oder an seiner Stelle steht eine Datei."},
        {367, "Systemfehler %d."},
        {368, "Datenbankfehler - %d Ereignisse warten im Journal, die Aufzeichnung versucht es "
              "weiter"},
        {369, "Die Datenbank hat ein Ereignis abgelehnt:\n%s\n\nEs steht mit dieser Meldung in "
              "%s und kann von dort importiert werden, wenn die Ursache behoben ist. Weitere "
              "abgelehnte Ereignisse kommen ohne Meldung in dieselbe Datei."},
        {370, "Im Ereignisjournal %s:\n%s\nWas davon schon in der Datenbank steht, sagt die "
              "Datenbank selbst: %d Ereignisse werden nachgetragen."},
        {371, "Datenbank antwortet nicht - %d Ereignisse warten im Journal"},

        // Servers beyond the descriptors the process may open: status cell and message.
        {380, "nicht verbunden: Limit offener Dateien erreicht"},
        {382, "nicht aufgezeichnet: die Datenbank nimmt den Server nicht in Devices auf"},
        {383, "Server %s:%s wird nicht aufgezeichnet, die Datenbank nimmt ihn nicht in Devices "
              "auf: %s"},
        {381, "%d von %d RFID-Servern werden nicht verbunden: Das Limit offener Dateien dieses "
              "Programms (%d) reicht nur für %d Verbindungen. Die übrigen Server werden "
              "aufgezeichnet.\n\nJe RFID-Server braucht das Programm eine Datei, dazu %d für "
              "Datenbank, Journal, Anzeige und Dialoge. Erhöhen Sie das Limit vor dem Start des "
              "Programms: in der Shell mit \"ulimit -n ANZAHL\" (bis zur harten Grenze, "
              "\"ulimit -Hn\"), für einen systemd-Dienst mit \"LimitNOFILE=ANZAHL\" in seiner "
              "Unit-Datei."},

        // Input that the properties dialog refuses, a server listed twice ("%1" host and
        // port), help and browser without a browser ("%1" the manual's path or the server's
        // address), the login's hint for a missing password.
        {1200, "Bitte geben Sie bei „Hostname oder IP-Adresse“ den Namen oder die Adresse des "
               "RFID-Servers ein."},
        {1201, "Bitte geben Sie bei „TCP-Port“ eine Zahl von 1 bis 65535 ein."},
        {1202, "Bitte geben Sie bei „Verbindungsaufbau alle“ eine Zahl von 2 bis 240 Minuten "
               "ein."},
        {1203, "Bitte geben Sie bei „Gepufferte Daten abrufen alle“ eine Zahl von 10 bis 60 "
               "Sekunden ein."},
        {1204, "Der RFID-Server %1 steht mehrmals in der Konfiguration. Seine Ereignisse werden "
               "nur einmal abgerufen; alle seine Zeilen zeigen denselben Status."},
        {1205, "Es ist kein Web-Browser eingerichtet, der die Hilfe anzeigen kann.\n\nDas "
               "Handbuch liegt in:\n%1"},
        {1206, "Das Handbuch wurde nicht gefunden. Es gehört nach "
               "/usr/share/doc/veltrana/index.html."},
        {1207, "Es ist kein Web-Browser eingerichtet, der die Verbindung zu %1 öffnen kann."},
        {1208, "Der Datenbankserver verlangt ein Kennwort. Geben Sie es bei der Anmeldung ein "
               "(„ODBC“ → „Anmeldung erforderlich?“) oder legen Sie es in ~/.pgpass ab (Zeile "
               "Server:Port:Datenbank:Benutzer:Kennwort, Dateirechte 600)."},
        {1250, "Die Konfiguration %s enthält Kennwörter von RFID-Servern und ist für andere "
               "Benutzer lesbar. Schützen Sie sie mit: chmod 600 %s"},
        {1270, "Der Import schreibt über ODBC statt mit COPY: %s"},

        // Recording without a desktop (veltrana-recorder), and one recording of a
        // configuration into a data source at a time.
        {390, "Die Konfiguration %s wird schon in die Datenquelle \"%s\" aufgezeichnet, von "
              "veltrana-recorder oder einem anderen Veltrana. Beenden Sie jene Aufzeichnung "
              "zuerst."},
        {392, "veltrana-recorder zeichnet %s schon auf."},
        {393, "Aufzeichnung läuft: %s in die Datenquelle \"%s\"."},
        {394, "Aufzeichnung beendet."},
        {395, "Kein veltrana-recorder zeichnet %s auf."},
        {396, "XDG_RUNTIME_DIR fehlt: ohne Laufzeitordner gibt es keine Abfrage mit --status, "
              "und eine zweite Aufzeichnung derselben Konfiguration wird nicht erkannt."},
        {397, "veltrana braucht eine grafische Arbeitsumgebung (DISPLAY oder WAYLAND_DISPLAY "
              "fehlt). Ohne Desktop zeichnet \"veltrana-recorder DATEI.ini\" auf."},
        {398, "Die Abfrage mit --status ist nicht möglich: Socket %s: %s"},
        {440, "Bereit – %s Server verbunden, %s Ereignisse im Journal"},
        {441, "Datenbank nicht erreichbar seit %s – %s Ereignisse im Journal, %s Server verbunden"},
        {442, "Datenbank angehalten nach einem Fehler – %s Ereignisse im Journal warten auf den "
              "nächsten Start, %s Server verbunden"},
        {443, "Datenbank wieder erreichbar – %s Ereignisse im Journal werden nachgetragen, %s "
              "Server verbunden"},
        {444, "Datenbankfehler – %s Ereignisse im Journal, neuer Versuch folgt, %s Server "
              "verbunden"},
        {445, "Server %s verbunden."},
        {446, "Server %s verloren: %s"},
        {447, "Dazu %s weitere Server verbunden und %s weitere verloren."},
        {448, "Die Konfiguration %s kann nicht gelesen werden: %s"},
        {449, "Die Konfiguration %s hat nicht das erwartete Format: %s"},
        {450, "Die Datenquelle \"%s\" der Einstellungen gibt es nicht (Datenquellen des Benutzers: "
              "%s)."},
        {451, "Der Ordner %s (%s) kann nicht angelegt oder beschrieben werden: %s"},
        {452, "Konfiguration %s neu gelesen: %s Server hinzugefügt, %s entfernt, %s geändert."},
        {453, "Konfiguration %s neu gelesen: unverändert."},
        {454, "Konfiguration %s nicht übernommen, die bisherige gilt weiter."},
        {455, "Metriken unter http://%s/metrics"},
        {456, "Die Metriken können nicht unter %s angeboten werden: %s"},
        {457, "Ungültige Adresse für --metrics: \"%s\" (erwartet ADRESSE:PORT, etwa "
              "127.0.0.1:9464)."},
        {458, "Die Datenquelle \"%s\" kann nicht in %s angelegt werden: %s"},
        {459, "Die Aufzeichnung von %s kann nicht beginnen: die Datenquelle \"%s\" ist nicht "
              "nutzbar."},
        {460, "der ODBC-Treiber SQLite3 ist nicht installiert"},
        {461, "Journal"},
        {462, "Datenbank %s"},
        // What "veltrana --help" prints.
        {1240, "Aufruf: veltrana [-R] [DATEI.ini]\n"
               "\n"
               "Zeichnet die Tag-Ereignisse von RFID-Servern im Netzwerk in einer\n"
               "ODBC-Datenbank auf.\n"
               "\n"
               "  DATEI.ini  die Konfigurationsdatei, die geöffnet wird (ohne Angabe die "
               "zuletzt\n"
               "             geöffnete)\n"
               "  -R, /R     die Aufzeichnung sofort starten und das Fenster minimieren (in "
               "den\n"
               "             Infobereich, wenn die Arbeitsumgebung einen hat)\n"
               "  --help     diesen Text anzeigen und beenden\n"
               "\n"
               "Ohne grafische Arbeitsumgebung zeichnet \"veltrana-recorder DATEI.ini\" "
               "auf.\n"},

        // Socket error texts (shown as "[code] text").
        {512, "ungültiger Parameter"},
        {513, "Verbindung abgewiesen"},
        {514, "Unbekannter Hostname"},
        {515, "Kann die gewünschte Adresse nicht zuweisen"},
        {516, "Zeitüberschreitung beim Verbindungsaufbau"},
        {517, "Verbindung abgebrochen"},

        // Command prompts of the program's own commands.
        {32773, "RFID-Server im Netzwerk zur Konfigurationsliste hinzufügen.\nNeuer RFID-Server"},
        {32774, "Sensoreigenschaften bearbeiten.\nSensoreigenschaften"},
        {32775, "Schließt einzelne Geräte von der Verwendung aus, ohne sie aus der Liste zu "
                "entfernen.\nGerät (de-)aktivieren"},
        {32778, "Fragt beim Verbinden mit der Datenbank nach Anmeldeinformationen."},
        {32779, "Verhindert versehentliches Auswählen einer anderen Datenquelle.\nAuswahl sperren"},
        {32780, "Name der zu verwendenden ODBC-Datenquelle.\nODBC-Datenquelle"},
        {32781, "Einstellungen des ODBC-Treibers bearbeiten (Datei/Datenbank auswählen usw.).\n"
                "ODBC-Einstellungen"},
        {32786, "Exportiert die Ereignisse eines Geräts als Textdatei.\nEreignisse exportieren"},
        {32788, "Beginnt/beendet das Schreiben von Tag-Ereignissen in die Datenbank.\n"
                "Aufzeichnung Start/Stop"},
        {32790, "Passt die Breite der Tabellenspalten an ihren Inhalt an."},
        {32793, "Ermittelt die Anzahl aufgezeichneter Ereignisse in der Datenbank.\n"
                "Datenbank-Statistik"},
        {32794, "Baut eine Web-Browser-Verbindung zum Gerät auf.\nWeb-Browser"},
        {32796, "Die ODBC-Datenquelle unter gleichem Namen, aber mit anderem Treiber neu anlegen."},
        {32799, "Importiert Ereignisdaten aus einer Textdatei.\nEreignisse importieren"},
        {32801, "Zeigt die Hilfedatei zum Programm an.\nHilfe"},

        // Program title and idle text of the status bar's message pane.
        {57344, "Veltrana"},
        {57345, "Bereit"},

        // Prompts of the framework's standard commands.
        {57600, "Erstellt ein neues Dokument.\nNeu"},
        {57601, "Öffnet ein bestehendes Dokument.\nÖffnen"},
        {57603, "Speichert das aktive Dokument.\nSpeichern"},
        {57632, "Markierte Elemente löschen.\nLöschen"},
        {57643, "Gelöschte Elemente wiederherstellen.\nRückgängig"},
        {57665, "Verlässt die Anwendung; fragt, ob Dokumente gespeichert werden sollen.\nBeenden"},

        // Status bar indicators (the framework's standard ids): caps, num and scroll lock.
        {59137, "UF"},
        {59138, "NUM"},
        {59139, "RF"},
    };
    return table;
}

} // namespace

const std::string& LoadStr(unsigned id) {
    static const std::string empty;
    auto it = Table().find(id);
    return it == Table().end() ? empty : it->second;
}

bool HasStr(unsigned id) {
    return Table().count(id) != 0;
}

} // namespace res
