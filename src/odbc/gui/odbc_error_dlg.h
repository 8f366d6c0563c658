// The ODBC error dialog (dialog 176 "ODBC-Fehler"): the driver's messages, "OK" to go on
// and "Abbrechen" to give up. Unless the user unchecks "Fenster automatisch schließen",
// it closes itself as "OK" at the eleventh tick of its one-second timer, so that
// unattended recording goes on. Each open dialog counts down on its own.
#pragma once

#include <QDialog>

#include <string>

#include "platform/gui/dialog_countdown.h"
#include "platform/message_box.h"
#include "platform/messages.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class COdbcErrorDlg : public QDialog, public platform::CMsgTarget {
    Q_OBJECT
public:
    static constexpr std::uintptr_t kTimerId = CDialogCountdown::kTimerId;
    static constexpr int kCountdownSeconds = CDialogCountdown::kSeconds;

    // The program shows it owned by platform::DialogOwner(), so that its closing never
    // ends a program hidden in the notification area.
    explicit COdbcErrorDlg(const std::string& message, QWidget* parent = nullptr);

    // Runs the dialog modally; IDOK or IDCANCEL.
    int DoModal();

    // Opening: icon, text, checked box, timer started, empty label, countdown 10. Runs
    // when the dialog is first shown.
    void OnInitDialog();
    void OnTimer(std::uintptr_t timerId) override;
    bool OnCommand(unsigned commandId) override;
    // Any click on the check box stops the countdown for good.
    void OnAutoCloseClicked();

    void accept() override;
    void reject() override;

    const std::string& Message() const { return message; }
    // The number the next tick shows.
    int Countdown() const { return countdown.Remaining(); }
    // The countdown timer's id; 0 before it starts and once the check box stopped it.
    std::uintptr_t TimerId() const { return countdown.TimerId(); }

    // The dialog's controls.
    QLabel* Icon() const { return icon; }
    QPlainTextEdit* MessageEdit() const { return messageEdit; }
    QCheckBox* AutoCloseBox() const { return autoCloseBox; }
    QLabel* CountdownLabel() const { return countdownLabel; }
    QPushButton* OkButton() const { return okButton; }
    QPushButton* CancelButton() const { return cancelButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::string message;
    bool initialised = false;

    QLabel* icon = nullptr;                // 1346
    QPlainTextEdit* messageEdit = nullptr; // 1350
    QCheckBox* autoCloseBox = nullptr;     // 1347
    QLabel* countdownLabel = nullptr;      // 1349
    QPushButton* okButton = nullptr;       // 1
    QPushButton* cancelButton = nullptr;   // 2
    CDialogCountdown countdown{*this, platform::IDOK};
};
