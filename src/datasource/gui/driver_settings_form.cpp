/*
 * Provides what the settings forms of the individual drivers share, and chooses the form for a
 * driver. The helpers create one-line fields and carry single attributes between a field and the
 * keyword=value list; the driver's form decides which attributes those are.
 */
#include "datasource/gui/driver_settings_form.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "datasource/gui/postgresql_settings_form.h"
#include "datasource/gui/sqlite_settings_form.h"

QLineEdit* CDriverSettingsForm::NewLineEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Matches text of any length without CR or LF, since a line break would split an entry in the
    // line-based settings. Being static, the expression is built once for all fields.
    static const QRegularExpression oneLine("[^\\r\\n]*");
    edit->setValidator(new QRegularExpressionValidator(oneLine, edit));
    return edit;
}

QLineEdit* CDriverSettingsForm::AddLineEdit(QFormLayout* layout, const QString& label,
                                            const QString& name) {
    QLineEdit* edit = NewLineEdit(this, name);
    layout->addRow(label, edit);
    return edit;
}

void CDriverSettingsForm::LoadField(QLineEdit* edit, const db::DataSourceAttributes& attributes,
                                    const db::AttributeField& field) {
    // An attribute that is not in the list empties the field, so no text of an earlier load
    // remains.
    edit->setText(QString::fromStdString(db::FieldValue(attributes, field).value_or("")));
}

void CDriverSettingsForm::ApplyField(const QLineEdit* edit, db::DataSourceAttributes& attributes,
                                     const db::AttributeField& field) {
    db::StoreFieldValue(attributes, field, edit->text().toStdString());
}

CDriverSettingsForm* CreateDriverSettingsForm(const std::string& driver, QWidget* parent) {
    switch (db::FormForDriver(driver)) {
    case db::DriverForm::Sqlite:
        return new CSqliteSettingsForm(parent);
    case db::DriverForm::PostgreSql:
        return new CPostgreSqlSettingsForm(parent);
    case db::DriverForm::Text:
        break;
    }
    // Reached for drivers that are edited as text only; callers have to check for nullptr.
    return nullptr;
}
