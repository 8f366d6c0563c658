// The login dialog (dialog 103 "Anmelden"), shown before connecting while a login is
// required. The password typed here lives only in memory until the program ends.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

class CLoginDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    // Runs the dialog with the user name and password in its edits; IDOK or IDCANCEL.
    int DoModal();
    void accept() override;
    void reject() override;

    // The texts DoModal shows, and after "OK" those entered.
    const std::string& UserName() const { return userName; }
    const std::string& Password() const { return password; }
    void SetUserName(const std::string& text) { userName = text; }
    void SetPassword(const std::string& text) { password = text; }

    QLineEdit* UserNameEdit() const { return userNameEdit; }
    QLineEdit* PasswordEdit() const { return passwordEdit; }

private:
    std::string userName;
    std::string password;

    QLineEdit* userNameEdit = nullptr; // 1340
    QLineEdit* passwordEdit = nullptr; // 1341
};

namespace db {

// The login of OpenDatabase: the dialog prefilled with both texts, which it writes back
// only on "OK". IDOK or IDCANCEL.
int RunLoginDialog(std::string& userName, std::string& password, QWidget* parent);

} // namespace db
