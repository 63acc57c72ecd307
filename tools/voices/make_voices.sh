#!/bin/sh
# make_voices.sh SOURCE OUTPUT_FOLDER SET_FOLDER
# Speaks every "NUMBER TEXT" line of SOURCE with espeak-ng in Polish into OUTPUT_FOLDER/SET_FOLDER/sNUMBER.wav and
# writes OUTPUT_FOLDER/SoundConfig.xml, whose set 1 names them.
set -eu
usage() {
  echo "usage: make_voices.sh SOURCE OUTPUT_FOLDER SET_FOLDER"
  echo "  SOURCE         a text of \"NUMBER TEXT\" lines, one prompt each"
  echo "  OUTPUT_FOLDER  the folder of the voice prompts and their SoundConfig.xml"
  echo "  SET_FOLDER     the folder below it that the prompts of the set go into"
}
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
esac
if [ $# -ne 3 ]; then
  echo "make_voices.sh: give the source, the output folder and the set folder, not $# names" >&2
  usage >&2
  exit 2
fi
for word in "$@"; do
  case "$word" in
    -*) echo "make_voices.sh: unknown option $word" >&2; usage >&2; exit 2 ;;
  esac
done
source=$1 output=$2 set=$3
# A source that cannot be read would otherwise leave an empty prompt list in place of the old one.
if [ ! -r "$source" ] || [ -d "$source" ]; then
  echo "make_voices.sh: cannot read the source $source" >&2
  exit 1
fi
mkdir -p "$output/$set"
xml="$output/SoundConfig.xml.new"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<sets>\n<set id="1" name="%s" dir="%s">\n' "$set" "$set" > "$xml"
grep -v '^#' "$source" | while read -r number text; do
  [ -n "$number" ] || continue
  espeak-ng -v pl -s 170 -w "$output/$set/s$number.wav" "$text"
  printf '<sound id="%s"><part name="s%s.wav" format="1"/></sound>\n' "$number" "$number" >> "$xml"
done
printf '</set>\n</sets>\n' >> "$xml"
mv "$xml" "$output/SoundConfig.xml"
