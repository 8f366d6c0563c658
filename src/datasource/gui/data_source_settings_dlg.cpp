/*
 * Edits the name and driver attributes of one data source in a modal dialog, and connects that
 * dialog to the configuration code as its form handler. The attributes have up to two views, the
 * driver's form and a keyword=value text box, of which only the visible one is current. The member
 * form carries them across: switching views reads the old view into it and fills the new view from
 * it. Accepting stores the name and the visible view there, and the handler copies the result back
 * to its caller only after IDOK.
 */
#include "datasource/gui/data_source_settings_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "datasource/gui/connection_test_panel.h"
#include "platform/gui/dialog_owner.h"
#include "platform/message_box.h"

CDataSourceSettingsDlg::CDataSourceSettingsDlg(const db::DataSourceForm& form, QWidget* parent)
    : QDialog(parent), form(form) {
    setWindowTitle("ODBC-Datenquelle einrichten");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    layout->addLayout(fields);

    nameEdit = new QLineEdit(QString::fromStdString(form.name), this);
    nameEdit->setObjectName("name");
    fields->addRow("&Name der Datenquelle:", nameEdit);
    driverLabel = new QLabel(QString::fromStdString(form.driver), this);
    driverLabel->setObjectName("driver");
    fields->addRow("Treiber:", driverLabel);
    fields->addRow("Verwendbar für:",
                   new QLabel(form.systemWide ? "jedermann" : "den aktuellen Benutzer", this));

    // The driver's form and the text box show the same attributes; one at a time.
    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);
    // The result is nullptr for a driver without a form; the text page is then the only page and
    // no button for switching is made.
    driverForm = CreateDriverSettingsForm(form.driver, pages);
    if (driverForm) {
        driverForm->setObjectName("driverForm");
        driverForm->Load(form.attributes);
        pages->addWidget(driverForm);
    }
    // The page is created as a child of pages and filled from the member form, so both have to
    // exist by now.
    textPage = MakeTextPage();
    pages->addWidget(textPage);
    ShowPage(driverForm ? static_cast<QWidget*>(driverForm) : textPage);

    testPanel = new CConnectionTestPanel(
        form.driver, [this] { return CurrentAttributes(CDriverSettingsForm::Purpose::Test); },
        this);
    layout->addWidget(testPanel);
    if (driverForm) {
        // Made without a parent; AddButton gives it one, which then owns it.
        advancedButton = new QPushButton("Er&weitert");
        advancedButton->setObjectName("advanced");
        advancedButton->setCheckable(true);
        advancedButton->setAutoDefault(false);
        testPanel->AddButton(advancedButton);
        connect(advancedButton, &QPushButton::toggled, this, &CDataSourceSettingsDlg::ShowAdvanced);
    }

    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    okButton->setObjectName("1");
    okButton->setDefault(true);
    buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataSourceSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataSourceSettingsDlg::reject);
    // A data source needs a name.
    connect(nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton->setEnabled(!text.trimmed().isEmpty()); });
    // textChanged is not emitted for the text given to the constructor, so the first state is set
    // by hand.
    okButton->setEnabled(!nameEdit->text().trimmed().isEmpty());
    // The width is at least 100 average characters, for example 700 pixels at 7 pixels each; the 0
    // leaves the height to the size hint.
    resize(sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 100, 0)));
}

QWidget* CDataSourceSettingsDlg::MakeTextPage() {
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label =
        new QLabel("&Einstellungen des Treibers (Schlüsselwort=Wert, eines je Zeile):", page);
    layout->addWidget(label);
    attributesEdit = new QPlainTextEdit(db::FormatAttributeLines(form.attributes), page);
    attributesEdit->setObjectName("attributes");
    attributesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    attributesEdit->setTabChangesFocus(true);
    label->setBuddy(attributesEdit);
    layout->addWidget(attributesEdit);
    return page;
}

