#!/usr/bin/env bash
# The packages a user installs: the Debian packages quenvarix-cli and
# quenvarix hold what they should, each with its copyright file and
# changelog, with computed dependencies (the command line's without Qt, the
# window program's with a font for its Japanese and Qt's translations),
# clean manual pages, a working bash completion, a valid desktop entry and
# systemd units that verify, and lintian finds no error or warning where it is
# installed; installed with dpkg on a clean Debian 12 (a debootstrap chroot,
# as root) quenvarix-cli estimates 7200 rpm and its timer stays disabled;
# the zip of the Windows programs holds them, the read-me, the licence and a
# scheduled task definition, and Quenvarix.exe carries its manifest.
#
#   tools/ci/package-suite.sh [LINUX_BUILD [WINDOWS_BUILD]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=${1:-$root/build/linux}
windows_build=${2:-$root/build/windows}
work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-package.XXXXXX")
chroot_dir=
cleanup() {
  if [ -n "$chroot_dir" ]; then umount "$chroot_dir/proc" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package: $*" >&2
  exit 1
}

# Builds the packages of a kind and prints their paths, showing the build's
# output only when it fails.
package() {
  "$root/tools/package.sh" "$1" "$2" >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log" >&2; fail "tools/package.sh $1 failed"; }
  grep "\.$1\$" "$work/$1.log"
}

# --- The Debian package -----------------------------------------------------
debs=$(package deb "$linux_build")
deb=$(grep '/quenvarix-cli_[^/]*\.deb$' <<<"$debs") || fail "no quenvarix-cli package"
window_deb=$(grep '/quenvarix_[^/]*\.deb$' <<<"$debs" || true)
# Each package's files, and the files each must hold.
check_files() {  # check_files DEB FILES...
  local package=$1
  shift
  dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
  for file in "$@"; do
    grep -qx "$file" "$work/files" || fail "$(basename "$package") lacks $file"
  done
  outside=$(grep -v '^/usr/' "$work/files" | grep -v '^/$' || true)
  [ -z "$outside" ] || fail "$(basename "$package") installs outside /usr: $outside"
  # The changelog names the version that the package has.
  local name version first
  name=$(dpkg-deb -f "$package" Package)
  version=$(dpkg-deb -f "$package" Version)
  first=$(dpkg-deb --fsys-tarfile "$package" |
    tar -xO "./usr/share/doc/$name/changelog.gz" | zcat | head -n 1)
  [[ $first == "quenvarix ($version) "* ]] ||
    fail "the changelog of $name starts '$first', not with version $version"
  dpkg-deb -x "$package" "$work/root"
}
echo "package: $deb"
check_files "$deb" /usr/bin/quenvarix-cli /usr/share/man/man1/quenvarix-cli.1.gz \
  /usr/share/bash-completion/completions/quenvarix-cli \
  /usr/lib/systemd/system/quenvarix-metrics.service \
  /usr/lib/systemd/system/quenvarix-metrics.timer \
  /usr/share/doc/quenvarix-cli/copyright /usr/share/doc/quenvarix-cli/changelog.gz
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: quenvarix-cli Depends: $depends"
[[ $depends == *"libc6 (>="* ]] || fail "the dependencies were not computed"
[[ $depends != *qt6* && $depends != *fonts-* ]] ||
  fail "the command line's package depends on the window's needs: $depends"
if [ -n "$window_deb" ]; then
  echo "package: $window_deb"
  check_files "$window_deb" /usr/bin/quenvarix /usr/share/man/man1/quenvarix.1.gz \
    /usr/share/applications/quenvarix.desktop \
    /usr/share/icons/hicolor/48x48/apps/quenvarix.png \
    /usr/share/icons/hicolor/256x256/apps/quenvarix.png \
    /usr/share/doc/quenvarix/copyright /usr/share/doc/quenvarix/changelog.gz
  depends=$(dpkg-deb -f "$window_deb" Depends)
  echo "package: quenvarix Depends: $depends"
  for needed in fonts-noto-cjk qt6-translations-l10n libqt6widgets6; do
    [[ $depends == *"$needed"* ]] || fail "the window program's package lacks $needed"
  done
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning $debs || fail "lintian finds faults in the packages"
else
  echo "package: lintian is not installed; its checks are skipped"
