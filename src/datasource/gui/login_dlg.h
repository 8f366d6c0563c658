// The login dialog (dialog 103 "Anmelden"), shown before connecting while a login is
// required. The password typed here lives only in memory until the program ends. At an
// unattended start it counts down as the ODBC error dialog does and closes itself as
// "Abbrechen" when nobody answers; typing into it stops the countdown.
#pragma once

#include <QDialog>

#include <string>

#include "platform/gui/dialog_countdown.h"
#include "platform/message_box.h"
#include "platform/messages.h"

class QLabel;
class QLineEdit;

class CLoginDlg : public QDialog, public platform::CMsgTarget {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    // The dialog counts down from its opening and closes itself as "Abbrechen".
    void CloseWhenUnanswered() { closesItself = true; }

    // Runs the dialog with the user name and password in its edits; IDOK or IDCANCEL.
    int DoModal();
    void accept() override;
    void reject() override;
    void OnTimer(std::uintptr_t timerId) override;
    bool OnCommand(unsigned commandId) override;

    // The texts DoModal shows, and after "OK" those entered.
    const std::string& UserName() const { return userName; }
    const std::string& Password() const { return password; }
    void SetUserName(const std::string& text) { userName = text; }
    void SetPassword(const std::string& text) { password = text; }

    QLineEdit* UserNameEdit() const { return userNameEdit; }
    QLineEdit* PasswordEdit() const { return passwordEdit; }
    QLabel* CountdownLabel() const { return countdownLabel; }
    // The countdown timer's id while it runs, else 0.
    std::uintptr_t TimerId() const { return countdown.TimerId(); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OnEdited();

    std::string userName;
    std::string password;
    bool closesItself = false;
    bool initialised = false;

    QLineEdit* userNameEdit = nullptr; // 1340
    QLineEdit* passwordEdit = nullptr; // 1341
    QLabel* countdownLabel = nullptr;  // 1342
    CDialogCountdown countdown{*this, platform::IDCANCEL};
};

namespace db {

// The login of OpenDatabase: the dialog prefilled with both texts, which it writes back
// only on "OK"; unattended: it closes itself when nobody answers. IDOK or IDCANCEL.
int RunLoginDialog(std::string& userName, std::string& password, bool unattended, QWidget* parent);

} // namespace db
