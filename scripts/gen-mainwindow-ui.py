#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes src/gui/mainwindow.ui, the fixed widget tree of the main window.

The form has many repeated widgets (24 switch buttons, 12 USB channel buttons,
27 x 4 mapping labels) at computed positions, so it is generated rather than
drawn by hand. The output is an ordinary Qt Designer file; after changing the
layout here, run

    python3 scripts/gen-mainwindow-ui.py

and commit the regenerated form together with this script. The test suite runs
it with --check and fails while the committed form differs from its output.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "src", "gui", "mainwindow.ui")

WINDOW_WIDTH = 1024
WINDOW_HEIGHT = 585

BOLD = {"weight": 75, "bold": True}
NORMAL = {"weight": 50, "bold": False}
SWITCH_FONT = {"family": "Calibri", "pointsize": 8, **BOLD}



def button_styles():
    """The USB channel buttons' pictures, as the window's code holds them."""
    header = os.path.join(os.path.dirname(OUTPUT), "usbbuttonstyles.h")
    with open(header, encoding="utf-8") as f:
        text = f.read()
    return {name: value.encode().decode("unicode_escape")
            for name, value in re.findall(r'constexpr char (k\w+)\[\] = "(.*)";', text)}


USB_BUTTON_STYLE = button_styles()["kSwitchUnlit"]
FADERSTART_STYLE = button_styles()["kFaderStartUnlit"]
PLUGIN_FIELD_STYLE = "background-color: rgb(216, 216, 216);"

# Switch buttons laid over the picture of the control module: two columns of
# eight, a pair, then two rows of three.
SWITCH_POSITIONS = {
    1: (56, 182), 2: (92, 182),
    3: (56, 210), 4: (92, 210),
    5: (56, 237), 6: (92, 237),
    7: (56, 265), 8: (92, 265),
    9: (56, 292), 10: (92, 292),
    11: (56, 320), 12: (92, 320),
    13: (56, 347), 14: (92, 347),
    15: (56, 374), 16: (92, 374),
    17: (47, 408), 18: (101, 408),
    19: (47, 441), 20: (74, 441), 21: (101, 441),
    22: (47, 475), 23: (74, 475), 24: (101, 475),
}

USB_CHANNEL_X = (10, 57, 103, 150)  # CUE and ON buttons of channels 1 to 4
USB_LABEL_X = (13, 60, 106, 153)  # channel captions and fader-start buttons
FADER_TRACK_X = (18, 65, 111, 158)

MAPPING_ROWS = 27

# Rows of text are 14 pixels high: the 8-point application font (DejaVu Sans on Linux) needs 14
# for its descenders, an underscore among them; the rows are 15 apart, so nothing overlaps.
TEXT_ROW_HEIGHT = 14


def mapping_row_y(row):
    # The three encoder rows sit 5 pixels apart from the 24 switch rows.
    if row <= 24:
        return 25 + 15 * (row - 1)
    return 390 + 15 * (row - 25)


# --- XML helpers ----------------------------------------------------------


def translatable(text):
    """Whether a text goes to the translators: not the empty placeholders, numbers, the program's name
    and the console's own labels (USB1, ON, CUE are printed on the console)."""
    return not (text in ("", "-", "ON", "CUE", "Kaldeno Keyweave") or text.isdigit() or re.fullmatch(r"USB\d", text))


def prop(parent, name, kind, value):
    p = ET.SubElement(parent, "property", name=name)
    if kind == "rect":
        r = ET.SubElement(p, "rect")
        for tag, v in zip(("x", "y", "width", "height"), value):
            ET.SubElement(r, tag).text = str(v)
    elif kind == "size":
        s = ET.SubElement(p, "size")
        ET.SubElement(s, "width").text = str(value[0])
        ET.SubElement(s, "height").text = str(value[1])
    elif kind == "string":
        if translatable(value):
            ET.SubElement(p, "string").text = value
        else:
            ET.SubElement(p, "string", notr="true").text = value
    elif kind == "style":  # style sheets are not translated
        ET.SubElement(p, "string", notr="true").text = value
    elif kind == "bool":
        ET.SubElement(p, "bool").text = "true" if value else "false"
    elif kind == "enum":
        ET.SubElement(p, "enum").text = value
    elif kind == "font":
        f = ET.SubElement(p, "font")
        for tag in ("family", "pointsize", "weight", "bold", "underline"):
            if tag in value:
                v = value[tag]
                ET.SubElement(f, tag).text = ("true" if v else "false") if isinstance(v, bool) else str(v)
    else:
        raise ValueError(kind)
    return p


