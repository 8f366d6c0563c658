// The texts of the message pane by string id. Each stored event shows two texts; the
// last two are kept with whether they hold a conversion, so that an event costs neither
// a table look-up nor a search for "%".
#pragma once

#include <string>

class CStatusTextCache {
public:
    // String stringId formatted with value; a text without a conversion is the table's
    // own string. The reference holds until the next call.
    const std::string& Text(unsigned stringId, int value);

private:
    struct ShownText {
        unsigned stringId = 0;
        const std::string* text = nullptr;
        bool plain = false;
    };
    ShownText shownTexts[2];
    int nextShownText = 0;
    std::string formatted;
};
