// The settings of one data source, standing in for the driver's own setup dialog: the
// data source name (which the user may change), the driver and scope, and the driver's
// keyword=value attributes, one per line.
#pragma once

#include <QDialog>

#include "db/data_source_config.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDataSourceSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataSourceSettingsDlg(const db::DataSourceForm& form, QWidget* parent = nullptr);

    // Runs the dialog; IDOK or IDCANCEL. After IDOK, form holds the edited values.
    int DoModal();
    void accept() override;
    void reject() override;

    db::DataSourceForm form;

    QLineEdit* nameEdit = nullptr;
    QLabel* driverLabel = nullptr;
    QPlainTextEdit* attributesEdit = nullptr;
    QPushButton* okButton = nullptr;
};

namespace db {

// keyword=value lines for the dialog, and back (lines without '=' are dropped).
QString FormatAttributeLines(const DataSourceAttributes& attributes);
DataSourceAttributes ParseAttributeLines(const QString& text);

// Makes the stand-in for SQLConfigDataSource show CDataSourceSettingsDlg (over the active
// window); call once when the GUI starts.
void InstallDataSourceSettingsDialog();

} // namespace db
