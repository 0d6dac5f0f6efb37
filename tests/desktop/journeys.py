"""A person's journeys through the real program on a real desktop.

    journeys.py BIN_DIR JOURNEY

Each journey asserts what the person would see; a crash, a hang or a window
that never comes fails it.
"""

import json
import os
import re
import select
import signal
import subprocess
import sys
import threading
import time

from desktop import STEP_TIMEOUT, Desktop, JourneyFailed, check, seconds, wait_until

JOURNEYS = {}


def journey(function):
    JOURNEYS[function.__name__] = function
    return function


def selected_building(screen):
    """The building the list shows selected and the Name box it fills."""
    items = screen.find("list", "Buildings").list_items()
    chosen = [i.name for i in items if i.selected()]
    return chosen, screen.text_box("Name").text()


def expect_selected(screen, building, after):
    wait_until(lambda: f'"{building}" selected {after} (list, Name box: {selected_building(screen)})',
               lambda: selected_building(screen) == ([building], building))


def open_tenant_list(d, building):
    screen = d.window("Building Selection")
    screen.find("list item", building).click()
    expect_selected(screen, building, "after a click on it")
    screen.button("Next").click()
    return d.window("Tenant List")


def connect_direct(d, screen):
    """Connect on screen, Connect (direct to the comm port) on the Connect
    window: the transmission screen, connected."""
    screen.button("Connect").click()
    d.window("Connect").button("Connect").click()
    d.gone("Connect")
    transfer = d.window("Tenant List Data Transfer")
    transfer.find("label", "Status: Connected")
    return transfer


def one_tenant(building):
    return {building: [("Ann Ames", "101", "5550101", "1234")]}


def many_tenants(building, count=250):
    return {building: [(f"Tenant {i}", str(100 + i), f"555{i:04d}", str(1000 + i)) for i in range(1, count + 1)]}


def records_written(d):
    """How many tenant records the controller's memory holds."""
    return sum(1 for t in d.controller_memory().get("tenants", []) if t["code"].strip("0"))


def start_writing(d, transfer, at_least):
    """Write on the transmission screen; the Writing window once it has
    counted at least that many records."""
    transfer.button("Write").click()
    writing = d.window("Writing")
    wait_until(lambda: f"record {at_least} in the Writing window ({progress_count(writing)})",
               lambda: progress_count(writing)[0] >= at_least)
    return writing


def progress_count(window):
    """The window's "Record N of M", as (N, M)."""
    for label in window.find_all("label"):
        words = (label.name or "").split()
        if len(words) == 4 and words[0] == "Record" and words[2] == "of":
            return int(words[1]), int(words[3])
    return (-1, -1)


def expect_cancelled(d, transfer, total):
    """The cancel message names the record the controller stopped after, no
    success follows, and the session stays up."""
    title, text = d.expect_message("The transfer was cancelled after record ", timeout=seconds(15))
    done = int(text.split("record ")[1].split(" of ")[0])
    check(text == f"The transfer was cancelled after record {done} of {total}.", f'the message says "{text}"')
    check(0 < done < total, f"cancelled after record {done} of {total}")
    d.gone("Writing")
    d.no_message()
    check(records_written(d) == done, f"the controller holds {records_written(d)} records, the message says {done}")
    transfer.find("label", "Status: Connected")
    check(transfer.button("Write").enabled(), "Write is not offered after the cancel")
    return done


