// The dialog "Datenquelle anlegen" (dialog 102): the user picks an installed ODBC driver
// and whether the new data source is for the current user or for everyone.
#pragma once

#include <QDialog>

#include "datasource/data_source_choice.h"

class QComboBox;
class QRadioButton;

class CNewDataSourceDlg : public QDialog, public CDataSourceChoice {
    Q_OBJECT
public:
    explicit CNewDataSourceDlg(QWidget* parent = nullptr);

    // Runs the dialog; IDOK or IDCANCEL. driver is empty after "Abbrechen".
    int DoModal();
    // Opening: the installed drivers, none selected; "den aktuellen Benutzer" checked.
    void OnInitDialog();
    void accept() override;
    void reject() override;

    // The dialog's controls.
    QComboBox* DriverList() const { return driverList; }
    QRadioButton* CurrentUserButton() const { return currentUserButton; }
    QRadioButton* EveryoneButton() const { return everyoneButton; }

private:
    QComboBox* driverList = nullptr;           // 1341
    QRadioButton* currentUserButton = nullptr; // 1342
    QRadioButton* everyoneButton = nullptr;    // 1343
};
