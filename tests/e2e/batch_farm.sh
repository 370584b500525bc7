#!/usr/bin/env bash
# quorvel-batch on a farm of three machines made on this one: network
# namespaces on a bridge of their own, an sshd in each with a key made here,
# the build folder as the shared tree, GNU Parallel spreading 300 files over
# them. Every output must exist once and match a run on one machine; a machine
# killed mid-run is made good by a second run with --newer, converting nothing twice.
#
# Usage: batch_farm.sh QUORVEL_BATCH WORK_FOLDER (each run works in WORK_FOLDER/qvf<pid>)
# Exit 77 (a skip for ctest) when not root or when namespaces cannot be made.
set -euo pipefail

# Namespaces "qvf<pid>-*" belong to the run of that pid: gone with everything in them.
drop_run() {
  local ns pid
  for ns in $(ip netns list | awk -v t="$1-" 'index($1, t) == 1 {print $1}'); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  return 0
}
# A run is alive while its pid is this script.
run_alive() { grep -qs batch_farm /proc/"$1"/cmdline; }

# The watchdog: ctest kills a run that overstays without running its traps.
if [ "${1-}" = "--watch" ]; then
  while run_alive "$3"; do sleep 1; done
  drop_run "$2"
  exit 0
fi

batch="$1"
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root for network namespaces"
for tool in ip parallel ssh ssh-keygen timeout setsid /usr/sbin/sshd /usr/bin/python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

tag="qvf$$"
# Runs may overlap (other build trees, or this one): each has its own folder
# and namespaces; what dead runs left behind goes first.
mkdir -p "$2"
for ns in $(ip netns list | awk '$1 ~ /^qvf[0-9]+-/ {print $1}'); do
  pid="${ns#qvf}"; pid="${pid%%-*}"
  run_alive "$pid" || drop_run "qvf$pid"
done
for old in "$2"/qvf*; do
  [ -d "$old" ] || continue
  run_alive "${old##*/qvf}" || rm -rf "$old"
