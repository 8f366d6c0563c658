// The notification area's icon while the database cannot be reached: the program icon
// with a red "no entry" mark in its lower right corner, so that an unattended recorder
// shows the trouble without its tooltip being read.
#pragma once

#include <QIcon>

// programIcon with the mark, drawn for each of the sizes a notification area asks for.
QIcon DatabaseUnreachableIcon(const QIcon& programIcon);
