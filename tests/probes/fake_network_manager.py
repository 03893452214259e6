#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A small stand-in for NetworkManager (and realmd) on the session bus it is started on
(dbus-run-session): just the calls the probes make.

    fake_network_manager.py [--silent] [--realm NAME] [--no-network-manager]
                            IFACE=KEY:VALUE,KEY:VALUE ...

Each IFACE argument makes a device whose DHCP4Config has those options ("-" for a device
without DHCP). With --silent every method is accepted and never answered. With --realm,
realmd answers too, with one configured Kerberos realm of that name. Prints the bus address
on its first line once its names are taken, then serves until it is killed.
"""
import argparse
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NM = "org.freedesktop.NetworkManager"
PROPS = "org.freedesktop.DBus.Properties"
REALMD = "org.freedesktop.realmd"


class Properties(dbus.service.Object):
    """An object with fixed properties: {interface: {name: value}}."""

    def __init__(self, bus, path, properties, silent):
        super().__init__(bus, path)
        self.properties, self.silent = properties, silent

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v",
                         async_callbacks=("reply", "error"))
    def Get(self, interface, name, reply, error):
        if self.silent:
            return  # accepted, never answered
        try:
            reply(self.properties[interface][name])
        except KeyError:
            error(dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.InvalidArgs"))


class Manager(Properties):
    def __init__(self, bus, devices, silent):
        super().__init__(bus, "/org/freedesktop/NetworkManager", {}, silent)
        self.devices = devices

    @dbus.service.method(NM, in_signature="s", out_signature="o",
                         async_callbacks=("reply", "error"))
    def GetDeviceByIpIface(self, iface, reply, error):
        if self.silent:
            return
        if iface in self.devices:
            reply(dbus.ObjectPath(self.devices[iface]))
        else:
            error(dbus.exceptions.DBusException(
                "No device found for the requested iface.",
                name="org.freedesktop.NetworkManager.UnknownDevice"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--realm")
    parser.add_argument("--no-network-manager", action="store_true")
    parser.add_argument("devices", nargs="*")
    options = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    devices = {}
    for number, argument in enumerate(options.devices, start=1):
        iface, _, pairs = argument.partition("=")
        device = "/org/freedesktop/NetworkManager/Devices/%d" % number
        config = dbus.ObjectPath("/")
        if pairs != "-":
            config = dbus.ObjectPath("/org/freedesktop/NetworkManager/DHCP4Config/%d" % number)
            values = dict(pair.split(":", 1) for pair in pairs.split(",") if pair)
            keep.append(Properties(bus, config, {
                NM + ".DHCP4Config": {"Options": dbus.Dictionary(
                    {k: dbus.String(v, variant_level=1) for k, v in values.items()},
                    signature="sv")}}, options.silent))
        keep.append(Properties(bus, device, {NM + ".Device": {"Dhcp4Config": config}},
                               options.silent))
        devices[iface] = device
    names = []
    if not options.no_network_manager:
        keep.append(Manager(bus, devices, options.silent))
        names.append(dbus.service.BusName(NM, bus))

    if options.realm:
        realm = "/org/freedesktop/realmd/Sssd/" + options.realm.lower().replace(".", "_")
        known = "/org/freedesktop/realmd/Sssd/known_example"
        keep.append(Properties(bus, "/org/freedesktop/realmd", {
            REALMD + ".Provider": {"Realms": dbus.Array(
                [dbus.ObjectPath(known), dbus.ObjectPath(realm)], signature="o")}},
            options.silent))
        keep.append(Properties(bus, known, {
            REALMD + ".Realm": {"Name": "known.example", "Configured": ""},
            REALMD + ".Kerberos": {"RealmName": "KNOWN.EXAMPLE",
                                   "DomainName": "known.example"}}, options.silent))
        keep.append(Properties(bus, realm, {
            REALMD + ".Realm": {"Name": options.realm.lower(),
                                "Configured": REALMD + ".KerberosMembership"},
            REALMD + ".Kerberos": {"RealmName": options.realm.upper(),
                                   "DomainName": options.realm.lower()}}, options.silent))
        names.append(dbus.service.BusName(REALMD, bus))

    print(os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
