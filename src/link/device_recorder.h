// CDeviceRecorder: the running counterpart of one configured server while recording is
// on. It holds a copy of the server's record taken at construction and composes the status
// text of the device list. All recorders are in recorderList, newest first.
#pragma once

#include <string>

#include "config/rfid_server.h"
#include "platform/messages.h"

class CDeviceRecorder {
public:
    explicit CDeviceRecorder(const RfidServer& server);
    virtual ~CDeviceRecorder();
    CDeviceRecorder(const CDeviceRecorder&) = delete;
    CDeviceRecorder& operator=(const CDeviceRecorder&) = delete;

    virtual void Start(platform::CMsgTarget* window);
    virtual void Stop();
    // The status text; it lives in the recorder and stays valid until the next call.
    virtual const std::string& GetStatusText();

    // Why a recorder of this run has not started its connection (yet).
    enum class Hold {
        None,       // started, or to be started by Start
        Queued,     // waits for its slice of the start
        OverBudget, // beyond the descriptors the process may open: never connects this run
        Refused     // the database refused its row in Devices: not recorded this run
    };
    Hold GetHold() const { return hold; }
    void SetHold(Hold newHold) { hold = newHold; }

    CDeviceRecorder* next = nullptr;
    CDeviceRecorder* previous = nullptr;
    RfidServer configuration;
    std::string statusText;

private:
    Hold hold = Hold::None;
};

// All live recorders, newest first.
extern CDeviceRecorder* recorderList;

// Destroys every recorder of recorderList (each closes its connection).
void DestroyAllRecorders();

// Links record to the newest running recorder of the same server (IsSameServer), or to
// none; returns whether one was found.
bool FindRecorder(RfidServer& record);
