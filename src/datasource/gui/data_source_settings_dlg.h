// The settings of one data source, standing in for the driver's own setup dialog: the
// data source name (which the user may change), the driver and scope, a form for the
// driver's attributes (SQLite and PostgreSQL drivers) and the keyword=value text box,
// which the forms reach as "Erweitert" and other drivers show at once; "Verbindung
// testen" connects with what is entered, without saving it.
#pragma once

#include <QDialog>

#include "datasource/data_source_config.h"
#include "datasource/gui/driver_settings_form.h"

class CConnectionTestPanel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class CDataSourceSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataSourceSettingsDlg(const db::DataSourceForm& form, QWidget* parent = nullptr);

    // Runs the dialog; IDOK or IDCANCEL. After IDOK, Form() holds the edited values.
    int DoModal();
    void accept() override;
    void reject() override;

    // The attributes as entered in the view shown now.
    db::DataSourceAttributes CurrentAttributes(
        CDriverSettingsForm::Purpose purpose = CDriverSettingsForm::Purpose::Save) const;
    // Shows the keyword=value text box (advanced) or the driver's form with the same
    // attributes.
    void ShowAdvanced(bool advanced);
    bool IsAdvanced() const;

    const db::DataSourceForm& Form() const { return form; }

    // The dialog's controls.
    QLineEdit* NameEdit() const { return nameEdit; }
    QLabel* DriverLabel() const { return driverLabel; }
    CDriverSettingsForm* DriverForm() const { return driverForm; }
    QPlainTextEdit* AttributesEdit() const { return attributesEdit; }
    QPushButton* AdvancedButton() const { return advancedButton; }
    CConnectionTestPanel* TestPanel() const { return testPanel; }
    QPushButton* OkButton() const { return okButton; }

private:
    QWidget* MakeTextPage();
    // Shows page (the driver's form or the text box) and lets only it size the dialog.
    void ShowPage(QWidget* page);

    db::DataSourceForm form;

    QLineEdit* nameEdit = nullptr;
    QLabel* driverLabel = nullptr;
    CDriverSettingsForm* driverForm = nullptr; // nullptr for drivers without a form
    QPlainTextEdit* attributesEdit = nullptr;
    QPushButton* advancedButton = nullptr; // only with a form
    CConnectionTestPanel* testPanel = nullptr;
    QPushButton* okButton = nullptr;

    QStackedWidget* pages = nullptr;
    QWidget* textPage = nullptr;
};

namespace db {

// keyword=value lines for the dialog, and back (lines without '=' are dropped).
QString FormatAttributeLines(const DataSourceAttributes& attributes);
DataSourceAttributes ParseAttributeLines(const QString& text);

// Makes the stand-in for SQLConfigDataSource show CDataSourceSettingsDlg (over the active
// window); call once when the GUI starts.
void InstallDataSourceSettingsDialog();

} // namespace db
