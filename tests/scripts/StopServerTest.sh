#!/usr/bin/env bash
# scripts/stop-server ends what it stops in a bounded time: a process that ends on SIGTERM
# quietly, one that ignores SIGTERM (a server holding an attachment) by SIGKILL after the limit,
# and says so.
#   StopServerTest.sh PATH-OF-stop-server
set -u
STOP=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends on SIGTERM: no message, at once.
sleep 300 &
pid=$!
start=$SECONDS
err=$(bash "$STOP" "$pid" 5 2>&1 >/dev/null)
rc=$?
wait "$pid" 2>/dev/null
[ "$rc" -eq 0 ] || fail "a process ending on SIGTERM: exit code $rc"
[ -z "$err" ] || fail "a process ending on SIGTERM: said \"$err\""
[ $((SECONDS - start)) -le 3 ] || fail "a process ending on SIGTERM took $((SECONDS - start)) s"

# Ignores SIGTERM: SIGKILL after the limit (2 s), said on stderr; the child that ignores it
# too goes with it.
bash -c 'trap "" TERM; sleep 300 & wait' &
pid=$!
sleep 0.5
child=$(ps -o pid= --ppid "$pid" | tr -d ' ')
start=$SECONDS
err=$(bash "$STOP" "$pid" 2 2>&1 >/dev/null)
rc=$?
elapsed=$((SECONDS - start))
wait "$pid" 2>/dev/null
status=$?
[ "$rc" -eq 0 ] || fail "a process ignoring SIGTERM: exit code $rc"
[ "$status" -eq 137 ] || fail "a process ignoring SIGTERM ended with $status, not by SIGKILL"
[ "$elapsed" -ge 2 ] && [ "$elapsed" -le 6 ] || fail "a process ignoring SIGTERM was stopped after $elapsed s"
case "$err" in
    *"did not end within 2 s of SIGTERM"*SIGKILL*) ;;
    *) fail "a process ignoring SIGTERM: said \"$err\"" ;;
esac
# Gone, or a zombie waiting for whoever adopted it.
state=$(ps -o stat= -p "$child" 2>/dev/null)
case "$state" in
    "" | Z*) ;;
    *)
        fail "its child $child still runs ($state)"
        kill -KILL "$child" 2>/dev/null
        ;;
esac

# Already gone: nothing to do.
bash "$STOP" 999999999 1 || fail "a pid that does not exist: exit code $?"

[ "$failures" -eq 0 ] && echo "stop-server: all cases passed"
exit "$failures"
