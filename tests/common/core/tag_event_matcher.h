// One check for a whole tag event: every field of the record, with a failure that names
// the fields that differ and prints both events readably.
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "event/tag_event.h"

// "tag 8877665544332211, 24-02-29 08:09:10, reserved 7, came, filter set 200", with the
// fields as the record holds them (year minus 2000, no check of the date).
void PrintTo(const TagEvent& event, std::ostream* os);

namespace testenv {

// Matches an event whose every field equals the one of expected.
::testing::Matcher<const TagEvent&> EqualsTagEvent(const TagEvent& expected);

} // namespace testenv
