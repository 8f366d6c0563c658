// The notification area's icon in the three states of an unattended recorder, so that
// the state shows without the tooltip being read: the program icon with a green "play"
// mark while recording runs, greyed with a grey "stop" mark once it has stopped, and with
// a red "no entry" mark while the database cannot be reached.
#pragma once

#include <QIcon>

enum class TrayLook { Recording, Stopped, DatabaseAway };

// The icon of look, drawn at every size a notification area asks for, up to those of a
// doubled scale, so that it stays sharp there.
QIcon TrayStateIcon(TrayLook look);