@journey
def newcomer(d):
    """A first start: add a building and its tenants, connect to the
    controller, write and read the tenant list, save it and read it back."""
    d.start_sim()
    screen = d.start_program()
    screen.find("list item", "Add Location")
    screen.button("Add Location").click()
    for box, value in [("Name", "Elm Court"), ("Address", "12 Elm St"), ("Phone", "5557000"),
                       ("Number of Tenants", "20"), ("Manager", "Dana Fox")]:
        screen.text_box(box).fill(value)
    screen.text_box("Phone", 1).fill("5557001")
    screen.button("Apply").click()
    expect_selected(screen, "Elm Court", "after Apply")
    screen.button("Next").click()

    tenants = d.window("Tenant List")
    check(tenants.find("label", "Elm Court"), "the tenant list is not the new building's")
    people = [("Ann Ames", "101", "5550101", "1234"), ("Bo Chen", "102", "5550102", "2345")]
    for i, (name, unit, phone, code) in enumerate(people):
        # A new building's list holds a hint: Clear starts the first tenant.
        tenants.button("Clear" if i == 0 else "Add Tenant").click()
        for box, value in [("Name", name), ("Unit", unit), ("Phone Number", phone), ("Entry Code", code)]:
            tenants.text_box(box).fill(value)
        tenants.button("Apply").click()
        tenants.find("list item", f"{i + 1:<4}{name:<22}{unit:<11}{code:<6}{phone}")

    transfer = connect_direct(d, tenants)
    transfer.button("Write").click()
    d.expect_message("Your data was transferred successfully", timeout=seconds(15))
    stored = d.controller_memory()["tenants"]
    check([(t["code"], t["phone"][:7]) for t in stored[:3]] == [("123400", "555:1:1"), ("234500", "555:1:2"),
                                                               ("000000", "0000000")],
          f"the controller holds {stored[:3]}")

    transfer.radio("Tarvix Memory").click()
    d.gone("Reading", timeout=seconds(15))
    lines = [item.name for item in transfer.find("list", "Tenant list").list_items()]
    check(len(lines) == 20, f"{len(lines)} records read for 20 tenants")
    check(lines[0].split() == ["1", "1234", "5550101"] and lines[1].split() == ["2", "2345", "5550102"],
          f"the controller's list reads {lines[:2]}")

    transfer.menu("File", "Save As")
    save = d.window("Save As")
    check(save.text_box("File name:").text() == "Elm CourtTarvix", "Save As proposes another name")
    save.button("Save").click()
    d.expect_message("Your data has been saved")
    check(os.path.isfile(os.path.join(d.app_dir, "Saved", "Elm CourtTarvix.txt")), "no report in Saved")

    transfer.menu("File", "Open")
    d.window("Open").find("table cell", "Elm CourtTarvix.txt").double_click()
    viewer = d.window("Tarvix Remote Programmer")
    report = viewer.find("text", "File contents").text()
    check("Elm Court Tenant List: Tarvix" in report and "1234  5550101" in report and "2345  5550102" in report,
          f"the viewer shows {report!r}")
    d.close_window("Tarvix Remote Programmer")
    d.gone("Tarvix Remote Programmer")

    transfer.button("Exit").click()
    d.program_exit()
    check(("IN", "BY") in d.wire(), "Exit did not end the controller's session")


@journey
def close_during_wait(d):
    """The window manager's close on Connect while the modem dials and on the
    Writing and Reading windows mid-transfer: the program lives on. Connect's
    close while the modem dials is its Abort; a progress window's is its
    Cancel."""
    d.new_folder(buildings=[("Big House", 250, "5551234")], tenants=many_tenants("Big House"))
    d.start_sim("--modem", "--dial-delay", "3000", "--latency", "25")
    d.start_program()
    tenants = open_tenant_list(d, "Big House")

    # The dial: Alt+F4, the window manager's own key, while "Dialing…" shows:
    # the modem hangs up at once and Connect goes, with no "not found".
    tenants.button("Connect").click()
    connect = d.window("Connect")
    connect.radio("Modem").click()
    connect.button("Connect").click()
    connect.find("label", "Dialing\u2026")
    d.taking_keys("Connect")
    d.key("alt+F4")
    d.gone("Connect", timeout=seconds(5))
    d.alive()
    check("Tarvix" not in d.window_titles(), "the close was reported as a controller not found")
    events = [text for direction, text in d.wire() if direction == "---"]
    check("dial aborted by a key" in events, f"the modem's dial was not aborted: {events}")

    # The next dial is not misled by what the abandoned one left on the line.
    tenants.button("Connect").click()
    connect = d.window("Connect")
    connect.radio("Modem").click()
    connect.button("Connect").click()
    transfer = d.window("Tenant List Data Transfer", timeout=seconds(15))
    transfer.find("label", "Status: Connected")
    d.gone("Connect")

    # The write: the close button of Writing cancels after the record in flight.
    start_writing(d, transfer, 10)
    d.close_window("Writing")
    expect_cancelled(d, transfer, 250)

    # The read: so does the close button of Reading, and the list holds what came.
    transfer.radio("Tarvix Memory").click()
    reading = d.window("Reading")
    wait_until(lambda: f"record 10 in the Reading window ({progress_count(reading)})",
               lambda: progress_count(reading)[0] >= 10)
    d.close_window("Reading")
    title, text = d.expect_message("The transfer was cancelled after record ", timeout=seconds(15))
    done = int(text.split("record ")[1].split(" of ")[0])
    check(text == f"The transfer was cancelled after record {done} of 250.", f'the message says "{text}"')
    d.gone("Reading")
    lines = transfer.find("list", "Tenant list").list_items()
    check(len(lines) == done, f"{len(lines)} lines listed after reading {done} records")
    transfer.find("label", "Status: Connected")

    transfer.button("Exit").click()
    d.program_exit()
    check(("IN", "BY") in d.wire(), "Exit did not end the controller's session")


