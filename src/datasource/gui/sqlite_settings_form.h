// The settings of a data source of the SQLite drivers: the database file (which may be a
// new one) and the time the driver waits for a locked database.
#pragma once

#include "datasource/gui/driver_settings_form.h"

class QPushButton;

class CSqliteSettingsForm : public CDriverSettingsForm {
    Q_OBJECT
public:
    explicit CSqliteSettingsForm(QWidget* parent = nullptr);

    void Load(const db::DataSourceAttributes& attributes) override;
    void Apply(db::DataSourceAttributes& attributes, Purpose purpose) const override;

    // The file chooser; it may name a file that does not exist yet.
    void OnBrowse();

    // The form's fields.
    QLineEdit* FileEdit() const { return fileEdit; }
    QPushButton* BrowseButton() const { return browseButton; }
    QLineEdit* TimeoutEdit() const { return timeoutEdit; }

private:
    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QLineEdit* timeoutEdit = nullptr;
};
