// The RFID server properties dialog (dialog 177 "RFID-Server Eigenschaften"): edits the
// settings of the servers of the device list's selected rows, one or several at once.
// Values that differ among them show the mixed mark "~", and a box left at "~" changes
// nothing on OK. While the dialog is open, the RFID servers that answer its discovery
// query are added to the host box's list.
#pragma once

#include <QDialog>

#include "discovery/server_discovery.h"
#include "platform/messages.h"

class COstrelView;
class QComboBox;
class QLineEdit;
class QPushButton;
class RfidServer;

namespace properties {
struct Form;
}

class CServerPropertiesDlg : public QDialog, public platform::CMsgTarget {
    Q_OBJECT
public:
    // Control ids of dialog 177.
    static constexpr int kHostBoxId = 1360;
    static constexpr int kPortBoxId = 1353;
    static constexpr int kPasswordEditId = 1354;
    static constexpr int kCommentEditId = 1361;
    static constexpr int kEventClassBoxId = 1359;
    static constexpr int kMinutesBoxId = 1355;
    static constexpr int kSecondsBoxId = 1356;
    static constexpr int kHelpButtonId = 1202;
    // The help topic of the dialog.
    static constexpr unsigned kHelpContext = 100;

    // parent defaults to the list view's main window. Makes the discovery socket.
    explicit CServerPropertiesDlg(COstrelView& listView, QWidget* parent = nullptr);
    ~CServerPropertiesDlg() override;

    // Shows the dialog for the view's selected rows; IDOK after OK (the rows are then
    // rewritten), IDCANCEL after cancel or when no row is selected.
    int DoModal();

    // Fills the boxes from the selected rows and sends the discovery query; false when
    // no row is selected. DoModal calls it; tests call it to look at the boxes.
    bool OnInitDialog();
    // OK: applies the boxes that do not show "~" to every selected row. A box holding what
    // a server cannot keep (see properties::CheckForm) is named in a message instead, gets
    // the focus, and the dialog stays open.
    void accept() override;
    void reject() override;
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

    void OnPasswordChange();
    void OnEventClassChange();
    void OnHelp();

    const CServerDiscovery& Discovery() const { return discovery; }

    // The dialog's controls.
    QComboBox* HostBox() const { return hostBox; }
    QComboBox* PortBox() const { return portBox; }
    QLineEdit* PasswordEdit() const { return passwordEdit; }
    QLineEdit* CommentEdit() const { return commentEdit; }
    QComboBox* EventClassBox() const { return eventClassBox; }
    QComboBox* MinutesBox() const { return minutesBox; }
    QComboBox* SecondsBox() const { return secondsBox; }
    QPushButton* HelpButton() const { return helpButton; }
    QPushButton* OkButton() const { return okButton; }
    QPushButton* CancelButton() const { return cancelButton; }

private:
    void CreateControls();
    std::vector<RfidServer*> SelectedServers() const;
    void ShowForm(const properties::Form& form);
    properties::Form ReadForm() const;
    // Names the first box of form that OK refuses and puts the focus there; false when
    // every box may be stored.
    bool RefuseForm(const properties::Form& form);
    // A discovered address into the host box's sorted list; the box's text stays.
    void AddHostEntry(const QString& address);

    COstrelView& listView;
    CServerDiscovery discovery;

    QComboBox* hostBox = nullptr;
    QComboBox* portBox = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* commentEdit = nullptr;
    QComboBox* eventClassBox = nullptr;
    QComboBox* minutesBox = nullptr;
    QComboBox* secondsBox = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