@journey
def close_during_handshake(d):
    """The window manager's close on Connect during the handshake with a
    controller that never answers: refused, and the not-found window follows."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim("--silent")
    d.start_program()
    tenants = open_tenant_list(d, "Birch Hall")
    tenants.button("Connect").click()
    connect = d.window("Connect")
    connect.button("Connect").click()
    # The flush and the handshake wait together a second and a half.
    d.close_window("Connect")
    d.key("alt+F4")
    not_found = d.window("Tarvix")
    check(not_found.find("label", "Tarvix not found on Comm"), "the not-found window says something else")
    check("Connect" in d.window_titles(), "Connect went away during the handshake")
    check(("IN", "HI") in d.wire(), "the handshake was never sent")
    not_found.button("Cancel").click()
    d.gone("Tarvix")
    # Waiting over, the close button is Back again.
    d.close_window("Connect")
    d.gone("Connect")
    tenants.button("Exit").click()
    d.program_exit()


@journey
def close_during_read(d):
    """The window manager's close on the settings screen while a read waits
    out its time-out: refused, and the program lives on to finish the read."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    # The handshake is answered, the first read is not (its 4 s run out), the rest are.
    d.start_sim("--fail-after", "1", memory={"relayTimes": ["07", "07", "07", "07"]})
    d.start_program()
    connect_direct(d, open_tenant_list(d, "Birch Hall")).button("Settings").click()
    settings = d.window("Settings")
    settings.radio("Tarvix Memory").click()
    wait_until("the read to go out", lambda: ("IN", "SR1") in d.wire())
    d.close_window("Settings")
    d.key("alt+F4")
    relay_time = settings.find("panel", "Relay Activation Times").text_box("Entry Point 1")
    wait_until("the second read's values", lambda: relay_time.text() == "07", timeout=seconds(15))
    d.alive()
    check("Settings" in d.window_titles(), "the settings screen went away during the read")
    d.no_message()
    # Part of a reply is shown as it came: none at all leaves the facility codes empty.
    check(settings.find("panel", "Facility Codes").text_box("Entry Point 1 Facility Code 1").text() == "",
          "a facility code shows though the controller sent none")
    settings.button("Exit").click()
    d.program_exit()
    check(("IN", "BY") in d.wire(), "Exit did not end the controller's session")


@journey
def abort_dial(d):
    """A real pointer click on Abort while the modem dials hangs up: "ATH0"
    goes out, the call does not connect, and the screen says it was aborted
    (no "not found" for a controller nobody looked for)."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    # Long enough to click Abort in, well short of the program's own dial time-out.
    d.start_sim("--modem", "--dial-delay", "8000")
    d.start_program()
    open_tenant_list(d, "Birch Hall").button("Connect").click()
    connect = d.window("Connect")
    connect.radio("Modem").click()
    check(connect.text_box("Phone Number").text() == "5552000", "the building's phone is not offered to dial")
    connect.button("Connect").click()
    connect.find("label", "Dialing\u2026")
    abort = connect.button("Abort")
    wait_until("Abort to be enabled while dialing", abort.enabled)
    clicked = time.monotonic()
    abort.click()
    connect.find("label", "Aborted", timeout=seconds(5))
    check(time.monotonic() - clicked < seconds(5), "the dial ran to its end: Abort did nothing")
    check("Tarvix" not in d.window_titles(), "the abort was reported as a controller not found")
    wire = d.wire()
    events = [text for direction, text in wire if direction == "---"]
    check("dial aborted by a key" in events, f"the modem's dial was not aborted: {events}")
    dialed = next(i for i, (direction, text) in enumerate(wire) if text.startswith("dialing"))
    sent = "".join(text for direction, text in wire[dialed:] if direction == "IN")
    check(sent.startswith("ATH0\\r"), f'the first thing sent while dialing was "{sent}", not "ATH0"')
    check(not any(text.startswith("command") for text in events), f"the controller was reached: {events}")
    check("Tenant List Data Transfer" not in d.window_titles(), "the program went on as connected")

    connect.button("Back").click()
    d.gone("Connect")
    # The next Connect for this building starts on the way used last.
    d.window("Tenant List").button("Connect").click()
    connect = d.window("Connect")
    wait_until("Modem chosen again", lambda: connect.radio("Modem").checked())
    check(connect.text_box("Phone Number").text() == "5552000", "the building's phone is not offered again")
    connect.button("Back").click()
    d.gone("Connect")
    d.window("Tenant List").button("Exit").click()
    d.program_exit()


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


@journey
def memory_options(d):
    """On the settings screen "Tarvix Memory" and "Database Memory" are one
    choice, whatever else is clicked, and each switch is one choice too."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim(memory={"relayTimes": ["07", "07", "07", "07"]})
    d.start_program()
    connect_direct(d, open_tenant_list(d, "Birch Hall")).button("Settings").click()
    settings = d.window("Settings")
    memory = [settings.radio("Tarvix Memory"), settings.radio("Database Memory")]
    switches = [settings.find("panel", name) for name in ("Keyless Codes", "Ring-Thru Mode",
                                                          "911/311 Ent Phn Dialing")]
    options = [[s.radio("Enabled"), s.radio("Disabled")] for s in switches]
    relay_time = settings.find("panel", "Relay Activation Times").text_box("Entry Point 1")

    def chosen():
        return ([o.name for o in memory if o.checked()],
                [[o.name for o in switch if o.checked()] for switch in options])

    def expect(choice, relay, after):
        wait_until(lambda: f"only {choice} chosen and relay time {relay} {after}: {chosen()}, {relay_time.text()}",
                   lambda: chosen()[0] == [choice] and all(len(c) == 1 for c in chosen()[1])
                   and relay_time.text() == relay)

    expect("Database Memory", "05", "on opening")
    settings.radio("Tarvix Memory").click()
    expect("Tarvix Memory", "07", "after choosing Tarvix Memory")
    options[1][0].click()
    wait_until("Ring-Thru Enabled", lambda: chosen()[1][1] == ["Enabled"])
    expect("Tarvix Memory", "07", "after choosing a switch")
    settings.radio("Database Memory").click()
    expect("Database Memory", "05", "after choosing Database Memory")
    options[0][1].click()
    wait_until("Keyless Disabled", lambda: chosen()[1][0] == ["Disabled"])
    expect("Database Memory", "05", "after choosing another switch")

    settings.button("Exit").click()
    d.program_exit()
    check(("IN", "BY") in d.wire(), "Exit did not end the controller's session")


