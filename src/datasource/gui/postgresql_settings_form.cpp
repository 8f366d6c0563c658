#include "datasource/gui/postgresql_settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace {

struct SslMode {
    const char* value;
    const char* text;
};

// psqlODBC's SSL modes; the empty value leaves the choice to the driver.
constexpr SslMode kSslModes[] = {
    {"", "Vorgabe des Treibers"},
    {"disable", "disable: unverschlüsselt"},
    {"allow", "allow: verschlüsselt, wenn der Server es verlangt"},
    {"prefer", "prefer: verschlüsselt, wenn der Server es kann"},
    {"require", "require: nur verschlüsselt"},
    {"verify-ca", "verify-ca: verschlüsselt, Zertifikat geprüft"},
    {"verify-full", "verify-full: verschlüsselt, Zertifikat und Servername geprüft"},
};

} // namespace

CPostgreSqlSettingsForm::CPostgreSqlSettingsForm(QWidget* parent) : CDriverSettingsForm(parent) {
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    serverEdit = AddLineEdit(layout, "&Server:", "server");
    portEdit = AddLineEdit(layout, "&Port:", "port");
    portEdit->setValidator(new QIntValidator(1, 65535, portEdit));
    portEdit->setPlaceholderText("5432");
    databaseEdit = AddLineEdit(layout, "&Datenbank:", "database");
    userEdit = AddLineEdit(layout, "&Benutzer:", "user");
    passwordEdit = AddLineEdit(layout, "&Kennwort:", "password");
    passwordEdit->setEchoMode(QLineEdit::Password);
    storePasswordBox = new QCheckBox("Kennwort in odbc.ini spei&chern", this);
    storePasswordBox->setObjectName("storePassword");
    layout->addRow(QString(), storePasswordBox);
    // Broken by hand rather than wrapped: a wrapped label in a form on a stacked page
    // gets too little height.
    auto* passwordHint =
        new QLabel("Das Feld \"Kennwort\" gilt für \"Verbindung testen\". Gespeichert wird\n"
                   "es nur mit dem Häkchen darüber, und dann lesbar in der Datei odbc.ini\n"
                   "für jeden, der diese Datei lesen kann. Ohne gespeichertes Kennwort\n"
                   "fragt das Programm danach, wenn \"Anmeldung erforderlich?\" im Menü\n"
                   "\"ODBC\" eingeschaltet ist.",
                   this);
    passwordHint->setObjectName("passwordHint");
    layout->addRow(QString(), passwordHint);

    sslModeBox = new QComboBox(this);
    sslModeBox->setObjectName("sslMode");
    for (const SslMode& mode : kSslModes) {
        sslModeBox->addItem(QString::fromUtf8(mode.text), QString::fromUtf8(mode.value));
    }
    layout->addRow("SSL-&Modus:", sslModeBox);
}

void CPostgreSqlSettingsForm::Load(const db::DataSourceAttributes& attributes) {
    LoadField(serverEdit, attributes, db::fields::kPgServer);
    LoadField(portEdit, attributes, db::fields::kPgPort);
    LoadField(databaseEdit, attributes, db::fields::kPgDatabase);
    LoadField(userEdit, attributes, db::fields::kPgUser);
    const auto password = db::FieldValue(attributes, db::fields::kPgPassword);
    storePasswordBox->setChecked(password.has_value());
    if (password) {
        passwordEdit->setText(QString::fromStdString(*password));
    }
    const QString sslMode =
        QString::fromStdString(db::FieldValue(attributes, db::fields::kPgSslMode).value_or(""));
    // A value this form does not offer is shown and kept as it is.
    if (sslModeBox->findData(sslMode) < 0) {
        sslModeBox->addItem(sslMode, sslMode);
    }
    sslModeBox->setCurrentIndex(sslModeBox->findData(sslMode));
}

void CPostgreSqlSettingsForm::Apply(db::DataSourceAttributes& attributes, Purpose purpose) const {
    ApplyField(serverEdit, attributes, db::fields::kPgServer);
    ApplyField(portEdit, attributes, db::fields::kPgPort);
    ApplyField(databaseEdit, attributes, db::fields::kPgDatabase);
    ApplyField(userEdit, attributes, db::fields::kPgUser);
    if (purpose == Purpose::Test || storePasswordBox->isChecked()) {
        ApplyField(passwordEdit, attributes, db::fields::kPgPassword);
    } else {
        db::RemoveField(attributes, db::fields::kPgPassword);
    }
    db::StoreFieldValue(attributes, db::fields::kPgSslMode,
                        sslModeBox->currentData().toString().toStdString());
}
