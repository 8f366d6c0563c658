/*
 * Asks which ODBC driver a new data source should use and whether it is for the current user or
 * for everyone. DoModal refills the driver list before the dialog opens, and accept stores the two
 * answers for the caller. Cancelling empties the driver name.
 */
#include "datasource/gui/new_data_source_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "datasource/data_source_list.h"
#include "platform/gui/dialog_units.h"
#include "platform/message_box.h"

CNewDataSourceDlg::CNewDataSourceDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Datenquelle anlegen");
    setModal(true);
    const CDialogUnits units(font());
    units.SetDialogSize(this, 275, 152);

    QLabel* driverLabel =
        units.AddStatic(this, "Bitte wählen Sie einen ODBC-&Treiber aus:", 7, 7, 175, 9);
    driverList = units.AddControl<QComboBox>(this, 1341, 7, 18, 175, 14);
    driverLabel->setBuddy(driverList);
    driverList->setEditable(false);
    units.AddStatic(this,
                    "Der Treiber bestimmt, wo die Daten liegen: \"SQLite3\" in einer Datei auf "
                    "diesem Rechner, \"PostgreSQL\" auf einem Server für mehrere Rechner.",
                    7, 35, 175, 34);
    // Sizes a little larger than the Windows dialog's, since the desktop font is wider.
    auto* group = new QGroupBox("Datenquelle soll ver&wendbar sein für", this);
    units.Place(group, 7, 73, 175, 30);
    // Both buttons lie within the group box, which reaches from 7 to 182 across and from 73 to 103
    // down: this one covers 14 to 114, the next 120 to 178.
    currentUserButton =
        units.AddControl<QRadioButton>(this, 1342, 14, 85, 100, 10, "den aktuellen Be&nutzer");
    everyoneButton = units.AddControl<QRadioButton>(this, 1343, 120, 85, 58, 10, "&jedermann");
    units.AddStatic(this,
                    "Im nächsten Schritt können Sie noch weitere Parameter angeben, insbesondere "
                    "den Ort, an dem die Daten gespeichert werden. Das kann, je nach Treiber, eine "
                    "Datei sein, ein Verzeichnis, oder eine Datenbank.",
                    7, 112, 261, 32);
    units.AddOkCancel(this, 218, 7, 24);
    CDialogUnits::FitTexts(this);
}

int CNewDataSourceDlg::DoModal() {
    // Runs on each call, so a reused dialog shows the drivers installed now and starts with fresh
    // choices.
    OnInitDialog();
    return exec();
}

void CNewDataSourceDlg::OnInitDialog() {
    std::vector<std::string> drivers = db::ListInstalledDrivers();
    std::sort(drivers.begin(), drivers.end(), [](const std::string& a, const std::string& b) {
        // Compared as QString, because ignoring case has to work for letters outside ASCII too.
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    driverList->clear();
    for (const std::string& name : drivers) {
        driverList->addItem(QString::fromStdString(name));
    }
    // A filled combo box would otherwise show its first entry; -1 leaves it empty, so the user has
    // to choose a driver deliberately.
    driverList->setCurrentIndex(-1);
    currentUserButton->setChecked(true);
}

void CNewDataSourceDlg::accept() {
    // Without a selection the dialog still closes with IDOK and driver keeps the value it had, so
    // IDOK alone does not tell that a driver was chosen.
    if (driverList->currentIndex() >= 0) {
        driver = driverList->currentText().toStdString();
    }
    systemWide = everyoneButton->isChecked() ? 1 : 0;
    done(platform::IDOK);
}

void CNewDataSourceDlg::reject() {
    // A name from an earlier accepted run does not outlast a cancel; systemWide is left as it was.
    driver.clear();
    done(platform::IDCANCEL);
}
