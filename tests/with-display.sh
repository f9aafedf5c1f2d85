#!/usr/bin/env bash
# Runs a command on the test Xvfb whose display name is recorded in the file given first.
display_file=$1
shift
if [ -f "$display_file" ]; then
    export DISPLAY
    DISPLAY=$(cat "$display_file")
    export QT_QPA_PLATFORM=xcb
fi
exec "$@"