@journey
def cancel_write(d):
    """Cancel on the Writing window, by its button and by Esc, stops the
    write after the record in flight, says so and leaves the session up."""
    d.new_folder(buildings=[("Big House", 250, "5551234")], tenants=many_tenants("Big House"))
    d.start_sim("--latency", "25")
    d.start_program()
    transfer = connect_direct(d, open_tenant_list(d, "Big House"))

    writing = start_writing(d, transfer, 10)
    writing.button("Cancel").click()
    first = expect_cancelled(d, transfer, 250)

    writing = start_writing(d, transfer, first + 10)
    d.key("Escape")
    expect_cancelled(d, transfer, 250)

    transfer.button("Exit").click()
    d.program_exit()


@journey
def not_responding(d):
    """A controller that goes away: "The Tarvix is not responding", then the
    transmission screen shows it is not connected and offers Connect, which
    reaches the controller again."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim()
    d.start_program()
    transfer = connect_direct(d, open_tenant_list(d, "Birch Hall"))
    d.stop_sim()
    transfer.button("Write").click()
    d.expect_message("The Tarvix is not responding", timeout=seconds(15))
    d.gone("Writing")
    connect = transfer.button("Connect")
    check(not transfer.find_all("label", "Status: Connected") or
          not transfer.find_all("label", "Status: Connected")[0].showing(), "the screen still says it is connected")
    check(not transfer.button("Write").enabled(), "Write is still offered with the port closed")

    d.start_sim()
    connect.click()
    d.window("Connect").button("Connect").click()
    d.gone("Connect")
    transfer.find("label", "Status: Connected")
    transfer.button("Write").click()
    d.expect_message("Your data was transferred successfully")
    check(records_written(d) == 1, "the tenant did not reach the controller after connecting again")
    transfer.button("Exit").click()
    d.program_exit()


@journey
def close_connected(d):
    """The title bar's close on a connected data screen is its Exit: the
    controller's session ends and so does the program."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim()
    d.start_program()
    connect_direct(d, open_tenant_list(d, "Birch Hall"))
    d.close_window("Tenant List Data Transfer")
    d.program_exit()
    check(("IN", "BY") in d.wire(), "the controller's session was not ended")


