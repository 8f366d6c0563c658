// The seven row images of the device list, drawn as vectors so that they stay sharp at
// every device pixel ratio: the grey device with its cable (1), the same pale for a
// disabled server (2), and the device marked new (0), connected (3), connecting (4),
// failed (5) and asking for a password (6). The list uses images 1 and 2.
#pragma once

#include <QIcon>

#include <vector>

// The images in their order, each rendered at the sizes of drawn::Render.
std::vector<QIcon> DrawDeviceImages();
