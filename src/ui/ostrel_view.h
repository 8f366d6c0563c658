// The device list: one row per configured RFID server.
#pragma once

#include <QTreeWidget>

#include "platform/messages.h"

class COstrelDoc;

class COstrelView : public QTreeWidget, public platform::CMsgTarget {
    Q_OBJECT
public:
    COstrelView(COstrelDoc& document, QWidget* parent = nullptr);

    COstrelDoc& GetDocument() { return document; }

    // Rebuilds the rows from the document (after new and open).
    virtual void OnInitialUpdate();

    bool OnCommand(unsigned commandId) override;
    bool OnUpdateCommandUI(platform::CCmdUI& ui) override;

private:
    COstrelDoc& document;
};
