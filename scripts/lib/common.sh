# Sourced by the scripts: the project root, package installation, the build.
set -euo pipefail

WENDAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WENDAR_ROOT

# Installs the packages of scripts/packages.txt that are missing. As root it
# runs apt-get; otherwise it names the missing packages and stops.
wendar_install_packages() {
  local wanted=() missing=() pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$WENDAR_ROOT/scripts/packages.txt"
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$pkg")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# How many jobs a build runs: WENDAR_JOBS, else every core.
wendar_jobs() {
  echo "${WENDAR_JOBS:-$(nproc)}"
}

# Configures (once) and builds the preset's tree; extra arguments name targets.
wendar_build() {
  local preset=$1
  shift
  cd "$WENDAR_ROOT"
  if [[ ! -f "build/$preset/build.ninja" ]]; then
    cmake --preset "$preset" >&2
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build --preset "$preset" -j "$(wendar_jobs)" "${targets[@]}" >&2
}
