// A form for the settings of one kind of driver: labelled fields for the attributes that
// matter, another view of the same keyword=value list as the text box.
#pragma once

#include <QWidget>

#include "odbc/data_source_ini.h"
#include "odbc/driver_attributes.h"

class QFormLayout;
class QLineEdit;

class CDriverSettingsForm : public QWidget {
    Q_OBJECT
public:
    // Save: what goes into odbc.ini. Test: what a connection test uses (also a password
    // that is not to be saved).
    enum class Purpose { Save, Test };

    using QWidget::QWidget;

    // Shows the values of the attributes in the fields.
    virtual void Load(const db::DataSourceAttributes& attributes) = 0;
    // Writes the fields into attributes; entries of other keywords stay as they are.
    virtual void Apply(db::DataSourceAttributes& attributes, Purpose purpose) const = 0;

protected:
    // A one-line field (line breaks cannot be typed or pasted) named name.
    static QLineEdit* NewLineEdit(QWidget* parent, const QString& name);
    // The same in a new row of layout.
    QLineEdit* AddLineEdit(QFormLayout* layout, const QString& label, const QString& name);
    static void LoadField(QLineEdit* edit, const db::DataSourceAttributes& attributes,
                          const db::AttributeField& field);
    static void ApplyField(const QLineEdit* edit, db::DataSourceAttributes& attributes,
                           const db::AttributeField& field);
};

// The form for the driver, or nullptr when it has none (keyword=value lines only).
CDriverSettingsForm* CreateDriverSettingsForm(const std::string& driver, QWidget* parent);