@journey
def close_connected_list(d):
    """The title bar's close on the tenant list while connected (Back from the
    transmission screen) is its Exit: "BY" goes out, the port is released and
    the program ends, leaving nothing hidden behind."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim()
    d.start_program()
    transfer = connect_direct(d, open_tenant_list(d, "Birch Hall"))
    transfer.button("Back").click()
    d.gone("Tenant List Data Transfer")
    listing = d.window("Tenant List")
    listing.button("Disconnect")
    d.close_window("Tenant List")
    d.program_exit()
    check(("IN", "BY") in d.wire(), "the controller's session was not ended")


@journey
def server_database(d):
    """File > Open Server Database…: the server's buildings take the place of
    the file's, the password typed there is written nowhere, and the next
    start opens the server again."""
    socket = os.environ.get("TARVIX_TEST_PG_SOCKET", "")
    check(socket, "the journey runs under the postgres fixture, which names the cluster's socket folder")
    name = f"desktop_{os.getpid()}"
    subprocess.run(["psql", "-h", socket, "-U", "tarvix", "-d", "postgres", "-c", f"CREATE DATABASE {name}"],
                   check=True, capture_output=True, timeout=30)
    d.new_folder(buildings=[("Alpha Court", 10, "5551000")])
    screen = d.start_program()
    screen.find("list item", "Alpha Court")
    screen.menu("File", "Open Server Database…")
    dialog = d.window("Open Server Database")
    for box, value in [("Host", socket), ("Port", "5432"), ("Database", name), ("User", "tarvix")]:
        dialog.text_box(box).fill(value)
    secret = "typed-Secret-42"
    dialog.find("password text", "Password").click()
    d.type(secret)
    dialog.button("Open").click()
    d.gone("Open Server Database")

    screen = d.window("Building Selection")
    screen.find("list item", "Add Location")
    check(not screen.find_all("list item", "Alpha Court", into_lists=True), "the file's building is still listed")
    screen.button("Add Location").click()
    for box, value in [("Name", "Server Hall"), ("Address", "3 Quay Rd"), ("Phone", "5558000"),
                       ("Number of Tenants", "12"), ("Manager", "Kai Moss")]:
        screen.text_box(box).fill(value)
    screen.text_box("Phone", 1).fill("5558001")
    screen.button("Apply").click()
    expect_selected(screen, "Server Hall", "after Apply")
    screen.button("Exit").click()
    d.program_exit()

    for folder, _, files in os.walk(d.app_dir):
        for file in files:
            with open(os.path.join(folder, file), "rb") as f:
                check(secret.encode() not in f.read(), f"the password is written in {file}")
    screen = d.start_program()
    screen.find("list item", "Server Hall")
    wait_until(lambda: f'"Server Hall" shown at the next start (Name box: "{screen.text_box("Name").text()}")',
               lambda: screen.text_box("Name").text() == "Server Hall")
    check(not screen.find_all("list item", "Alpha Court", into_lists=True), "the next start opened the file")
    screen.button("Exit").click()
    d.program_exit()


def centre_of(geometry):
    x, y, width, height = geometry
    return x + width // 2, y + height // 2


def near(point, other, slack=12):
    return abs(point[0] - other[0]) <= slack and abs(point[1] - other[1]) <= slack


@journey
def windows_keep_place(d):
    """A screen opens where the one before it was, at the size the person
    last gave it; Apply's re-made screen stays put; the maximised building
    screen comes back maximised at the next start. History and Compare-like
    windows close on Escape and on Enter."""
    d.new_folder(buildings=[("Alpha Court", 10, "5551000")], tenants=one_tenant("Alpha Court"))
    screen = d.start_program()
    d.place_window("Building Selection", 40, 40, 900, 700)
    building = d.geometry("Building Selection")

    tenants = open_tenant_list(d, "Alpha Court")
    check(near(centre_of(d.geometry("Tenant List")), centre_of(building)),
          f"the tenant list opened at {d.geometry('Tenant List')}, the building screen was at {building}")
    d.place_window("Tenant List", 200, 150, 980, 720)
    listed = d.geometry("Tenant List")

    tenants.button("Back").click()
    d.gone("Tenant List")
    screen = d.window("Building Selection")
    back = d.geometry("Building Selection")
    check(back[2:] == building[2:], f"the building screen came back at {back[2:]}, the person made it {building[2:]}")
    check(near(centre_of(back), centre_of(listed)), f"the building screen came back at {back}, not over {listed}")

    screen.find("list item", "Alpha Court").click()
    expect_selected(screen, "Alpha Court", "after a click on it")
    screen.button("Modify").click()
    screen.text_box("Address").fill("3 Alpha Way")
    screen.button("Apply").click()
    screen = d.window("Building Selection")
    expect_selected(screen, "Alpha Court", "after Apply")
    check(d.geometry("Building Selection") == back,
          f"Apply moved the building screen from {back} to {d.geometry('Building Selection')}")

    # The history window: Escape closes it, and so does Enter on Close.
    for key in ("Escape", "Return"):
        screen.menu("Tools", "History")
        d.window("History")
        d.key(key)
        d.gone("History")
        d.no_message()

    d.maximise("Building Selection")
    screen.button("Exit").click()
    d.program_exit()

    screen = d.start_program()
    wait_until("the building screen maximised at the next start", lambda: d.maximised("Building Selection"))
    open_tenant_list(d, "Alpha Court")
    again = d.geometry("Tenant List")
    check(again[2:] == listed[2:], f"the tenant list opened at {again[2:]} at the next start, not {listed[2:]}")
    d.window("Tenant List").button("Exit").click()
    d.program_exit()
    settings_file = os.path.join(d.folder, "config", "Tarvix", "Tarvix Remote Programmer.conf")
    check(os.path.isfile(settings_file), "the places were not kept in the desktop settings file")
    check(not any("Windows" in line for line in open(os.path.join(d.app_dir, "setup.txt"), errors="replace")),
          "the places went into setup.txt")


@journey
def message_over_its_window(d):
    """A message shown while a screen is made again appears over that screen,
    not in the middle of the display: a tenant given another tenant's entry
    code is stored, named, and stays selected."""
    d.new_folder(buildings=[("Alpha Court", 10, "5551000")],
                 tenants={"Alpha Court": [("Abernathy", "1A", "5550101", "1011"),
                                          ("Jones", "2B", "5550102", "2222")]})
    d.start_program()
    tenants = open_tenant_list(d, "Alpha Court")
    d.place_window("Tenant List", 20, 20, 900, 700)  # well away from the display's centre
    placed = d.geometry("Tenant List")
    jones = f"{2:<4}{'Jones':<22}{'2B':<11}{'2222':<6}5550102"
    tenants.find("list item", jones).click()
    wait_until("Jones in the boxes", lambda: tenants.text_box("Name").text() == "Jones")
    tenants.text_box("Entry Code").fill("1011")
    tenants.button("Apply").click()

    title, text, box = d.message()
    check(text == "Entry Code 1011 is also the code of Abernathy (location 1). "
                  "The Tarvix cannot tell these tenants apart.", f'the warning says "{text}"')
    # Over the middle third of its screen, where the display's centre is not.
    x, y, width, height = placed
    bx, by = box.centre()
    check(x + width // 3 < bx < x + 2 * width // 3 and y + height // 3 < by < y + 2 * height // 3,
          f"the message sits at {box.centre()}, its screen at {placed}")
    box.button("OK").click()
    wait_until("the message to close", lambda: not box.showing())

    tenants = d.window("Tenant List")
    shared = f"{2:<4}{'Jones':<22}{'2B':<11}{'1011':<6}5550102"
    wait_until("Jones still selected after Apply",
               lambda: [i.name for i in tenants.find("list", "Tenant list").list_items() if i.selected()] == [shared]
               and tenants.text_box("Name").text() == "Jones")
    check(d.geometry("Tenant List") == placed, f"Apply moved the tenant list from {placed}")
    tenants.button("Exit").click()
    d.program_exit()


@journey
def compare_keys(d):
    """The Compare window names every column, the sign's included, and
    closes on Escape and on Enter."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_sim(memory={"relayTimes": ["07", "07", "07", "07"]})
    d.start_program()
    connect_direct(d, open_tenant_list(d, "Birch Hall")).button("Settings").click()
    settings = d.window("Settings")
    settings.radio("Tarvix Memory").click()
    relay_time = settings.find("panel", "Relay Activation Times").text_box("Entry Point 1")
    wait_until("the values read", lambda: relay_time.text() == "07")
    title = "Settings: Database and Tarvix"
    for key in ("Escape", "Return"):
        settings.button("Compare").click()
        compare = d.window(title)
        headers = [h.name for h in compare.find_all("table column header", into_lists=True)]
        check(headers[:5] == ["Differs", "Location", "Field", "Database", "Tarvix"], f"the columns are {headers}")
        d.key(key)
        d.gone(title)
    d.no_message()
    settings.button("Exit").click()
    d.program_exit()


