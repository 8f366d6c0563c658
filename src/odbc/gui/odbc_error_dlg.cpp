/*
 * Shows an ODBC error text with OK and Cancel buttons and a countdown that can close it
 * unattended. The constructor only builds the controls; the first showEvent calls OnInitDialog,
 * which fills them and starts the countdown. Buttons, keys and commands end in accept or reject,
 * and both go through done, which stops the countdown before Qt closes the dialog. DoModal returns
 * the code given to done.
 */
#include "odbc/gui/odbc_error_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/gui/dialog_units.h"
#include "platform/message_box.h"

COdbcErrorDlg::COdbcErrorDlg(const std::string& message, QWidget* parent)
    : QDialog(parent), message(message) {
    setWindowTitle("ODBC-Fehler");
    setModal(true);
    const CDialogUnits units(font());
    units.SetDialogSize(this, 245, 125);

    okButton = units.AddOkCancel(this, 188, 87, 104);
    // AddOkCancel returns just the OK button; the other is looked up by its object name and is
    // null if no child has that name.
    cancelButton = findChild<QPushButton*>("2");
    autoCloseBox =
        units.AddControl<QCheckBox>(this, 1347, 7, 108, 111, 10, "Fenster auto&matisch schließen");
    countdownLabel = units.AddControl<QLabel>(this, 1349, 123, 109, 13, 8, "(10)");
    icon = units.AddControl<QLabel>(this, 1346, 7, 7, 20, 20);
    messageEdit = units.AddControl<QPlainTextEdit>(this, 1350, 43, 7, 195, 72);
    messageEdit->setReadOnly(true);
    messageEdit->setFrameShape(QFrame::NoFrame);
    messageEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    messageEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setFocusPolicy(Qt::StrongFocus);
    // Uses clicked, not toggled: setChecked in OnInitDialog does not emit it, so checking the box
    // there cannot stop the countdown.
    connect(autoCloseBox, &QCheckBox::clicked, this, &COdbcErrorDlg::OnAutoCloseClicked);
    // Comes last, when the controls and their texts exist.
    CDialogUnits::FitTexts(this);
}

int COdbcErrorDlg::DoModal() {
    return exec();
}

void COdbcErrorDlg::showEvent(QShowEvent* event) {
    // Qt sends a show event each time the dialog is shown again; without the flag the countdown
    // would start anew and the box would be checked again.
    if (!initialised) {
        initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void COdbcErrorDlg::OnInitDialog() {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    // The records are separated by "\r\n"; the edit shows one record per line.
    messageEdit->setPlainText(QString::fromStdString(message).replace("\r\n", "\n"));
    autoCloseBox->setChecked(true);
    countdown.Start(countdownLabel);
    okButton->setFocus();
}

void COdbcErrorDlg::OnTimer(std::uintptr_t id) {
    // Timers that are not the countdown's go on to the base class.
    if (!countdown.OnTimer(id)) {
        CMsgTarget::OnTimer(id);
    }
}

bool COdbcErrorDlg::OnCommand(unsigned commandId) {
    // Once hidden, the dialog takes no more commands, so a late one cannot set its result a second
    // time.
    if (!isVisible()) {
        return false;
    }
    if (commandId == platform::IDOK) {
        accept();
        return true;
    }
    if (commandId == platform::IDCANCEL) {
        reject();
        return true;
    }
    return false;
}

void COdbcErrorDlg::OnAutoCloseClicked() {
    countdown.Stop();
}

void COdbcErrorDlg::accept() {
    // Passes the platform's codes instead of Qt's Accepted and Rejected, since exec hands this
    // number to DoModal's caller.
    done(platform::IDOK);
}

void COdbcErrorDlg::reject() {
    done(platform::IDCANCEL);
}

// The timer ends with the dialog's window.
void COdbcErrorDlg::done(int result) {
    countdown.Stop();
    QDialog::done(result);
}
