#!/usr/bin/env bash
# The throwaway Debian 12 root of the package tests (install-test, build-test), sourced by them.
#
# The root is made by mmdebstrap from this machine's apt sources and kept as a tarball in the
# user's cache folder (DASHBOARD_ROOT_CACHE, by default ~/.cache/dashboard/debian-root), named by
# what it holds, so that a later run, from this checkout or a fresh clone, unpacks it instead of
# making it again. Downloaded packages are kept there too. Needs root (mmdebstrap, chroot, mounts).

readonly SUITE=bookworm
# What the root holds before the tests add anything: the consumer's toolchain and the tools that
# drive the window. Everything the packages need must come from their own Depends.
readonly ROOT_PACKAGES=(cmake make g++ xdotool)

readonly ROOT_CACHE=${DASHBOARD_ROOT_CACHE:-${XDG_CACHE_HOME:-${HOME:-~}/.cache}/dashboard/debian-root}

fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# Unpacks a fresh root into a folder of its own, made first when the cache has none, and sets
# `root` to it; the folder is removed when the script exits.
make_root() {
  mkdir -p "$ROOT_CACHE/archives/partial" "$ROOT_CACHE/lists/partial" "$ROOT_CACHE/npm"
  # The root is named by everything that decides what it holds.
  local key tarball
  key=$( (
    echo "$SUITE ${ROOT_PACKAGES[*]}"
    mmdebstrap --version
    cat /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null || true
  ) | sha256sum | cut -c1-16)
  tarball=$ROOT_CACHE/$SUITE-$key.tar
  # Two tests may start at once: one makes the tarball while the other waits for it.
  (
    flock 9
    if [[ ! -f $tarball ]]; then
      echo "${0##*/}: making the $SUITE root (kept as $tarball)"
      rm -f "$ROOT_CACHE"/"$SUITE"-*.tar
      mmdebstrap --quiet --variant=apt --format=tar --include="$(IFS=, && echo "${ROOT_PACKAGES[*]}")" \
        "$SUITE" "$tarball.partial"
      mv "$tarball.partial" "$tarball"
    fi
  ) 9>"$ROOT_CACHE/.lock"
  root=$(mktemp -d "$ROOT_CACHE/root.XXXXXX")
  trap 'rm -rf --one-file-system -- "$root"' EXIT
  tar -xf "$tarball" -C "$root"
}

# Runs "$@" in the root, in namespaces of its own: its mounts and every process it leaves go
# with it. apt's and npm's downloads are kept in the cache folder.
in_root() {
  # shellcheck disable=SC2016 # expanded by the shell in the namespaces
  unshare --mount --pid --fork --kill-child sh -c '
    root=$1 cache=$2
    shift 2
    mount --rbind /dev "$root/dev" &&
      mount -t proc proc "$root/proc" &&
      mount --bind "$cache/archives" "$root/var/cache/apt/archives" &&
      mount --bind "$cache/lists" "$root/var/lib/apt/lists" &&
      mkdir -p "$root/tmp/npm-cache" && mount --bind "$cache/npm" "$root/tmp/npm-cache" &&
      exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/package-test/home \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive npm_config_cache=/tmp/npm-cache "$@"' \
    sh "$root" "$ROOT_CACHE" "$@"
}

# apt-get in the root; its chatter goes to a log in the root's scratch folder, shown when it
# fails. Roots at work at the same time share apt's lists and downloads: one apt-get of these
# scripts runs at a time, and one that finds the downloads locked by another checkout's root
# tries again, for up to ten minutes.
apt_get() {
  local log=$root/tmp/apt.log status deadline=$((SECONDS + 600))
  while true; do
    status=0
    {
      flock 8
      in_root apt-get -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=600 -qq "$@" >"$log" 2>&1 || status=$?
    } 8>"$ROOT_CACHE/.apt.lock"
    if ((status == 0 || SECONDS >= deadline)) || ! grep -q "^E: Could not get lock" "$log"; then
      break
    fi
    sleep 5
  done
  if ((status != 0)); then
    cat "$log" >&2
    fail "apt-get $* failed"
  fi
}