@journey
def unsent_changes(d):
    """Settings and special codes changed while not connected are not
    dropped without a word on Back."""
    d.new_folder(buildings=[("Birch Hall", 10, "5552000")], tenants=one_tenant("Birch Hall"))
    d.start_program()
    tenants = open_tenant_list(d, "Birch Hall")
    question = "Your changes have not been written to the Tarvix and will be lost. Leave this screen?"

    tenants.button("Settings").click()
    settings = d.window("Settings")
    relay_time = settings.find("panel", "Relay Activation Times").text_box("Entry Point 1")
    relay_time.fill("09")
    settings.button("Back").click()
    d.expect_message(question, answer="No")
    check(relay_time.text() == "09", "No did not keep the change on screen")
    settings.button("Back").click()
    d.expect_message(question, answer="Yes")
    d.gone("Settings")
    tenants = d.window("Tenant List")
    tenants.button("Settings").click()
    settings = d.window("Settings")
    relay_time = settings.find("panel", "Relay Activation Times").text_box("Entry Point 1")
    check(relay_time.text() == "05", f"the dropped change was stored: {relay_time.text()}")
    settings.button("Back").click()  # nothing changed: no question
    d.gone("Settings")
    d.no_message()

    tenants = d.window("Tenant List")
    tenants.button("Special Codes").click()
    codes = d.window("Special Codes")
    codes.text_box("Master Entry Code").fill("4321")
    codes.button("Back").click()
    d.expect_message(question, answer="Yes")
    d.gone("Special Codes")
    d.window("Tenant List").button("Exit").click()
    d.program_exit()


# ----------------------------------------------------------------------
# Many buildings at once

def start_fleet(d, count, *flags):
    """tarvix-sim serving count controllers on loopback, each logging its
    wire to fleet.log.I; their addresses, in order."""
    log = os.path.join(d.folder, "fleet.log")
    fleet = d._spawn([d.tool("tarvix-sim"), "--tcp", "0", "--controllers", str(count), "--log", log, *flags],
                     "fleet-sim.log", stdout=subprocess.PIPE)
    # All the addresses come at once, once every device server listens.
    said = b""
    deadline = time.monotonic() + STEP_TIMEOUT
    while said.count(b"\n") < count:
        left = deadline - time.monotonic()
        check(left > 0 and select.select([fleet.stdout], [], [], left)[0], "the fleet did not start")
        chunk = os.read(fleet.stdout.fileno(), 4096)
        check(chunk, "the fleet ended while starting")
        said += chunk
    return said.decode().split(), log


