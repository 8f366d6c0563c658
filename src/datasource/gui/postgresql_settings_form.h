// The settings of a data source of the PostgreSQL drivers (psqlODBC): server, port,
// database, user, password and SSL mode. The password goes into odbc.ini only when the
// user asks for it, since it stays readable there.
#pragma once

#include "datasource/gui/driver_settings_form.h"

class QCheckBox;
class QComboBox;

class CPostgreSqlSettingsForm : public CDriverSettingsForm {
    Q_OBJECT
public:
    explicit CPostgreSqlSettingsForm(QWidget* parent = nullptr);

    // A password in the attributes checks "Kennwort speichern"; without one the check
    // mark goes and the password field keeps what was typed.
    void Load(const db::DataSourceAttributes& attributes) override;
    void Apply(db::DataSourceAttributes& attributes, Purpose purpose) const override;

    // The form's fields.
    QLineEdit* ServerEdit() const { return serverEdit; }
    QLineEdit* PortEdit() const { return portEdit; }
    QLineEdit* DatabaseEdit() const { return databaseEdit; }
    QLineEdit* UserEdit() const { return userEdit; }
    QLineEdit* PasswordEdit() const { return passwordEdit; }
    QCheckBox* StorePasswordBox() const { return storePasswordBox; }
    QComboBox* SslModeBox() const { return sslModeBox; }

private:
    QLineEdit* serverEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QLineEdit* databaseEdit = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* storePasswordBox = nullptr;
    QComboBox* sslModeBox = nullptr;
};
