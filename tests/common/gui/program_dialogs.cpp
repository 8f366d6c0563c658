#include "program_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include "config/ostrel_doc.h"
#include "datasource/gui/connection_test_panel.h"
#include "datasource/gui/data_source_settings_dlg.h"
#include "datasource/gui/login_dlg.h"
#include "datasource/gui/new_data_source_dlg.h"
#include "datasource/login_help.h"
#include "odbc/gui/odbc_error_dlg.h"
#include "recording/recording_session.h"
#include "res/filled_text.h"
#include "res/strings.h"
#include "transfer/gui/transfer_progress_dialog.h"
#include "ui/ostrel_view.h"
#include "ui/server_properties_dlg.h"

namespace testenv {

namespace {

// How long a connection test on loopback may take at most.
constexpr int kTestResultWaitMs = 10000;

// The driver's messages as the error dialog shows them: long enough to wrap.
const char* const kOdbcMessage =
    "Zustand:08001,Systemeigener Fehler:101\r\n[unixODBC][Driver Manager]Data source name not "
    "found and no default driver specified, or the connection to the server could not be made";

// psqlODBC's words when the server wants a password and gets none.
const char* const kNoPasswordMessage =
    "Zustand:08001,Systemeigener Fehler:101\r\nconnection to server at \"db.example.org\" "
    "(192.0.2.10), port 5432 failed: fe_sendauth: no password supplied";

// A device list with one server selected, for the properties dialog to open on; made
// before the dialog and gone after it.
struct OneServerList {
    OneServerList() {
        auto server = std::make_unique<RfidServer>();
        server->host = "rfid-tor-1.lager.local";
        server->password = "geheim";
        server->eventClass = 3;
        server->interval = 30;
        server->comment = "Tor 1 Nord";
        document.AddServer(std::move(server));
        view.AddServerRow(document.servers.back().get(), 0);
        view.SelectRow(0, true);
    }
    COstrelDoc document;
    CRecordingSession session;
    COstrelView view{document, session};
};

// The properties dialog of that server, as OnInitDialog fills it (its discovery query goes
// to the loopback address of the test's settings).
class PropertiesDialogOfOneServer : private OneServerList, public CServerPropertiesDlg {
public:
    PropertiesDialogOfOneServer() : CServerPropertiesDlg(view) { OnInitDialog(); }
};

std::unique_ptr<QWidget> SettingsDialog() {
    db::DataSourceForm form;
    form.name = "Q&Z RFID Tag Database";
    form.driver = "SQLite3";
    form.attributes = {{"Database", "/home/benutzer/.local/share/Veltrana/Q_Z.db"}};
    return std::make_unique<CDataSourceSettingsDlg>(form);
}

// A PostgreSQL server on loopback port 1, where nothing listens: its test fails at once
// with the driver's long message.
std::unique_ptr<QWidget> PostgreSqlSettingsDialog() {
    db::DataSourceForm form;
    form.name = "Q&Z RFID Tag Database";
    form.driver = "PostgreSQL Unicode";
    form.attributes = {{"Servername", "127.0.0.1"},
                       {"Port", "1"},
                       {"Database", "veltrana"},
                       {"Username", "veltrana"}};
    return std::make_unique<CDataSourceSettingsDlg>(form);
}

// "Verbindung testen" clicked and its result shown.
void ShowTestResult(QWidget& window) {
    auto& dialog = static_cast<CDataSourceSettingsDlg&>(window);
    dialog.TestPanel()->TestButton()->click();
    QElapsedTimer clock;
    clock.start();
    while (dialog.TestPanel()->IsTesting() && clock.elapsed() < kTestResultWaitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents();
}

// An export of 10,000 counted events after its fourth block.
void ShowExportShare(QWidget& window) {
    static_cast<transfer::CTransferProgressDialog&>(window).Show(4000, 4000, 10000);
}

// The message of a complete export that no program of the desktop opens.
std::unique_ptr<QWidget> ExportNotOpenedMessage() {
    return std::make_unique<QMessageBox>(
        QMessageBox::Information, QString::fromStdString(res::LoadStr(res::str::ProgramTitle)),
        QString::fromStdString(res::Filled(res::LoadStr(res::str::ExportNotOpened),
                                           {"12345", "/home/benutzer/Tor 1 Nord.txt"})),
        QMessageBox::Ok);
}

std::unique_ptr<QWidget> MessageBox226() {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QString::fromStdString(res::LoadStr(res::str::ProgramTitle)),
        QString::fromStdString(res::LoadStr(res::str::WrongFileFormat)), QMessageBox::Ok);
    return box;
}

} // namespace

const std::vector<ProgramDialog>& ProgramDialogs() {
    static const std::vector<ProgramDialog> dialogs = {
        {"login", [] { return std::make_unique<CLoginDlg>(); }},
        {"odbc_error", [] { return std::make_unique<COdbcErrorDlg>(kOdbcMessage); }},
        {"odbc_error_no_password",
         [] { return std::make_unique<COdbcErrorDlg>(db::WithPasswordHint(kNoPasswordMessage)); }},
        {"new_data_source", [] { return std::make_unique<CNewDataSourceDlg>(); }},
        {"data_source_settings", SettingsDialog},
        {"data_source_settings_tested", SettingsDialog, ShowTestResult},
        {"postgresql_settings", PostgreSqlSettingsDialog},
        {"postgresql_settings_tested", PostgreSqlSettingsDialog, ShowTestResult},
        {"message_226", MessageBox226},
        {"server_properties", [] { return std::make_unique<PropertiesDialogOfOneServer>(); }},
        {"import_progress",
         [] {
             return std::make_unique<transfer::CTransferProgressDialog>(
                 nullptr, transfer::TransferKind::Import);
         }},
        {"export_progress",
         [] {
             return std::make_unique<transfer::CTransferProgressDialog>(
                 nullptr, transfer::TransferKind::Export);
         },
         ShowExportShare},
        {"message_export_not_opened", ExportNotOpenedMessage},
    };
    return dialogs;
}

} // namespace testenv

namespace testenv {

void ForEachProgramDialog(double fontScale,
                          const std::function<void(const std::string&, QWidget&)>& look) {
    const QFont desktopFont = QApplication::font();
    QFont scaled = desktopFont;
    scaled.setPointSizeF(desktopFont.pointSizeF() * fontScale);
    QApplication::setFont(scaled);
    for (const ProgramDialog& dialog : ProgramDialogs()) {
        std::unique_ptr<QWidget> window = dialog.make();
        window->show();
        QApplication::processEvents();
        // The geometry the user sees: a layout that a font change asked to redo is redone
        // at the next turn of the event loop.
        if (window->layout()) {
            window->layout()->activate();
        }
        QApplication::processEvents();
        if (dialog.prepare) {
            dialog.prepare(*window);
            if (window->layout()) {
                window->layout()->activate();
            }
            QApplication::processEvents();
        }
        look(dialog.name, *window);
        window->close();
    }
    QApplication::setFont(desktopFont);
}

} // namespace testenv
