# Sourced by scripts/test.sh and scripts/run.sh before they set up the machine.
# LUMORA_32BIT (see scripts/enable-32bit.sh) changes how the whole machine runs 32-bit code: a
# binfmt_misc entry every process sees. When the script ends, however it ends, the entry is put
# back as it was found, so that a later run without LUMORA_32BIT goes the machine's usual way.
# Sets the EXIT trap; the script's exit code is kept.
if [ -n "${LUMORA_32BIT:-}" ]; then
    lumora_qemu_entry=${LUMORA_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}/qemu-i386
    if grep -qs '^enabled' "$lumora_qemu_entry"; then lumora_32bit_found=qemu; else lumora_32bit_found=native; fi
    lumora_put_32bit_back() {
        local rc=$? now=native
        grep -qs '^enabled' "$lumora_qemu_entry" && now=qemu
        if [ "$now" != "$lumora_32bit_found" ]; then
            LUMORA_32BIT=$lumora_32bit_found "$(dirname "${BASH_SOURCE[0]}")/enable-32bit.sh" |
                sed 's/^/== put back as found: /' || true
        fi
        exit $rc
    }
    trap lumora_put_32bit_back EXIT
fi