void CDataSourceSettingsDlg::ShowPage(QWidget* page) {
    // Only the page shown counts for the dialog's size: the text box's room would
    // otherwise stand empty below the short SQLite3 form.
    for (int index = 0; index < pages->count(); ++index) {
        QWidget* each = pages->widget(index);
        each->setSizePolicy(each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    pages->setCurrentWidget(page);
    // Tells the surrounding layout to ask for the size again, since the policies of the pages have
    // changed.
    pages->updateGeometry();
}

int CDataSourceSettingsDlg::DoModal() {
    // Returns the code that accept or reject passes to done.
    return exec();
}

bool CDataSourceSettingsDlg::IsAdvanced() const {
    return pages->currentWidget() == textPage;
}

// The form's values go into a copy, so asking for the attributes, for a test for instance, leaves
// the member form unchanged. ShowAdvanced and accept are the places that store the result.
db::DataSourceAttributes
CDataSourceSettingsDlg::CurrentAttributes(CDriverSettingsForm::Purpose purpose) const {
    if (IsAdvanced() || !driverForm) {
        return db::ParseAttributeLines(attributesEdit->toPlainText());
    }
    // The form changes its own entries; every other entry stays as the text box had it.
    db::DataSourceAttributes attributes = form.attributes;
    driverForm->Apply(attributes, purpose);
    return attributes;
}

void CDataSourceSettingsDlg::ShowAdvanced(bool advanced) {
    // Also ends the nested call that setChecked below causes through the toggled signal: by then
    // the page already matches.
    if (!driverForm || advanced == IsAdvanced()) {
        return;
    }
    // Has to come before ShowPage, because CurrentAttributes reads whichever page is visible.
    form.attributes = CurrentAttributes();
    if (advanced) {
        attributesEdit->setPlainText(db::FormatAttributeLines(form.attributes));
        ShowPage(textPage);
    } else {
        driverForm->Load(form.attributes);
        ShowPage(driverForm);
    }
    // Grown for a page that needs more room; a page that needs less keeps the size the
    // user sees.
    layout()->activate();
    // Takes the larger value in each direction: a window of 700 x 400 with a hint of 600 x 500
    // becomes 700 x 500.
    resize(size().expandedTo(sizeHint()));
    // After a click the button already has the right state; after a direct call of ShowAdvanced it
    // has to follow.
    if (advancedButton->isChecked() != advanced) {
        advancedButton->setChecked(advanced);
    }
}

void CDataSourceSettingsDlg::accept() {
    // The disabled button does not cover a direct call of accept, so the rule is checked here too;
    // the dialog then stays open.
    if (nameEdit->text().trimmed().isEmpty()) {
        return;
    }
    form.name = nameEdit->text().trimmed().toStdString();
    form.attributes = CurrentAttributes();
    // Calls done directly instead of QDialog::accept, so that exec returns the platform's codes,
    // which the caller compares with.
    done(platform::IDOK);
}

void CDataSourceSettingsDlg::reject() {
    done(platform::IDCANCEL);
}

namespace db {

QString FormatAttributeLines(const DataSourceAttributes& attributes) {
    QStringList lines;
    for (const auto& [keyword, value] : attributes) {
        lines.append(QString::fromStdString(keyword) + "=" + QString::fromStdString(value));
    }
    return lines.join('\n');
}

DataSourceAttributes ParseAttributeLines(const QString& text) {
    DataSourceAttributes attributes;
    for (const QString& line : text.split('\n')) {
        // Only the first '=' separates, so a value may contain more of them: "Options = a=b" gives
        // the keyword "Options" and the value "a=b".
        const qsizetype equals = line.indexOf('=');
        // Drops lines without '=' (-1) and lines that start with it (0). A keyword made of blanks
        // gets past this test and is dropped after trimming.
        if (equals <= 0) {
            continue;
        }
        const QString keyword = line.left(equals).trimmed();
        if (!keyword.isEmpty()) {
            // Entries keep the order of the lines, and a repeated keyword gives a second entry.
            attributes.emplace_back(keyword.toStdString(),
                                    line.mid(equals + 1).trimmed().toStdString());
        }
    }
    return attributes;
}

void InstallDataSourceSettingsDialog() {
    SetDataSourceFormHandler([](DataSourceForm& form) {
        CDataSourceSettingsDlg dialog(form, platform::DialogOwner());
        if (dialog.DoModal() != platform::IDOK) {
            // The caller's form is still untouched here, since the dialog worked on its own copy.
            return false;
        }
        form = dialog.Form();
        return true;
    });
}

} // namespace db
