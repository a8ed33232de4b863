#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and builds the DEB and TGZ packages from it:
# each holds exactly the expected files, the installed qv-cli is stripped and runs, and the
# .deb carries its metadata and no run-time dependency.
# usage: package_test.sh BUILD_DIR CMAKE CPACK STATIC(ON|OFF)
set -euo pipefail
build=$1 cmake=$2 cpack=$3 static=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
same_files() { # what, expected, actual
  if [[ $2 != "$3" ]]; then
    fail "$1 holds other files than expected"
    diff <(echo "$2") <(echo "$3") >&2 || true
  fi
}

expected='bin/qv-cli
bin/qv-mcp
share/bash-completion/completions/qv-cli
share/fish/vendor_completions.d/qv-cli.fish
share/man/man1/qv-cli.1
share/man/man1/qv-mcp.1
share/zsh/site-functions/_qv-cli'

"$cmake" --install "$build" --prefix "$tmp/prefix" >/dev/null
same_files "cmake --install" "$expected" "$(cd "$tmp/prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
version=$("$tmp/prefix/bin/qv-cli" --version) || fail "the installed qv-cli --version failed"
[[ $version == "qv-cli "* ]] || fail "installed qv-cli --version printed '$version'"
for program in qv-cli qv-mcp; do
  if command -v nm >/dev/null && nm "$tmp/prefix/bin/$program" 2>&1 | grep -qv 'no symbols'; then
    fail "the installed $program is not stripped"
  fi
done
[[ $("$tmp/prefix/bin/qv-mcp" --version) == "qv-mcp "* ]] || fail "the installed qv-mcp --version failed"

# The stand-in only on request.
"$cmake" --install "$build" --prefix "$tmp/standin" --component standin >/dev/null
same_files "the standin component" "bin/qv-standin" "$(cd "$tmp/standin" && find . -type f | sed 's|^\./||')"

generators=TGZ
command -v dpkg-deb >/dev/null && generators="DEB;TGZ"
(cd "$tmp" && "$cpack" -G "$generators" --config "$build/CPackConfig.cmake" -B "$tmp/packages" >/dev/null)

tgz=$(echo "$tmp"/packages/qv-cli-*.tar.gz)
# Regular files only, without the archive's top directory.
same_files "the .tar.gz" "$expected" "$(tar tzvf "$tgz" | awk '$1 ~ /^-/ {print $NF}' | sed 's|^[^/]*/||' | LC_ALL=C sort)"
# Everything lies in one top directory, which has an entry of its own, owned by root.
entries=$(tar tzf "$tgz")
top=${entries%%$'\n'*}
[[ $top == qv-cli-*/ && $top != */*/ ]] || fail "the .tar.gz does not open with its top directory: $top"
[[ -z $(grep -v "^$top" <<<"$entries") ]] || fail "the .tar.gz has entries outside $top"
[[ -z $(tar tzvf "$tgz" | awk '$2 != "0/0" && $2 != "root/root"') ]] || fail "the .tar.gz has entries not owned by root"

if [[ $generators == *DEB* ]]; then
  deb=$(echo "$tmp"/packages/qv-cli_*.deb)
  # Debian's zsh reads packaged completions from vendor-completions; the man page is gzipped, and
  # the copyright file, the changelog and the lintian overrides come along.
  deb_expected="$(sed 's|^|usr/|; s|zsh/site-functions|zsh/vendor-completions|; s|\.1$|.1.gz|' <<<"$expected")
usr/share/doc/qv-cli/changelog.gz
usr/share/doc/qv-cli/copyright
usr/share/lintian/overrides/qv-cli"
  same_files "the .deb" "$(LC_ALL=C sort <<<"$deb_expected")" \
    "$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $NF}' | sed 's|^\./||' | LC_ALL=C sort)"
  field() { dpkg-deb -f "$deb" "$1"; }
  [[ $(field Package) == qv-cli ]] || fail "Package: $(field Package)"
  [[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture: $(field Architecture)"
  [[ $(field Section) == utils ]] || fail "Section: $(field Section)"
  [[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
  [[ $(field Description) == *Quorvanta* ]] || fail "Description: $(field Description)"
  if [[ $static == ON && -n $(field Depends) ]]; then fail "a static qv-cli depends on: $(field Depends)"; fi
  # Debian's tools show the description as it is: no line of it wider than 80 columns.
  long=$(field Description | awk 'length($0) > 80')
  [[ -z $long ]] || fail "description lines wider than 80 columns: $long"
  # A static binary names the sources of the libraries it holds, where dpkg knows them.
  if [[ $static == ON ]] && command -v dpkg-query >/dev/null && dpkg-query -S "$(realpath "$(c++ -print-file-name=libc.a)")" >/dev/null 2>&1; then
    [[ $(field Built-Using) == *"glibc (= "* ]] || fail "Built-Using: $(field Built-Using)"
  fi
  tmpdeb=$tmp/deb
  dpkg-deb -x "$deb" "$tmpdeb"
  [[ $("$tmpdeb/usr/bin/qv-cli" --version) == "$version" ]] || fail "the packaged qv-cli --version differs"
  doc=$tmpdeb/usr/share/doc/qv-cli
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
    || fail "the copyright file is not in the machine-readable format"
  # The licence's text whole, every line of it, however often the tree was configured.
  licence=$(sed -n 's/^QV_PACKAGE_LICENSE_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  while IFS= read -r line; do
    [[ -z ${line//[[:space:]]/} ]] || grep -qxF " $line" "$doc/copyright" \
      || fail "the copyright file lacks the licence's line: $line"
  done <"$licence"
  changelog=$(gzip -dc "$doc/changelog.gz")
  [[ ${changelog%%$'\n'*} == "qv-cli (${version#qv-cli }) "* ]] \
    || fail "the changelog does not open with this version: ${changelog%%$'\n'*}"
  gzip -t "$tmpdeb/usr/share/man/man1/qv-cli.1.gz" || fail "the man page is not gzipped"
  if command -v man >/dev/null; then
    [[ $(man -l "$tmpdeb/usr/share/man/man1/qv-cli.1.gz" 2>/dev/null) == *"EXIT STATUS"* ]] \
      || fail "man cannot read the packaged page"
  fi
  [[ $("$tmpdeb/usr/bin/qv-mcp" --version) == "qv-mcp "* ]] || fail "the packaged qv-mcp --version failed"
else
  echo "dpkg-deb not found: the .deb is not built here" >&2
fi
exit "$status"
