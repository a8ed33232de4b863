#!/usr/bin/env bash
# Installs everything a fresh machine needs to build, test, demo and benchmark qv-cli.
# Debian/Ubuntu: apt-get (as root, or through sudo). macOS: Homebrew.
set -euo pipefail
# --no-node-packages: everything but the test-only Node packages; --node-packages: only those
# (scripts/test.sh installs them beside the first build, where their download costs no time).
node_packages=with
case "${1:-}" in
  --no-node-packages) node_packages=skip ;;
  --node-packages) node_packages=only ;;
  "") ;;
  *) echo "usage: install-deps.sh [--no-node-packages | --node-packages]" >&2; exit 2 ;;
esac

debian_packages=(
  g++ cmake ninja-build make pkg-config ccache
  nlohmann-json3-dev libboost-dev libgtest-dev zlib1g-dev
  curl hyperfine time
  # the completion and man page tests: the three shells, two man page linters, man itself
  bash bash-completion zsh fish mandoc groff-base man-db
  # the README's batch example, run as written by its test
  jq
  # the format check (scripts/format.sh --check)
  clang-format
  # the qv-mcp protocol test: Node runs the protocol's reference client (pinned in tests/mcp)
  nodejs
)
# Debian's npm, unless a Node installation brought its own (Debian's would conflict with it).
command -v npm >/dev/null || debian_packages+=(npm)
# Homebrew names for the same set (macOS x86-64; zsh, mandoc and man come with the system).
brew_packages=(cmake ninja ccache nlohmann-json boost googletest zlib hyperfine bash bash-completion@2 fish groff node jq clang-format)
# scripts/fuzz.sh sets QV_INSTALL_FUZZ=1: clang with its sanitizer and libFuzzer runtimes.
if [[ "${QV_INSTALL_FUZZ:-}" == 1 ]]; then
  debian_packages+=(clang libclang-rt-dev)
  brew_packages+=(llvm)
fi

# The test-only Node packages, exactly as each folder's package-lock.json pins them: tests/mcp
# (run with the system's Node) and tests/mcp_http_clients (the HTTP transport's clients and suites,
# which need Node 22: the package `node` brings its own binary, so the system's stays as it is).
# npm ci only when a lock is newer than what it installed.
install_node_test_packages() {
  [[ $node_packages == skip ]] && return 0
  local root dir
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  for dir in "$root/tests/mcp" "$root/tests/mcp_http_clients"; do
    if [[ ! -d "$dir/node_modules" || "$dir/package-lock.json" -nt "$dir/node_modules" ]]; then
      echo "install-deps: installing the Node test packages in $dir" >&2
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    fi
  done
}

if [[ $node_packages == only ]]; then
  install_node_test_packages
  exit 0
fi

if [[ "$(uname -s)" == "Darwin" ]]; then
  command -v brew >/dev/null || { echo "install-deps: Homebrew is required on macOS" >&2; exit 1; }
  brew install "${brew_packages[@]}"
  install_node_test_packages
  exit 0
fi

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  install_node_test_packages
  exit 0
fi
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "install-deps: installing ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_node_test_packages