def fleet_of_buildings(d, count, *flags):
    """count buildings "Site 00"... in a new folder, each reached through
    its own simulated device server; their names, addresses and wire log."""
    names = [f"Site {i:02d}" for i in range(count)]
    d.new_folder(buildings=[(name, 2, "5550100") for name in names])
    addresses, log = start_fleet(d, count, *flags)
    cli = [d.tool("tarvix-cli"), "--app-dir", d.app_dir]
    for name, address in zip(names, addresses):
        subprocess.run(cli + ["connection", name, "--network", address], check=True, env=d.env,
                       capture_output=True, timeout=30)
    return names, addresses, log


def fleet_wire(d, log, index):
    """Controller index's wire log, as Desktop.wire reads the single one."""
    single = d.wire_file
    d.wire_file = f"{log}.{index}"
    try:
        return d.wire() if os.path.exists(d.wire_file) else []
    finally:
        d.wire_file = single


def progress_text(window):
    """The window's progress line: "building N of M", "Cancelling: ...", "N of M buildings checked"."""
    shapes = (r"building \d+ of \d+", r"Cancelling: .*", r"\d+ of \d+ buildings checked")
    labels = [label.name for label in window.find_all("label")
              if any(re.fullmatch(shape, label.name) for shape in shapes)]
    return labels[0] if labels else ""


@journey
def check_all_cancel(d):
    """Check Controllers over twenty device servers, two of them faulty: rows
    come as results arrive, Cancel lands mid-run, the window answers while the
    exchanges in flight end with "BY", and the buildings never begun are
    listed as not checked."""
    names, _, log = fleet_of_buildings(d, 20, "--latency", "250", "--fault", "1:--noise",
                                       "--fault", "18:--silent")
    screen = d.start_program()
    screen.menu("Tools", "Check Controllers…")
    window = d.window("Check Controllers")
    window.button("Check").click()

    def done():
        text = progress_text(window)
        return int(text.split()[1]) - 1 if text.startswith("building ") else -1
    wait_until(lambda: f"two rows in Check Controllers ({progress_text(window)})", lambda: done() >= 2,
               timeout=seconds(30))
    window.button("Cancel").click()
    # The window answers at once: Cancel is taken and says so, while the sessions end.
    wait_until(lambda: f"Cancel taken ({progress_text(window)})", lambda: not window.button("Cancel").enabled())
    wait_until(lambda: f"the check ending ({progress_text(window)})", lambda: window.button("Check").enabled(),
               timeout=seconds(20))
    finished = progress_text(window)
    check(finished.endswith(" of 20 buildings checked") and int(finished.split()[0]) < 20,
          f"the check did not stop part-way: \"{finished}\"")

    cells = [cell.name for cell in window.find_all("table cell")]
    rows = {cells[i]: cells[i + 1] for i in range(0, len(cells) - 1, 7) if cells[i] in names}
    check(len(rows) == 20, f"not one row per building: {rows}")
    not_checked = [name for name, result in rows.items() if result == "not checked"]
    cancelled = [name for name, result in rows.items() if result == "cancelled"]
    check(not_checked, f"no building was left unbegun: {rows}")
    check(cancelled, f"no check was in flight at the Cancel: {rows}")
    for name in not_checked:
        check(not [e for e in fleet_wire(d, log, names.index(name)) if e[0] == "IN"],
              f"{name} is listed as not checked but its controller was reached")
    for name in cancelled:
        said = [rest for direction, rest in fleet_wire(d, log, names.index(name)) if direction == "IN"]
        check(said and said[-1] == "BY", f"the session of {name}, in flight at the Cancel, did not end with BY: {said[-3:]}")
    d.close_window("Check Controllers")
    d.gone("Check Controllers")


