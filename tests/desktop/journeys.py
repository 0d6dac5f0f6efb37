"""A person's journeys through the real program on a real desktop.

    journeys.py BIN_DIR JOURNEY

Each journey asserts what the person would see; a crash, a hang or a window
that never comes fails it.
"""

import os
import signal
import sys
import time

from desktop import Desktop, JourneyFailed, check, wait_until

JOURNEYS = {}


def journey(function):
    JOURNEYS[function.__name__] = function
    return function


def selected_building(screen):
    """The building the list shows selected and the Name box it fills."""
    items = screen.find("list", "").list_items()
    chosen = [i.name for i in items if i.selected()]
    return chosen, screen.text_box("Name").text()


def expect_selected(screen, building, after):
    wait_until(lambda: f'"{building}" selected {after} (list, Name box: {selected_building(screen)})',
               lambda: selected_building(screen) == ([building], building))


@journey
def reselect(d):
    """After Apply on a building that is not the first, and after Back from
    its tenant list, that building is the one selected."""
    d.new_folder(buildings=[("Alpha Court", 10, "5551000"), ("Birch Hall", 12, "5552000"),
                            ("Cedar Rows", 8, "5553000")])
    screen = d.start_program()
    screen.find("list item", "Birch Hall").click()
    expect_selected(screen, "Birch Hall", "after a click on it")
    screen.button("Modify").click()
    screen.text_box("Address").fill("2 Birch Lane")
    screen.button("Apply").click()
    # The screen reloads, and half a second later selects the building applied.
    screen = d.window("Building Selection")
    expect_selected(screen, "Birch Hall", "after Apply")
    time.sleep(0.8)  # well past the reselect timer: nothing else takes over
    expect_selected(screen, "Birch Hall", "a second after Apply")
    check(screen.text_box("Address").text() == "2 Birch Lane", "the applied address is not shown")

    screen.button("Next").click()
    tenants = d.window("Tenant List")
    check(tenants.find("label", "Birch Hall") is not None, "the tenant list is not Birch Hall's")
    tenants.button("Back").click()
    screen = d.window("Building Selection")
    expect_selected(screen, "Birch Hall", "after Back from the tenant list")
    time.sleep(0.8)
    expect_selected(screen, "Birch Hall", "a second after Back")

    screen.button("Exit").click()
    d.program_exit()


def main():
    bin_dir, name = sys.argv[1], sys.argv[2]
    if name not in JOURNEYS:
        print(f"unknown journey {name}; known: {', '.join(JOURNEYS)}", file=sys.stderr)
        return 2
    def give_up(*_):
        raise JourneyFailed(f"the journey did not end within {deadline} s")
    deadline = int(os.environ.get("TARVIX_DESKTOP_DEADLINE", "100"))
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(deadline)
    with Desktop(name, bin_dir) as d:
        try:
            JOURNEYS[name](d)
        except JourneyFailed as failure:
            print(f"FAIL {name}: {failure}", file=sys.stderr)
            d.keep_logs()
            return 1
    print(f"PASS {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
