// The windows of export and import for the device list: the file dialogs and the
// progress window over owner, the desktop's program for the written file, the error beep, and
// the statistics command sent to listView.
#pragma once

#include "transfer/event_transfer.h"

class QWidget;
namespace platform {
class CMsgTarget;
}

namespace transfer {

TransferHooks MakeTransferHooks(QWidget* owner, platform::CMsgTarget* listView);

} // namespace transfer
