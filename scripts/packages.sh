# Shell functions for the scripts that install what they need and time their
# steps: ./dev, tests/cross/run.sh and tests/web/run.sh source this file.

asRoot=()
[ "$(id -u)" -eq 0 ] || asRoot=(sudo)

# Installs those of the named Debian packages that are not installed yet.
installMissing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  "${asRoot[@]}" apt-get update
  # Multi-Arch: same packages have one version on every architecture, so an
  # arm64 package may also upgrade its native twin. Two scripts may install
  # side by side: the second waits for the first.
  DEBIAN_FRONTEND=noninteractive "${asRoot[@]}" apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=900 "${missing[@]}"
}

# Runs one named step and says how long it took.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name took $((SECONDS - start)) s"
}
