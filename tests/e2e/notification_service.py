"""A notification service of the tests' own on the session bus it runs in
(org.freedesktop.Notifications, with Debian's python3-dbus and the GLib main
loop of python3-gi). It writes the bus address to ADDRESS_FILE once it owns
its name, appends every Notify call to RECORD_FILE as a JSON line, and emits
ActionInvoked(ID, "show") for each ID written to a file named COMMAND_FILE,
which it then removes. With --silent it owns the name and takes every call
but never answers one (each is recorded as {"silent": METHOD}): the service
that hangs.

    dbus-run-session -- /usr/bin/python3 notification_service.py ADDRESS_FILE RECORD_FILE COMMAND_FILE [--silent]
"""

import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """D-Bus values as JSON can hold them; the image-data hint as its sizes only."""
    if isinstance(value, dbus.Struct):
        return [plain(v) if not isinstance(v, dbus.Array) or len(v) < 64 else "%d bytes" % len(v) for v in value]
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Int16, dbus.UInt16, int)):
        return int(value)
    return repr(value)


class Service(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.next_id += 1
        call = {"id": self.next_id, "app_name": str(app_name), "app_icon": str(app_icon),
                "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                "hints": plain(hints), "expire_timeout": int(expire_timeout)}
        with open(self.record, "a") as f:
            f.write(json.dumps(call) + "\n")
        return self.next_id

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "body-markup"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("quill-test-notifications", "quillmere tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


class SilentService(dbus.service.Object):
    """Takes the calls and keeps them waiting for ever."""

    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.waiting = []

    def note(self, method, reply):
        self.waiting.append(reply)
        with open(self.record, "a") as f:
            f.write(json.dumps({"silent": method}) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u", async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, reply, error):
        self.note("Notify", reply)

    @dbus.service.method(NAME, in_signature="", out_signature="as", async_callbacks=("reply", "error"))
    def GetCapabilities(self, reply, error):
        self.note("GetCapabilities", reply)


def main():
    address_file, record, command = sys.argv[1:4]
    silent = sys.argv[4:5] == ["--silent"]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    service = (SilentService if silent else Service)(bus, record)

    def poll():
        if not silent and os.path.exists(command):
            with open(command) as f:
                ids = [int(line) for line in f if line.strip()]
            os.remove(command)
            for i in ids:
                service.ActionInvoked(dbus.UInt32(i), "show")
        return True

    GLib.timeout_add(100, poll)
    tmp = address_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(tmp, address_file)
    assert name
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
