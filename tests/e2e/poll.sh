#!/usr/bin/env bash
# Sourced by the end-to-end scripts: waiting for the program's answer with a
# bound. A property, a file or a HUD text is never read once right after an
# action: on a busy machine the program may be frames behind, so each read
# is tried again until it gives what is expected or the time runs out.

# Seconds one wait may take before the test fails.
WAIT_LIMIT="${WAIT_LIMIT:-20}"

# Runs "$@" until it succeeds, at most WAIT_LIMIT seconds (or $POLL_LIMIT
# for one call); returns 1 when the time ran out.
poll() {
    local deadline=$((SECONDS + ${POLL_LIMIT:-$WAIT_LIMIT}))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# Whether process $1 has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }
