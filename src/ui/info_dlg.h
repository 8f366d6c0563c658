// Dialog 100 "Info über Veltrana": the program icon, name, version and year with the
// rights notice, and what the program does.
#pragma once

#include <QDialog>

class QLabel;

class CInfoDlg : public QDialog {
    Q_OBJECT
public:
    // The project's version, the package's as well.
    static constexpr const char* kVersion = VELTRANA_VERSION;
    static constexpr const char* kYear = "2007";
    // Control 1202, the three-line text filled in at initialisation.
    static constexpr int kVersionControl = 1202;

    explicit CInfoDlg(QWidget* parent = nullptr);
    // Shows the dialog modally; the result is not used.
    int DoModal();

    // The text of control 1202 as shown.
    QString VersionText() const;

private:
    // Fills the template of control 1202 with the version and the year.
    void OnInitDialog();

    QLabel* versionText = nullptr;
};