def widget(parent, cls, name, geometry=None, text=None, font=None, style=None, **extra):
    w = ET.SubElement(parent, "widget", {"class": cls, "name": name})
    if geometry is not None:
        prop(w, "geometry", "rect", geometry)
    if font is not None:
        prop(w, "font", "font", font)
    if style is not None:
        prop(w, "styleSheet", "style", style)
    if text is not None:
        prop(w, "title" if cls in ("QGroupBox", "MappingView") else "text", "string", text)
    for key, (kind, value) in extra.items():
        prop(w, key, kind, value)
    return w


def line(parent, name, geometry, vertical):
    w = widget(parent, "Line", name, geometry)
    prop(w, "orientation", "enum", "Qt::Vertical" if vertical else "Qt::Horizontal")
    return w


# --- The form -------------------------------------------------------------


def build():
    ui = ET.Element("ui", version="4.0")
    ET.SubElement(ui, "class").text = "MainWindow"
    win = widget(ui, "QMainWindow", "MainWindow", (0, 0, WINDOW_WIDTH, WINDOW_HEIGHT))
    prop(win, "minimumSize", "size", (WINDOW_WIDTH, WINDOW_HEIGHT))
    prop(win, "maximumSize", "size", (WINDOW_WIDTH, WINDOW_HEIGHT))
    prop(win, "windowTitle", "string", "Kaldeno Keyweave")
    # No window icon here: the form would decode every size of it at once; MainWindow sets one
    # that is read when first drawn.

    central = widget(win, "QWidget", "centralWidget")

    # The picture comes first so that the switch buttons and the dial lie on top of it.
    widget(central, "QLabel", "label", (10, 10, 151, 541), "",
           style="image: url(:/resources/png/Kaldeno_knob_numbers.jpg);\n")
    for n in range(1, 25):
        x, y = SWITCH_POSITIONS[n]
        widget(central, "QPushButton", f"pushButton_control_{n}", (x, y, 21, 21), str(n), font=SWITCH_FONT,
               style="border-color: rgb(0, 170, 0);" if n == 1 else None)
    widget(central, "QDial", "encoder", (73, 151, 22, 22))

    widget(central, "QLabel", "label_2", (780, 15, 211, 41), "", style="image: url(:/resources/png/logo.png);")
    widget(central, "QLabel", "label_subtitle", (788, 55, 221, 17), font={"pointsize": 10, **BOLD})
    widget(central, "QLabel", "label_nonstop", (789, 520, 212, 20), " >> NON-STOP ACTIVE! <<",
           font={"pointsize": 10, **BOLD}, style="color: rgb(232, 0, 0);")
    line(central, "line", (360, 20, 20, 501), vertical=True)
    line(central, "line_2", (142, 535, 321, 16), vertical=False)
    line(central, "line_7", (670, 535, 331, 16), vertical=False)

    # Console connection.
    box = widget(central, "QGroupBox", "groupBox", (160, 450, 191, 71), "Service", font=BOLD)
    widget(box, "QPushButton", "pushButton", (80, 16, 101, 31), "START", font=BOLD, flat=("bool", False))
    widget(box, "QLed", "RXled", (60, 23, 15, 15))
    # The firmware text ("NOVALT firmware v1.2") runs the width of the box, under a smaller plug.
    widget(box, "QLabel", "label_connect", (10, 50, 171, 18), "Disconnected")
    widget(box, "QLabel", "label_connectpic", (10, 18, 32, 32), "",
           style="image: url(:/resources/png/image002.png);")

    # Playout plugin.
    box = widget(central, "QGroupBox", "groupBox_3", (160, 10, 191, 111), "Choose Playout Plugin", font=BOLD)
    widget(box, "QComboBox", "comboBox_plugin", (10, 18, 171, 22))
    fields = (("88", "Name:", "name"), ("89", "Vendor:", "vendor"), ("90", "Version:", "version"),
              ("91", "#func:", "nfunctions"))
    for i, (number, caption, _) in enumerate(fields):
        widget(box, "QLabel", f"label_{number}", (10, 46 + 15 * i, 46, TEXT_ROW_HEIGHT), caption, font=NORMAL)
    for i, (_, _, role) in enumerate(fields):
        widget(box, "QLineEdit", f"lineEdit_{role}", (52, 46 + 15 * i, 128, 14), font={"pointsize": 7, **NORMAL},
               style=PLUGIN_FIELD_STYLE)

    # Quick function learn.
    box = widget(central, "QGroupBox", "groupBox_learn", (160, 130, 191, 71), "Quick Function Learn", font=BOLD,
                 enabled=("bool", True))
    widget(box, "QComboBox", "comboBox_learn", (10, 20, 171, 22))
    widget(box, "QPushButton", "pushButton_learn", (120, 44, 61, 23), "Learn")

    # USB channels: each channel is a column of caption, CUE, ON, fader track and fader start.
    box = widget(central, "QGroupBox", "groupBox_6", (160, 210, 191, 231), "USB Channels", font=BOLD)
    for i in range(4):
        widget(box, "QLabel", f"label_{92 + i}", (USB_LABEL_X[i], 20, 31, 16), f"USB{i + 1}",
               font={"pointsize": 7, **BOLD})
    for kind, y, caption in (("cue", 40, "CUE"), ("on", 80, "ON")):
        for i in range(4):
            widget(box, "QPushButton", f"pushButton_{kind}_{i + 1}", (USB_CHANNEL_X[i], y, 31, 31), caption,
                   font=SWITCH_FONT, style=USB_BUTTON_STYLE, flat=("bool", True))
    for i in range(4):
        line(box, f"line_{3 + i}", (FADER_TRACK_X[i], 110, 16, 56), vertical=True)
    for i in range(4):
        widget(box, "QPushButton", f"pushButton_faderstart_{i + 1}", (USB_LABEL_X[i], 164, 25, 56), "",
               font=SWITCH_FONT, style=FADERSTART_STYLE, flat=("bool", True))

    # Source group and source action selection.
    box = widget(central, "QGroupBox", "groupBox_5", (570, 10, 191, 61), "Source Group Selection", font=BOLD)
    widget(box, "QRadioButton", "radioButton_control", (10, 20, 101, 17), "Control Module", checked=("bool", True))
    widget(box, "QRadioButton", "radioButton_usb", (10, 40, 101, 17), "USB Channels", checked=("bool", False))
    # The focused application and the preset in effect, where the never-shown source group box
    # would stand; long names are elided by the window, which shows them whole in the tooltip.
    box = widget(central, "QGroupBox", "groupBox_focus", (570, 10, 201, 61), "Focused Application", font=BOLD)
    widget(box, "QLabel", "label_focusedApplication", (10, 20, 181, TEXT_ROW_HEIGHT), "Unknown", font=NORMAL)
    widget(box, "QLabel", "label_activePreset", (10, 38, 181, TEXT_ROW_HEIGHT), "Preset: none", font=NORMAL)
    box = widget(central, "QGroupBox", "groupBox_4", (390, 10, 171, 61), "Source Action", font=BOLD)
    # Wide enough for the indicator and the whole text.
    widget(box, "QRadioButton", "radioButton_pressed", (10, 20, 99, 17), "Pressed (P)", checked=("bool", True))
    widget(box, "QRadioButton", "radioButton_released", (10, 40, 99, 17), "Released (R)", checked=("bool", False))

    # Mapping view: a caption row and one row of four labels per control-module source.
    box = widget(central, "MappingView", "groupBox_2", (390, 80, 611, 441), "Virtual Keyboard Mapping", font=BOLD)
    underlined = {"underline": True}
    # "Strokeaction:" is wider than its column, so the description column and its caption start
    # 20 pixels further right than the order column's caption ends.
    widget(box, "QLabel", "label_32", (170, 10, 81, TEXT_ROW_HEIGHT), "Keystroke:", font=underlined)
    widget(box, "QLabel", "label_33", (340, 10, 86, TEXT_ROW_HEIGHT), "Strokeaction:", font=underlined)
    widget(box, "QLabel", "label_35", (430, 10, 121, TEXT_ROW_HEIGHT), "Action Description:", font=underlined)
    columns = (("keymap", 20, 140), ("keystroke", 170, 160), ("action", 340, 44), ("function", 430, 170))
    for row in range(1, MAPPING_ROWS + 1):
        y = mapping_row_y(row)
        for role, x, width in columns:
            widget(box, "QLabel", f"label_{role}_{row}", (x, y, width, TEXT_ROW_HEIGHT), "-")

    # Menu bar, status bar and actions.
    menubar = widget(win, "QMenuBar", "menuBar", (0, 0, WINDOW_WIDTH, 21))
    menus = (
        ("menuFile", "File", ["actionLoadPreset", "actionSavePreset", "actionSave_as", "separator", "actionReset",
                              "separator", "actionExit"]),
        ("menuSettings", "Settings", ["actionPresets", "actionAuto_Connect", "actionStartWithSession"]),
        ("menuAbout", "Help", ["separator", "actionAbout"]),
    )
    for name, title, entries in menus:
        menu = widget(menubar, "QMenu", name)
        prop(menu, "title", "string", title)
        for entry in entries:
            ET.SubElement(menu, "addaction", name=entry)
    for name, _, _ in menus:
        ET.SubElement(menubar, "addaction", name=name)
    widget(win, "QStatusBar", "statusBar")

    actions = (
        ("actionLoadPreset", "Open"),
        ("actionSavePreset", "Save"),
        ("actionSave_as", "Save as"),
        ("actionReset", "Reset"),
        ("actionExit", "Exit"),
        ("actionPresets", "Presets"),
        ("actionAuto_Connect", "Auto Connect"),
        ("actionStartWithSession", "Start with the desktop session"),
        ("actionAbout", "About"),
    )
    for name, text in actions:
        action = ET.SubElement(win, "action", name=name)
        if name in ("actionAuto_Connect", "actionStartWithSession"):
            prop(action, "checkable", "bool", True)
            prop(action, "checked", "bool", False)
        prop(action, "text", "string", text)

    ET.SubElement(ui, "layoutdefault", spacing="6", margin="11")
    customs = ET.SubElement(ui, "customwidgets")
    for cls, extends, header in (("QLed", "QWidget", "gui/widgets/qled.h"),
                                 ("MappingView", "QGroupBox", "gui/widgets/mappingview.h")):
        custom = ET.SubElement(customs, "customwidget")
        ET.SubElement(custom, "class").text = cls
        ET.SubElement(custom, "extends").text = extends
        ET.SubElement(custom, "header").text = header
        if cls == "MappingView":
            ET.SubElement(custom, "container").text = "1"
    ET.SubElement(ET.SubElement(ui, "resources"), "include", location="../../resources/resources.qrc")
    ET.SubElement(ui, "connections")
    return ui


def main():
    ui = build()
    ET.indent(ui, space=" ")
    text = '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(ui, encoding="unicode") + "\n"
    text = text.replace(" />", "/>")  # Designer writes empty elements without the blank
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        # The build's test: the committed form must be what this script writes.
        with open(OUTPUT, encoding="utf-8", newline="") as f:
            if f.read() != text:
                sys.exit("src/gui/mainwindow.ui differs from what scripts/gen-mainwindow-ui.py writes; "
                         "run the script and commit both")
        print("src/gui/mainwindow.ui is current")
        return
    out = sys.argv[1] if len(sys.argv) > 1 else OUTPUT
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