done
work="$2/$tag"
client="$tag-c"
hosts=("$tag-1" "$tag-2" "$tag-3")
ports=(22411 22412 22413)
passed=0
cleanup() {
  set +e
  drop_run "$tag"
  # A failed run keeps its folder (logs) until a later run clears it.
  [ "$passed" -eq 1 ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT
trap 'exit 1' INT TERM
(setsid "$0" --watch "$tag" "$$" </dev/null >/dev/null 2>&1 &)

ip netns add "$client" 2>/dev/null || skip "network namespaces are not available here"
ip -n "$client" link set lo up
ip -n "$client" link add br0 type bridge || skip "no bridge in a namespace"
ip -n "$client" addr add 10.213.0.1/24 dev br0
ip -n "$client" link set br0 up
for i in 0 1 2; do
  ns="${hosts[$i]}"
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  # The pair is made in the host and one end moved to the client's bridge.
  ip -n "$ns" link add eth0 type veth peer name "v$i" netns "$client"
  ip -n "$ns" addr add "10.213.0.1$((i + 1))/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$client" link set "v$i" master br0 up
done

mkdir -p "$work/home" "$work/ssh" "$work/runtime" "$work/reports" "$work/reports2" "$work/farm" "$work/ref"
chmod 700 "$work/ssh" "$work/runtime"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host" -C host
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client" -C client
cp "$work/ssh/client.pub" "$work/ssh/authorized_keys"
# sshd's own folder; shared by every run, so made when missing, never removed.
[ -d /run/sshd ] || { mkdir -p /run/sshd && chmod 755 /run/sshd; }
# The logins get a home of this run: root's own shell start files (whatever
# they run, whatever locks they take) stay out, and so do its settings.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
: >"$work/ssh/config"
for i in 0 1 2; do
  cat >"$work/ssh/sshd$i.conf" <<EOF
Port ${ports[$i]}
ListenAddress 10.213.0.1$((i + 1))
HostKey $work/ssh/host
AuthorizedKeysFile $work/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $work/ssh/sshd$i.pid
MaxStartups 100
MaxSessions 100
AcceptEnv XDG_RUNTIME_DIR
SetEnv HOME=$work/home
ClientAliveInterval 2
ClientAliveCountMax 3
EOF
  ip netns exec "${hosts[$i]}" /usr/sbin/sshd -f "$work/ssh/sshd$i.conf" -E "$work/ssh/sshd$i.log"
  cat >>"$work/ssh/config" <<EOF
Host h$((i + 1))
  HostName 10.213.0.1$((i + 1))
  Port ${ports[$i]}
  User root
  IdentityFile $work/ssh/client
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  BatchMode yes
  SendEnv XDG_RUNTIME_DIR
  ConnectTimeout 5
  ServerAliveInterval 2
  ServerAliveCountMax 3
EOF
done
export XDG_RUNTIME_DIR="$work/runtime"
in_client() { ip netns exec "$client" "$@"; }
# Every machine answers within 20 s, each try bounded; the login must not read root's files.
for h in h1 h2 h3; do
  ok=0
  end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ]; do
    if answer=$(in_client timeout -k 1 5 ssh -F "$work/ssh/config" "$h" 'echo "$HOME"' 2>>"$work/ssh/probe.err"); then
      ok=1
      break
    fi
    sleep 0.1
  done
  [ "$ok" -eq 1 ] || fail "no ssh to $h: $(tail -3 "$work/ssh/probe.err") $(cat "$work"/ssh/sshd*.log)"
  [ "$answer" = "$HOME" ] || fail "the login on $h has home $answer"
done

# 300 pictures in nested folders, names unique across them.
/usr/bin/python3 - "$work/art" <<'PY'
import os, sys
import numpy as np
from PIL import Image
rng = np.random.default_rng(23)
for i in range(300):
    folder = os.path.join(sys.argv[1], f"d{i % 7}", f"e{i % 3}")
    os.makedirs(folder, exist_ok=True)
    size = (96, 160, 256)[i % 3]
    Image.fromarray(rng.integers(0, 255, (size, size, 3), dtype=np.uint8), "RGB").save(f"{folder}/f{i:03d}.png")
PY
cd "$work"
find art -name '*.png' | sort >list
[ "$(wc -l <list)" -eq 300 ] || fail "the pictures were not made"
"$batch" -q -o ref --files-from=list --no-subfolders

# Each job: ten files, one batch per slot, its own report. Same command again
# after the kill; a job whose machine went away fails, the rest go on.
# Bounded: a stuck login fails the test long before ctest's limit.
spread() { # logins reports
  in_client timeout -k 5 60 parallel --will-cite --ssh "ssh -F $work/ssh/config" --sshlogin "$1" --workdir "$work" -N 10 \
    --joblog "$work/$2.log" \
    "$batch" -q -j 1 --newer --no-subfolders -o farm --report="$2/{#}.jsonl" {} <list 2>"$work/$2.err"
}
spread 2/h1,2/h2,2/h3 reports &
run=$!
# Kill the second machine once a third of the set is there.
for _ in $(seq 600); do
  [ "$(find farm -name 'f*.dds' | wc -l)" -ge 100 ] && break
  sleep 0.05
done
done_at_kill=$(find farm -name 'f*.dds' | wc -l)
for pid in $(ip netns pids "${hosts[1]}"); do kill -9 "$pid" 2>/dev/null || true; done
set +e
wait "$run"
first=$?
set -e
[ "$first" -ne 124 ] && [ "$first" -ne 137 ] || fail "the first run did not end in 60 s: $(tail -5 "$work/reports.err")"
[ "$done_at_kill" -lt 300 ] || fail "the run ended before the kill"
[ "$first" -ne 0 ] || fail "no job failed with its machine gone"
grep -q "10.213.0.12" "$work/reports.err" || fail "the killed machine was never asked: $(tail -5 "$work/reports.err")"
echo "first run: $done_at_kill outputs at the kill, parallel exit status $first"
spread 2/h1,2/h3 reports2 || fail "the second run failed: $(tail -5 "$work/reports2.err")"
echo "second run on two machines: done"

/usr/bin/python3 - "$work" <<'PY'
import glob, json, os, sys, collections
work = sys.argv[1]
names = [os.path.splitext(os.path.basename(l.strip()))[0] for l in open(os.path.join(work, "list"))]
ref = sorted(os.listdir(os.path.join(work, "ref")))
assert ref == sorted(n + ".dds" for n in names), "reference run incomplete"
farm = sorted(f for f in os.listdir(os.path.join(work, "farm")) if f.startswith("f"))
assert farm == ref, f"outputs: {len(farm)} of {len(ref)}"
leftovers = [f for f in os.listdir(os.path.join(work, "farm")) if not f.startswith("f")]
for f in ref:
    a = open(os.path.join(work, "ref", f), "rb").read()
    b = open(os.path.join(work, "farm", f), "rb").read()
    assert a == b, f"{f} differs from the single-machine run"
converted = collections.Counter()
statuses = collections.Counter()
for run in ("reports", "reports2"):
    for path in glob.glob(os.path.join(work, run, "*.jsonl")):
        for line in open(path, encoding="utf-8"):
            o = json.loads(line)
            if o.get("summary"):
                continue
            statuses[(run, o["status"])] += 1
            if o["status"] == "converted":
                converted[os.path.basename(o["input"])] += 1
twice = [n for n, c in converted.items() if c > 1]
assert not twice, f"converted twice: {twice}"
assert statuses[("reports2", "converted")] > 0, "the second run had nothing left to do"
assert statuses[("reports2", "failed")] == 0 and statuses[("reports", "failed")] == 0, statuses
print(f"300 outputs byte-identical; converted in run 1: {statuses[('reports', 'converted')]}, "
      f"in run 2: {statuses[('reports2', 'converted')]}, skipped in run 2: {statuses[('reports2', 'skipped')]}, "
      f"temporary files left by the killed machine: {len(leftovers)}")
PY
passed=1
echo "PASS"
