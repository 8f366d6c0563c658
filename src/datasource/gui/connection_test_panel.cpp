/*
 * Lets the user try the entered connection settings and shows the outcome below the button. A
 * click collects the attributes through the callback and hands them with the driver name to the
 * test run, which reports back through ShowResult. The button stays disabled between a successful
 * start and that report. ShowResult then enlarges the surrounding window where needed and emits
 * TestFinished.
 */
#include "datasource/gui/connection_test_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "datasource/login_help.h"
#include "res/strings.h"

CConnectionTestPanel::CConnectionTestPanel(std::string driver,
                                           std::function<db::DataSourceAttributes()> attributes,
                                           QWidget* parent)
    : QWidget(parent), driver(std::move(driver)), attributes(std::move(attributes)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buttonRow = new QHBoxLayout;
    testButton = new QPushButton("Verbindung &testen", this);
    testButton->setObjectName("testConnection");
    // Without this, Enter in a field of the surrounding dialog could press this button instead of
    // the dialog's default one.
    testButton->setAutoDefault(false);
    buttonRow->addWidget(testButton);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    resultLabel = new QLabel(this);
    resultLabel->setObjectName("testResult");
    resultLabel->setWordWrap(true);
    // Result texts may contain characters such as < and &, which Qt's automatic format detection
    // could take for markup.
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(resultLabel);
    connect(testButton, &QPushButton::clicked, this, &CConnectionTestPanel::OnTest);
}

void CConnectionTestPanel::OnTest() {
    const bool started =
        run.Start(driver, attributes(),
                  [this](const db::ConnectionTestResult& result) { ShowResult(result); });
    // When no run was started, the button and the last result stay as they are.
    if (!started) {
        return;
    }
    testButton->setEnabled(false);
    resultLabel->setText(QString::fromStdString(res::LoadStr(res::str::ConnectionTestRunning)));
}

void CConnectionTestPanel::GrowWindowToFit() {
    QWidget* dialog = window();
    QLayout* layout = dialog ? dialog->layout() : nullptr;
    if (!layout) {
        return;
    }
    // The wrapped result takes its lines from the rest of the window, whose minimum does
    // not count wrapped text: the window grows to the height every control asks for
    // instead, as far as the screen has room.
    layout->activate();
    int needed = layout->totalSizeHint().height();
    if (layout->hasHeightForWidth()) {
        // Wrapped text needs more lines in a narrower window, so the height is asked for at the
        // present width.
        needed = std::max(needed, layout->totalHeightForWidth(dialog->width()));
    }
    if (const QScreen* screen = dialog->screen()) {
        // The screen's room has to hold title bar and borders too: with 1040 pixels available and
        // a frame of 40, the content gets at most 1000.
        const int frame = dialog->frameGeometry().height() - dialog->height();
        needed = std::min(needed, screen->availableGeometry().height() - frame);
    }
    if (needed > dialog->height()) {
        dialog->resize(dialog->width(), needed);
    }
}

void CConnectionTestPanel::AddButton(QPushButton* button) {
    button->setParent(this);
    // The stretch stays the last item and keeps the buttons at the left: with the test button and
    // the stretch the count is 2, so the first added button goes to index 1.
    buttonRow->insertWidget(buttonRow->count() - 1, button);
}

void CConnectionTestPanel::ShowResult(const db::ConnectionTestResult& result) {
    testButton->setEnabled(true);
    resultLabel->setText(
        QString::fromStdString(db::WithPasswordHint(db::DescribeConnectionTest(result))));
    GrowWindowToFit();
    emit TestFinished(result.succeeded);
}
