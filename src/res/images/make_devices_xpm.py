#!/usr/bin/env python3
"""Writes devices.xpm: bitmap 121, the strip of seven 16x16 row images of the device list.

16 colours of the classic palette; magenta (#FF00FF) is the transparent colour. Image 1 is
the grey device with its cable, image 2 the same dithered pale; the others are the device
with marks for new (0), connected (3), connecting (4), error (5) and password (6).
Run it again after changing a picture: python3 make_devices_xpm.py > devices.xpm
"""

PALETTE = {
    ' ': '#FF00FF', '.': '#000000', 'r': '#800000', 'g': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 's': '#C0C0C0', 'd': '#808080',
    'R': '#FF0000', 'G': '#00FF00', 'Y': '#FFFF00', 'B': '#0000FF', 'c': '#00FFFF',
    'w': '#FFFFFF',
}

# The device: a grey reader box with its antenna, a grille, a lamp and the cable below.
DEVICE = [
    "                ",
    "           d    ",
    "           .    ",
    "           .    ",
    " wwwwwwwwwwwwd. ",
    " wsssssssssssd. ",
    " wsdddddsssssd. ",
    " wssssssssGssd. ",
    " wsdddddsssssd. ",
    " wsssssssssssd. ",
    " wdddddddddddd. ",
    " .............. ",
    "    .           ",
    "    .           ",
    "     .......dd  ",
    "                ",
]

PALE = {'.': 'd', 'd': 's', 's': 's', 'w': 'w', 'G': 's'}


def overlay(base, marks):
    rows = [list(r) for r in base]
    for y, row in enumerate(marks):
        for x, ch in enumerate(row):
            if ch != ' ':
                rows[y][x] = ch
    return [''.join(r) for r in rows]


def pale(base):
    out = []
    for y, row in enumerate(base):
        line = ''
        for x, ch in enumerate(row):
            if ch == ' ' or (x + y) % 2 == 1:
                line += ' '
            else:
                line += PALE.get(ch, 'w')
        out.append(line)
    return out


def lamp(colour):
    return [""] * 7 + ["          " + colour]


NEW = ["YY  Y", " YYY", "YYYYY", " YYY", "Y  YY"]
WAVES = ["", "             g", "              g", "             g"]
ERROR = [""] * 11 + ["          R   R", "           R R", "            R", "           R R",
                     "          R   R"]
LOCK = [""] * 10 + ["           ddd", "          d   d", "          YYYYY", "          YoooY",
                    "          YYYYY"]

IMAGES = [
    overlay(DEVICE, NEW),
    DEVICE,
    pale(DEVICE),
    overlay(overlay(DEVICE, lamp('G')), WAVES),
    overlay(DEVICE, lamp('Y')),
    overlay(overlay(DEVICE, lamp('R')), ERROR),
    overlay(DEVICE, LOCK),
]


def main():
    for image in IMAGES:
        assert len(image) == 16 and all(len(r) == 16 for r in image), image
    print('/* XPM */')
    print('static const char* const devices_xpm[] = {')
    print('"%d 16 %d 1",' % (16 * len(IMAGES), len(PALETTE)))
    for ch, colour in PALETTE.items():
        print('"%s c %s",' % (ch, colour))
    lines = [''.join(image[y] for image in IMAGES) for y in range(16)]
    print(',\n'.join('"%s"' % line for line in lines))
    print('};')


if __name__ == '__main__':
    main()
