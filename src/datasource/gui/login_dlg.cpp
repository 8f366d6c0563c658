/*
 * Asks for the user name and password in a modal dialog that can also close itself when nobody
 * answers. RunLoginDialog sets the texts, DoModal puts them into the fields, and accept takes them
 * back before closing. The countdown starts when the dialog is first shown and stops at the first
 * edit or on closing. Every result goes through done, which is where the timer ends.
 */
#include "datasource/gui/login_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gui/dialog_units.h"
#include "platform/message_box.h"

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Anmelden");
    setModal(true);
    const CDialogUnits units(font());
    units.SetDialogSize(this, 240, 119);

    QLabel* userLabel = units.AddStatic(this, "Benutzer&name:", 7, 10, 48, 8);
    userNameEdit = units.AddControl<QLineEdit>(this, 1340, 71, 7, 60, 14);
    userLabel->setBuddy(userNameEdit);
    QLabel* passwordLabel = units.AddStatic(this, "Pass&wort:", 7, 27, 32, 8);
    passwordEdit = units.AddControl<QLineEdit>(this, 1341, 71, 24, 60, 14);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(passwordEdit);
    units.AddStatic(
        this,
        "Ein hier angegebenes Passwort wird nicht dauerhaft gespeichert, sondern nur so "
        "lange, bis Sie das Programm beenden.",
        7, 55, 226, 16);
    units.AddStatic(
        this,
        "Falls Ihnen dieser Sicherheitsaspekt egal ist, ist es einfacher, diesen Dialog in "
        "Zukunft nicht mehr anzeigen zu lassen (Menüoption) und die entsprechenden "
        "Anmeldeinformationen stattdessen direkt in den Konfigurationsdaten der "
        "Datenquelle zu hinterlegen.",
        7, 79, 226, 32);
    units.AddOkCancel(this, 183, 7, 24);
    countdownLabel = units.AddControl<QLabel>(this, 1342, 183, 41, 50, 8);
    countdownLabel->setAlignment(Qt::AlignCenter);
    // textEdited reports only changes by the user; textChanged would also react to DoModal filling
    // the fields and count that as an answer.
    connect(userNameEdit, &QLineEdit::textEdited, this, &CLoginDlg::OnEdited);
    connect(passwordEdit, &QLineEdit::textEdited, this, &CLoginDlg::OnEdited);
    userNameEdit->setFocus();
    CDialogUnits::FitTexts(this);
}

int CLoginDlg::DoModal() {
    userNameEdit->setText(QString::fromStdString(userName));
    passwordEdit->setText(QString::fromStdString(password));
    // A known user only has the password left to type.
    if (!userName.empty() && password.empty()) {
        passwordEdit->setFocus();
    } else {
        userNameEdit->setFocus();
    }
    return exec();
}

void CLoginDlg::showEvent(QShowEvent* event) {
    // A dialog can receive more than one show event; the flag keeps a later one from starting the
    // countdown again after typing has stopped it.
    if (!initialised) {
        initialised = true;
        // Read only at the first show, so CloseWhenUnanswered has to be called before DoModal.
        if (closesItself) {
            countdown.Start(countdownLabel);
        }
    }
    QDialog::showEvent(event);
}

void CLoginDlg::OnTimer(std::uintptr_t id) {
    // Timers that do not belong to the countdown go on to the base class.
    if (!countdown.OnTimer(id)) {
        CMsgTarget::OnTimer(id);
    }
}

// Lets a cancel command close the dialog just as its button does. While the dialog is hidden, and
// for other commands, false reports the command as not handled.
bool CLoginDlg::OnCommand(unsigned commandId) {
    if (!isVisible()) {
        return false;
    }
    if (commandId == platform::IDCANCEL) {
        reject();
        return true;
    }
    return false;
}

// Someone is there to answer.
void CLoginDlg::OnEdited() {
    countdown.Stop();
}

// Both accept and reject end here, so no countdown is left running once the dialog has closed.
void CLoginDlg::done(int result) {
    countdown.Stop();
    QDialog::done(result);
}

void CLoginDlg::accept() {
    // Only accept copies the fields, so after a cancel UserName and Password still return the
    // texts that were set before.
    userName = userNameEdit->text().toStdString();
    password = passwordEdit->text().toStdString();
    done(platform::IDOK);
}

void CLoginDlg::reject() {
    done(platform::IDCANCEL);
}

namespace db {

int RunLoginDialog(std::string& userName, std::string& password, bool unattended, QWidget* parent) {
    CLoginDlg dialog(parent);
    if (unattended) {
        dialog.CloseWhenUnanswered();
    }
    dialog.SetUserName(userName);
    dialog.SetPassword(password);
    const int result = dialog.DoModal();
    // On any other result the caller's strings keep their values, whatever was typed.
    if (result == platform::IDOK) {
        userName = dialog.UserName();
        password = dialog.Password();
    }
    return result;
}

} // namespace db
