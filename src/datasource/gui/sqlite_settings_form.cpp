#include "datasource/gui/sqlite_settings_form.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

CSqliteSettingsForm::CSqliteSettingsForm(QWidget* parent) : CDriverSettingsForm(parent) {
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    auto* fileRow = new QWidget(this);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileEdit = NewLineEdit(fileRow, "database");
    fileLayout->addWidget(fileEdit, 1);
    browseButton = new QPushButton("&Durchsuchen...", fileRow);
    browseButton->setObjectName("browse");
    fileLayout->addWidget(browseButton);
    layout->addRow("Daten&bankdatei:", fileRow);
    if (auto* label = qobject_cast<QLabel*>(layout->labelForField(fileRow))) {
        label->setBuddy(fileEdit);
    }
    connect(browseButton, &QPushButton::clicked, this, &CSqliteSettingsForm::OnBrowse);

    timeoutEdit = AddLineEdit(layout, "&Wartezeit bei Sperre (ms):", "timeout");
    timeoutEdit->setValidator(new QIntValidator(0, 2147483647, timeoutEdit));
    timeoutEdit->setPlaceholderText("Vorgabe des Treibers");
}

void CSqliteSettingsForm::Load(const db::DataSourceAttributes& attributes) {
    LoadField(fileEdit, attributes, db::fields::kSqliteDatabase);
    LoadField(timeoutEdit, attributes, db::fields::kSqliteTimeout);
}

void CSqliteSettingsForm::Apply(db::DataSourceAttributes& attributes, Purpose) const {
    ApplyField(fileEdit, attributes, db::fields::kSqliteDatabase);
    ApplyField(timeoutEdit, attributes, db::fields::kSqliteTimeout);
}

void CSqliteSettingsForm::OnBrowse() {
    QString start = fileEdit->text().trimmed();
    if (start.isEmpty()) {
        start = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Veltrana";
    }
    QFileDialog chooser(this, "Datenbankdatei wählen", start);
    chooser.setObjectName("databaseChooser");
    // A file that does not exist yet is fine: the driver creates it.
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.setDefaultSuffix("db");
    chooser.setNameFilters({"SQLite-Datenbanken (*.db *.sqlite *.sqlite3)", "Alle Dateien (*)"});
    if (QFileInfo(start).isFile() || !QFileInfo(start).exists()) {
        chooser.selectFile(start);
    }
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        fileEdit->setText(QDir::toNativeSeparators(chooser.selectedFiles().constFirst()));
    }
}