def fleet_codes(state_dir, index):
    """The special codes controller index's memory file holds, as its memory keeps them."""
    path = os.path.join(state_dir, f"controller-{index}.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return json.load(f).get("specialCodes", [])


@journey
def write_many(d):
    """Write to Many Controllers: one master code into four buildings, one of
    whose controllers is silent. The confirmation says what each is sent; the
    three that acknowledge hold it, in their memory and in the database, and
    the silent one is left to Retry."""
    state_dir = os.path.join(d.folder, "fleet")
    names, _, _ = fleet_of_buildings(d, 4, "--state-dir", state_dir, "--fault", "3:--silent")
    cli = [d.tool("tarvix-cli"), "--app-dir", d.app_dir]
    screen = d.start_program()
    screen.menu("Tools", "Write to Many Controllers…")
    window = d.window("Write to Many Controllers")
    window.button("Tick All").click()
    window.find("combo box", None).click()
    d.key("Down", "Return")
    window.find("check box", "Set this one value in all of them").click()
    d.key("alt+v")
    d.type("654321")
    window.button("Write...").click()
    confirm = d.window("Confirm Write to Many")
    listed = [item.name for item in confirm.find("list", None).list_items()]
    check(listed == [f"{name}: Master Entry Code = 654321" for name in names],
          f"the confirmation does not say what each building is sent: {listed}")
    confirm.button("Write").click()
    d.gone("Confirm Write to Many")
    wait_until(lambda: f"the write ending ({[l.name for l in window.find_all('label')]})",
               lambda: any(l.name == "3 of 4 buildings written" for l in window.find_all("label")),
               timeout=seconds(40))
    check(window.button("Retry the failed ones").enabled(), "Retry is not offered for the silent controller")
    for i in range(3):
        check(fleet_codes(state_dir, i)[:1] == ["654321"], f"controller {i} does not hold the code written")
    check(fleet_codes(state_dir, 3)[:1] != ["654321"], "the silent controller holds the code")
    for i, name in enumerate(names):
        shown = subprocess.run(cli + ["show", "codes", name], env=d.env, capture_output=True, text=True,
                               timeout=30).stdout
        check(("654321" in shown) == (i < 3), f"the database of {name} says otherwise: {shown}")
    d.close_window("Write to Many Controllers")
    d.gone("Write to Many Controllers")

class SlowComputer:
    """The program on a computer many times slower than this one, from the
    moment `begun` exists: the driver lets it run a hundredth of a second in
    every tenth (SIGCONT, SIGSTOP), so a wait of a fraction of a second here
    lasts seconds, as a large file's would, while the window system and the
    driver's own looks go on at full speed."""

    def __init__(self, pid, begun, running=0.01, period=0.1):
        self._pid = pid
        self._over = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(begun, running, period), daemon=True)
        self._thread.start()

    def _run(self, begun, running, period):
        while not os.path.exists(begun) and not self._over.wait(0.001):
            pass
        try:
            while not self._over.is_set():
                os.kill(self._pid, signal.SIGCONT)
                time.sleep(running)
                if self._over.is_set():
                    break
                os.kill(self._pid, signal.SIGSTOP)
                self._over.wait(period - running)
        except ProcessLookupError:
            return
        try:
            os.kill(self._pid, signal.SIGCONT)
        except ProcessLookupError:
            pass

    def end(self):
        self._over.set()
        self._thread.join()


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


UPGRADE_TITLE = "Upgrading the database"


def start_upgrading(d):
    """The program started on a database of the earlier layout, on a computer
    twenty times slower once the upgrade has begun."""
    d.program = d._spawn([d.tool("tarvix"), "--app-dir", d.app_dir], "tarvix.log")
    # The new layout's work file is made as the copying of tables begins.
    return SlowComputer(d.program.pid, os.path.join(d.app_dir, "TarvixRemote.mdb.upgrading"), running=0.005)


def upgrade_count(window):
    """The upgrade window's "N of M", as (N, M)."""
    def count():
        for label in window.find_all("label"):
            words = (label.name or "").split()
            if len(words) == 3 and words[1] == "of" and words[0].isdigit() and words[2].isdigit():
                return int(words[0]), int(words[2])
        return None
    done, total = wait_until('"N of M" in the upgrade\'s window', count)
    check(0 < done <= total, f"the upgrade's window counts {done} of {total}")
    return done, total


@journey
def upgrade_progress(d):
    """A database of the earlier layout, of six thousand buildings, opened at
    the start: the window "Upgrading the database" counts its steps; its
    Cancel leaves the file byte for byte as it was and says so, and the next
    start lets the upgrade finish and lists the buildings. The upgrade must
    outlast the driver's looks at its window: a faster upgrade wants more
    buildings."""
    d.new_folder()
    database = os.path.join(d.app_dir, "TarvixRemote.mdb")
    os.remove(database)
    subprocess.run([d.tool("earlier_layout_file"), database, "6000"], check=True, env=d.env, timeout=seconds(60))
    os.chmod(database, 0o600)
    original = file_bytes(database)

    # Cancel, the window's one button, has the keys once the window is on
    # the display: Return presses it at once, where finding it through the
    # accessibility tree would cost the upgrade most of its time.
    slow = start_upgrading(d)
    d.taking_keys(UPGRADE_TITLE, timeout=seconds(40))
    d.key("Return")
    d.expect_message("The upgrade was cancelled. The database was left unchanged.", timeout=seconds(40))
    slow.end()
    d.expect_message("Please Select a Data Base")
    d.window("Open").button("Cancel").click()
    d.expect_message("No Data Base Available")
    d.program_exit()
    check(file_bytes(database) == original, "the cancelled upgrade changed the file")
    beside = sorted(name for name in os.listdir(d.app_dir) if name.startswith("TarvixRemote.mdb"))
    check(beside == ["TarvixRemote.mdb"], f"the cancelled upgrade left {beside}")

    slow = start_upgrading(d)
    upgrade_count(d.window(UPGRADE_TITLE, timeout=seconds(40)))
    slow.end()
    screen = d.window("Building Selection", timeout=seconds(40))
    screen.find("list item", "Building 1")
    check(file_bytes(database + ".before-upgrade") == original, "the copy kept before the upgrade is not the file")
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
