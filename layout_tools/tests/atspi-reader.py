#!/usr/bin/python3
"""atspi-reader tree WINDOW_TITLE | press WINDOW_TITLE BUTTON_NAME | selections SECONDS

Reads a window through the desktop's accessibility bus (AT-SPI), as a screen reader does.

tree:  prints the accessible tree of the application whose top-level window is named
       WINDOW_TITLE, as JSON: {"role", "name", "description", "states", "attributes", "children"}
       per element, states limited to the ones a listener hears (selected, focused, selectable,
       focusable), attributes the element's object attributes ("posinset": "7", ...).
press: performs the default action of the push button named BUTTON_NAME in that window, as a
       screen reader's "activate" does.
selections: listens to the bus for SECONDS and prints, one a line as they come, the name of
       each element that the bus says became selected ("listening" first, once it listens).

Exits 1 with one line on standard error when the window or the button is not on the bus.
"""

import json
import sys

import pyatspi

HEARD_STATES = {
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTABLE: "selectable",
    pyatspi.STATE_FOCUSABLE: "focusable",
}


def described(element):
    states = element.getState()
    return {
        "role": element.getRoleName(),
        "name": element.name,
        "description": element.description,
        "states": [name for state, name in HEARD_STATES.items() if states.contains(state)],
        "attributes": dict(attribute.split(":", 1) for attribute in element.getAttributes()),
        "children": [described(child) for child in element if child is not None],
    }


def window_named(title):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None:
            continue
        for window in application:
            if window is not None and window.name == title:
                return window
    sys.exit(f"atspi-reader: no window named {title!r} on the accessibility bus")


def button_in(window, name):
    found = pyatspi.findDescendant(
        window, lambda element: element.getRole() == pyatspi.ROLE_PUSH_BUTTON and element.name == name
    )
    if found is None:
        sys.exit(f"atspi-reader: no button named {name!r} in the window")
    return found


def print_selections(seconds):
    from gi.repository import GLib

    def heard(event):
        if event.detail1 == 1:
            print(event.source.name, flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:selected")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("listening", flush=True))
    pyatspi.Registry.start()


def main(argv):
    if len(argv) == 3 and argv[1] == "tree":
        print(json.dumps(described(window_named(argv[2])), ensure_ascii=False))
    elif len(argv) == 4 and argv[1] == "press":
        button = button_in(window_named(argv[2]), argv[3])
        button.queryAction().doAction(0)
    elif len(argv) == 3 and argv[1] == "selections":
        print_selections(float(argv[2]))
    else:
        sys.exit("usage: atspi-reader tree WINDOW_TITLE | press WINDOW_TITLE BUTTON_NAME | selections SECONDS")


if __name__ == "__main__":
    main(sys.argv)
