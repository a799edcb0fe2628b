# Japanese texts in a Wine prefix: the dialogs' font "ＭＳ Ｐゴシック" and its
# kin replaced by the IPA Gothic fonts (fonts-ipafont-gothic, which
# scripts/setup installs). Without it Wine draws squares. Sourced by
# scripts/run and scripts/screenshots.
#
#   wine_japanese_fonts     once per prefix ($WINEPREFIX, made already):
#                           imports the replacements, marks the prefix done
wine_japanese_fonts() {
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  [ -f "$WINEPREFIX/.hanetoki-fonts" ] && return 0
  # UTF-16, as regedit reads Japanese value names.
  local reg=$WINEPREFIX/hanetoki-fonts.reg
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"MS UI Gothic"="IPAPGothic"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n' |
    iconv -f UTF-8 -t UTF-16 >"$reg"
  VORBIX_WINEPREFIX=$WINEPREFIX "$top/cmake/wine-run.sh" regedit /S "Z:${reg//\//\\}" || return 1
  WINEPREFIX=$WINEPREFIX wineserver -w
  touch "$WINEPREFIX/.hanetoki-fonts"
}
