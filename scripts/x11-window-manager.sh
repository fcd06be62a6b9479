# Sourced by the test desktops (x11-test-env, x11-two-monitor-env): starts openbox on $DISPLAY, logging into
# $WORK, and waits until it is ready; its process id goes into WM_PID.
start_window_manager() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    # The window manager is ready once it has announced itself on the root window.
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "openbox did not start" >&2
            cat "$WORK/openbox.log" >&2
            exit 1
        fi
        sleep 0.1
    done
}
