# Sourced by scripts/wine-exec and by host-side tests that work on the prefix themselves.
# lumora_test_slot PREFIX sets slot_prefix to the prefix a test is to use, and exports its display.
# Under scripts/run-ctest.sh, which prepared slots of PREFIX (LUMORA_SLOTS_OF), that is the slot
# ctest handed the test (CTEST_RESOURCE_GROUP_0_SLOTS="id:N,slots:1"; slot 0 for what ctest runs
# itself, such as listing the tests): that slot's copy of the prefix, on its X display.
# Elsewhere it is PREFIX itself. Returns 1 when the slot has no display.
lumora_test_slot() {
    local slot=0 display
    slot_prefix=$1
    [ -n "${LUMORA_SLOTS_OF:-}" ] && [ "$1" = "$LUMORA_SLOTS_OF" ] || return 0
    case "${CTEST_RESOURCE_GROUP_0_SLOTS:-}" in
        id:*) slot=${CTEST_RESOURCE_GROUP_0_SLOTS#id:} slot=${slot%%,*} ;;
    esac
    display=LUMORA_DISPLAY_$slot
    [ -n "${!display:-}" ] || { echo "slot $slot of $1 has no display" >&2; return 1; }
    export DISPLAY=${!display}
    slot_prefix=$1-$slot
}
