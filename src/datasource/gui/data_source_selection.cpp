/*
 * Fills, reads and locks the combo box in which the user picks a data source. The box can hold a
 * name that is not in its list, so the text, not the selected index, is what counts.
 */
#include "datasource/gui/data_source_selection.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

#include "datasource/data_source_list.h"

namespace db {

void FillDataSourceList(QComboBox* box, const std::string& dataSourceName) {
    QStringList names;
    for (const std::string& name : ListDataSourceNames()) {
        names.append(QString::fromStdString(name));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Ignoring case puts "alpha" before "Beta", which a plain comparison would reverse.
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    box->clear();
    box->addItems(names);
    // Set after the refill, because clearing and adding items changes the text as well.
    box->setEditText(QString::fromStdString(dataSourceName));
    // The beginning of a long name stays in sight in the narrow box.
    if (box->lineEdit()) {
        box->lineEdit()->setCursorPosition(0);
    }
}

std::string ReadDataSourceName(const QComboBox* box) {
    return box->currentText().toStdString();
}

void OnLockSelection(QComboBox* box, CDatabaseSettings& settings) {
    settings.selectionLocked = settings.selectionLocked == 0 ? 1 : 0;
    // Without a box the setting is toggled all the same.
    if (box) {
        box->setEnabled(settings.selectionLocked == 0);
    }
}

void OnUpdateLockSelection(const CDatabaseSettings& settings, platform::CCmdUI& ui) {
    ui.SetCheck(settings.selectionLocked != 0 ? 1 : 0);
}

} // namespace db
