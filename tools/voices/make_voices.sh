#!/bin/sh
# make_voices.sh SOURCE OUTPUT_FOLDER SET_FOLDER
# Speaks every "NUMBER TEXT" line of SOURCE with espeak-ng in Polish into OUTPUT_FOLDER/SET_FOLDER/sNUMBER.wav and
# writes OUTPUT_FOLDER/SoundConfig.xml, whose set 1 names them.
set -eu
source=$1 output=$2 set=$3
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