fi
for program in "$work"/root/usr/bin/*; do
  file "$program" | grep -q ', stripped' || fail "$program is not stripped"
done
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
for entry in "$work"/root/usr/share/applications/*.desktop; do
  [ -e "$entry" ] || continue
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not valid"
done

# Completion as bash-completion loads it: the options from --help, preset
# names for --simulate.
complete_line() {
  PATH="$work/root/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _quenvarix_cli quenvarix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$work/root/usr/share/bash-completion/completions/quenvarix-cli" "$@"
}
[ "$(complete_line quenvarix-cli --sim)" = --simulate ] ||
  fail "bash completion does not complete --sim to --simulate"
grep -qx 7200 <<<"$(complete_line quenvarix-cli --simulate 72)" ||
  fail "bash completion does not offer the preset 7200 after --simulate"
# The units as the package installs them, with its own program.
bash "$root/tests/packaging/systemd_units_test.sh" \
  "$work/root/usr/lib/systemd/system" "$work/root/usr/bin/quenvarix-cli" ||
  fail "the package's systemd units do not verify"
echo "package: contents, dependencies, manual pages, completion and units checked"

# --- Installed on a clean Debian 12 -----------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the clean install needs root (debootstrap, chroot)"
else
  started=$(date +%s)
  chroot_dir=$work/debian-12
  # The clean system comes from the mirror this machine's apt already uses.
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
    grep -v -- '-security' | head -n 1)
  [ -n "$mirror" ] || fail "no Debian mirror in the apt sources"
  debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log"; fail "debootstrap failed"; }
  echo "package: a clean Debian 12 in $(($(date +%s) - started)) s"
  # The program finds its own version through /proc.
  mount -t proc proc "$chroot_dir/proc"
  cp "$deb" "$chroot_dir/tmp/"
  name=/tmp/$(basename "$deb")
  # dpkg alone where every dependency is there already, apt for the rest.
  chroot "$chroot_dir" dpkg -i "$name" ||
    chroot "$chroot_dir" apt-get install -f -y -q ||
    fail "the package did not install"
  chroot "$chroot_dir" quenvarix-cli --simulate 7200 >"$work/run.txt" ||
    { cat "$work/run.txt"; fail "quenvarix-cli failed on the clean system"; }
  grep -qx '回転数(推定)　　　　　：　7200 rpm' "$work/run.txt" ||
    { cat "$work/run.txt"; fail "quenvarix-cli did not estimate 7200 rpm"; }
  # The timer and its service are installed, the timer left disabled; the
  # service has no [Install] of its own ("static"): only the timer starts it.
  for unit_state in quenvarix-metrics.timer:disabled quenvarix-metrics.service:static; do
    unit=${unit_state%:*}
    [ -f "$chroot_dir/usr/lib/systemd/system/$unit" ] || fail "$unit was not installed"
    state=$(systemctl --root="$chroot_dir" is-enabled "$unit" 2>&1 || true)
    [ "$state" = "${unit_state#*:}" ] ||
      fail "$unit is '$state' after the install, not ${unit_state#*:}"
  done
  echo "package: installed on a clean Debian 12, quenvarix-cli estimated 7200 rpm," \
    "its timer and service installed and disabled ($(($(date +%s) - started)) s in all)"
fi

# --- The Windows programs -----------------------------------------------------
zip=$(package zip "$windows_build")
echo "package: $zip"
top=$(basename "$zip" .zip)
(cd "$work" && cmake -E tar xf "$zip")
for file in Quenvarix.exe quenvarix-cli.exe README.txt LICENSE.txt quenvarix-metrics.xml; do
  [ -f "$work/$top/$file" ] || fail "the zip lacks $file"
done
# Task Scheduler takes the definition in UTF-16 with its byte order mark.
task=$work/$top/quenvarix-metrics.xml
[ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] ||
  fail "quenvarix-metrics.xml is not UTF-16"
xmllint --noout "$task" || fail "quenvarix-metrics.xml is not well-formed"
grep -q 'textfile_inputs' <(iconv -f UTF-16 -t UTF-8 "$task") ||
  fail "the task does not write into the textfile directory"
# The manifest as windres reads it back from the program's resources.
i686-w64-mingw32-windres -i "$work/$top/Quenvarix.exe" -O rc >"$work/resources.rc"
manifest=$(sed -n '/^1 24 /,/^END/p' "$work/resources.rc")
for needle in 'name=""Microsoft.Windows.Common-Controls""' 'version=""6.0.0.0""' \
  'level=""asInvoker""' '>true/pm<' '>PerMonitorV2, PerMonitor<' \
  '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' \
  '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
  grep -qF -- "$needle" <<<"$manifest" || fail "Quenvarix.exe's manifest lacks $needle"
done
echo "package: the zip holds the programs and the read-me; Quenvarix.exe carries its manifest"
