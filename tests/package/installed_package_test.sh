#!/usr/bin/env bash
# Unpacks the Debian package found in BUILD_DIR into a temporary root with dpkg-deb -x and runs
# each program from there: --help and --version, the command-line tool against the unpacked
# simulated reader (a read and an export that needs the installed template), the window on the
# offscreen platform. Exit 77 (skipped) without dpkg-deb or without a package of VERSION.
set -euo pipefail
build=$1
version=$2

command -v dpkg-deb >/dev/null || { echo "skipped: no dpkg-deb"; exit 77; }
shopt -s nullglob
debs=("$build"/korvane-rfid_"$version"-*_*.deb)
[[ ${#debs[@]} -gt 0 ]] || { echo "skipped: no package of $version in $build (scripts/package builds it)"; exit 77; }
deb=${debs[-1]}

root=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package.XXXXXX")
sim=""
cleanup() {
  if [[ -n "$sim" ]]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$root/install"
bin=$root/install/usr/bin
share=$root/install/usr/share
echo "unpacked $deb"

for program in korvane-rfid korvane-rfid-cli korvane-reader-sim; do
  [[ -x "$bin/$program" ]] || fail "$program is not in /usr/bin"
  # The help is captured before it is matched: piped into grep -q under pipefail, the
  # program's second write would meet a closed pipe (SIGPIPE, exit 141) once grep has seen enough.
  help=$("$bin/$program" --help) || fail "$program --help exits with $?"
  [[ "$help" == *--version* ]] || fail "$program --help does not name --version"
  [[ "$("$bin/$program" --version)" == "$program $version" ]] || fail "$program --version"
  [[ -s "$share/man/man1/$program.1.gz" ]] || fail "no manual page for $program"
done
for file in korvane-rfid/XMLTemplate.xml applications/korvane-rfid.desktop \
            icons/hicolor/128x128/apps/korvane-rfid.png metainfo/com.korvane.rfid.metainfo.xml \
            doc/korvane-rfid/copyright; do
  [[ -s "$share/$file" ]] || fail "no /usr/share/$file"
done
[[ ! -e "$bin/XMLTemplate.xml" ]] || fail "the template must be found in /usr/share, not beside the programs"

# Settings of the test only.
export XDG_CONFIG_HOME=$root/config XDG_STATE_HOME=$root/state
link=$root/reader
"$bin/korvane-reader-sim" --demo --link "$link" >"$root/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do [[ -e "$link" ]] && break; sleep 0.1; done
[[ -e "$link" ]] || fail "the unpacked simulated reader did not start: $(cat "$root/sim.out")"

"$bin/korvane-rfid-cli" --port "$link" identify >"$root/identify.out" || fail "identify: $(cat "$root/identify.out")"
grep -q '^UID ' "$root/identify.out" || fail "identify printed no UID"
# The export fills the template the programs find in /usr/share/korvane-rfid.
"$bin/korvane-rfid-cli" --port "$link" read --output "$root/tag.xml" >"$root/read.out" 2>&1 ||
  fail "read --output: $(cat "$root/read.out")"
grep -q "generationVersion=\"$version\"" "$root/tag.xml" || fail "the export does not carry version $version"

# The window starts on the offscreen platform, shows itself and quits (startup probe).
ready=$(QT_QPA_PLATFORM=offscreen KORVANE_STARTUP_PROBE=1 timeout 60 "$bin/korvane-rfid" --port "$link" 2>"$root/window.err") ||
  fail "the window did not start: $(cat "$root/window.err")"
[[ "$ready" == ready* ]] || fail "the window did not report ready: $ready"

echo "installed package works: $deb"
