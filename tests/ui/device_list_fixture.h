// The device list tests' fixture: a shown list of its own document, 900 x 300 pixels;
// messages the list posted are delivered before it goes.
#pragma once

#include <gtest/gtest.h>

#include "config/ostrel_doc.h"
#include "platform/messages.h"
#include "recording/recording_session.h"
#include "ui/ostrel_view.h"

namespace uitest {

class DeviceListFixture : public ::testing::Test {
protected:
    DeviceListFixture() {
        view.resize(900, 300);
        view.show();
    }
    ~DeviceListFixture() override { platform::DeliverPostedMessages(); }

    COstrelDoc document;
    CRecordingSession session;
    COstrelView view{document, session};
};

} // namespace uitest
