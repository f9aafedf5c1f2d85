#!/usr/bin/env bash
# Runs a command on the test Xvfb whose display name is recorded in the file given first.
display_file=$1
shift
if [ -f "$display_file" ]; then
    export DISPLAY
    DISPLAY=$(cat "$display_file")
    export QT_QPA_PLATFORM=xcb
    # Run from a Wayland desktop, the program and the platform factory would take that instead.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
fi
# The program hands its start to one already running on the session bus: a test must not reach
# the bus of whoever runs it. A test that wants a bus brings its own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/dravin-test-no-session-bus"
exec "$@"
