# Lays out the demo device under build/demo/ (a device is a folder: device.ini
# beside storage/) and prints its path. Existing files are kept, except the
# styling files, which follow the build, and the store of the device.ini that
# the script wrote, which grows when a larger map would fill it. The format of
# device.ini is described in src/platform/os/device.h.
#
# The device program's folder is storage/Wendar, the device's "\Wendar": its
# kernel settings lie in root.ini there, the archive forms of the styling
# files (made by the build) in Styles, the symbols in Styles/Symbols, the
# language files in Languages (root.ini names that folder) and the
# map data set in Maps. Given an OpenStreetMap file (the argument), the map is
# built from it. When the folder holds no data file yet, the real map of the
# test data ($WENDAR_TEST_DATA/liechtenstein.osm.pbf) is built when it is
# there, and the sample town otherwise. A map made by another map builder
# than the one built now is built again from the same source.
#
# Beside the device, pc/kernel.reg holds the PC program's kernel settings for
# the same map, as a registry export text: the XML styling files of assets/
# and the device's map folder (kernelinfo --config stores them).
#
# WENDAR_DEMO names another folder than build/demo, WENDAR_BIN another build
# than build/release.
wendar_demo_device() {
  local osm=${1:-}
  local demo="${WENDAR_DEMO:-$WENDAR_ROOT/build/demo}"
  local device="$demo/device"
  local program="$device/storage/Wendar"
  mkdir -p "$program" "$device/storage/Storage Card"
  if [[ ! -f "$device/device.ini" ]]; then
    cat > "$device/device.ini" <<'INI'
; The demo device: a 4.3-inch navigator with one storage card. Its 72 MB of
; storage leave room for points of interest imported beside the program, while
; the PC manager installs programs on the card only.
[Screen]
Width=800
Height=480

[System]
OEM=Wendar demo device
Platform=PocketPC
Memory=67108864
MemoryFree=41943040
Store=75497472

[Ports]
COM1:=/dev/ttyUSB0

[Cards]
Storage Card=2147483648

; Its battery: edit these while the program runs and the start page follows;
; suspend and stay-awake requests are written to power.log beside this file.
[Power]
Battery=100
Mains=0
Charging=0
INI
  fi
  wendar_demo_styling "$program/Styles" || return 1
  wendar_demo_skins "$program/Skins"
  wendar_demo_splash "$program/Splash"
  wendar_demo_map_sheets "$program/Res3D"
  wendar_demo_languages "$program/Languages"
  wendar_demo_voices "$program/Sounds"
  wendar_demo_settings "$program" "$demo/pc"
  wendar_demo_map "$program/Maps" "$osm" >&2 || return 1
  wendar_demo_application "$program"
  wendar_demo_store "$device"
  echo "$device"
}

# The store of the device as the script wrote it (72 MB) holds a map of a small country and room beside it; a
# larger map (a whole country of several sets) laid into the program's folder would leave the device's store
# overfull, and a full device takes no file, not even the PC manager's link to it. Such a store grows to what the
# storage outside its card holds, and the same room again. A store that the owner has set stays.
wendar_demo_store() {
  local device=$1 ini="$1/device.ini"
  local room=75497472 used card
  grep -qx "Store=$room" "$ini" || return 0
  used=$(du -sb "$device/storage" | cut -f1)
  card=$(du -sb "$device/storage/Storage Card" 2>/dev/null | cut -f1)
  used=$((used - ${card:-0}))
  ((used >= room)) || return 0
  sed -i "s/^Store=$room\$/Store=$((used + room))/" "$ini"
}

# The device program's kernel settings: root.ini in its folder. "%APP%" stands
# for that folder (without its trailing backslash) when the kernel reads the
# values; the application folder ends in one, since the kernel puts file and
# folder names (the modules, "Sounds\") right behind it. The kernel of the device
# reads the archive forms of the styling files.
wendar_demo_settings() {
  local program=$1 pc=$2
  # The demo device's owner has chosen Polish and accepted the disclaimer, so the program opens at its
  # start-up page; a user.ini already there is the user's own and stays.
  if [[ ! -f "$program/user.ini" ]]; then
    printf '[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n' > "$program/user.ini"
  fi
  if [[ ! -f "$program/root.ini" ]]; then
    cat > "$program/root.ini" <<'INI'
[SOFTWARE\TAWQ\Wendar\2.1]
ApplicationDir=%APP%\
ObjectCacheInit=%APP%\Maps
SymbolPath=%APP%\Styles\Symbols\
DefaultMetaBinaryPath=%APP%\Styles\metadata.bin
DefaultGLBinaryPath=%APP%\Styles\gl.bin
DefaultProfileBinaryPath=%APP%\Styles\profiles.bin
3DResourcePath=%APP%\Res3D\
INI
  fi
  # Devices laid out before the 3D map had its resource folder get it now.
  if ! grep -q '^3DResourcePath=' "$program/root.ini"; then
    sed -i 's/^\[SOFTWARE\\TAWQ\\Wendar\\2\.1\]\r\?$/&\n3DResourcePath=%APP%\\Res3D\\/' "$program/root.ini"
  fi
  # The language folders: a root.ini of an earlier layout gains them.
  if ! grep -q '^\[Wendar\]' "$program/root.ini"; then
    printf '\n[Wendar]\nLanguagePath=%%APP%%\\Languages\n' >> "$program/root.ini"
  fi
  # The PC program names its files by their program paths: the host's / is C:\.
  mkdir -p "$pc"
  local styling maps
  styling="C:$(wendar_backslashes "$WENDAR_ROOT/assets/styling")"
  maps="C:$(wendar_backslashes "$program/Maps")"
  cat > "$pc/kernel.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\TAWQ\\Wendar Professional\\1.5]
"ApplicationDir_U"="C:$(wendar_backslashes "$pc")\\"
"GLPath"="$styling\\gl.xml"
"ProfilePath"="$styling\\profiles.xml"
"MetaPath"="$styling\\metadata.xml"
"ObjectCacheInit"="$maps"
"DefaultProfilePath"="$styling\\profiles.xml"
"SymbolPath"="$styling\\symbols\\"
REG
}

wendar_backslashes() {
  local path=$1
  echo "${path//\//\\}"
}

# The styling files of the device: the archives that the build made from
# assets/styling, and the symbols.
wendar_demo_styling() {
  local styles=$1
  local archives="${WENDAR_BIN:-$WENDAR_ROOT/build/release}/styling"
  mkdir -p "$styles/Symbols"
  local name
  for name in metadata.bin gl.bin profiles.bin; do
    if [[ ! -f "$archives/$name" ]]; then
      echo "The build has not made the styling archives ($archives/$name)." >&2
      return 1
    fi
    cp "$archives/$name" "$styles/$name"
  done
  cp "$WENDAR_ROOT/assets/styling/symbols/"* "$styles/Symbols/"
}

# Copies a folder that the build made into the device: wendar_demo_copy_built FOLDER TARGET WHAT [FILE]. Without
# the folder (or without FILE in it) it says what the device program then lacks, and copies nothing.
wendar_demo_copy_built() {
  local folder=$1 target=$2 lacking=$3 needed=${4:-}
  local built="${WENDAR_BIN:-$WENDAR_ROOT/build/release}/$folder"
  if [[ ! -d $built || ( -n $needed && ! -f $built/$needed ) ]]; then
    echo "The build has not made $built; $lacking." >&2
    return 0
  fi
  mkdir -p "$target"
  cp -R "$built/." "$target/"
}

# The skins of the device program, with the pictures that the build drew for them.
wendar_demo_skins() { wendar_demo_copy_built skins "$1" "the device program has no skins"; }

# The pictures that the device program shows while it starts and closes, one a screen size, as the build drew them.
wendar_demo_splash() { wendar_demo_copy_built splash "$1" "the device program shows nothing until its first page"; }

# The language files of the device program, one folder a language, as the build wrote them.
wendar_demo_languages() { wendar_demo_copy_built languages "$1" "the device program shows its message keys"; }

# The voice prompts of the device program, as the build spoke them.
wendar_demo_voices() { wendar_demo_copy_built voices "$1" "the device program says nothing" SoundConfig.xml; }

# The 3D map's resource folder: the glyph sheets and icon pages that the build made, under VGA\ (the demo
# device's screen is 800 x 480).
wendar_demo_map_sheets() { wendar_demo_copy_built res3d "$1" "the 3D map draws no names or icons"; }

# The program's configuration file, wendar.ini, by which the PC manager finds
# the program on the device and tells its version and its data sets: one key a
# data file of Maps (of its slot folder, Maps\D1, ..., in a map of several
# sets). A wendar.ini already there stays.
wendar_demo_application() {
  local program=$1
  [[ -f "$program/wendar.ini" ]] && return 0
  {
    printf '[Wendar]\nVersion=2.1\n\n[KVDF]\n'
    for data in "$program"/Maps/*.kvdf; do
      if [[ -f $data ]]; then printf '%s=Maps\n' "$(basename "$data" .kvdf)"; fi
    done
    # A map of several sets: each data file in the slot folder of its set.
    for data in "$program"/Maps/D[0-9]/*.kvdf; do
      if [[ -f $data ]]; then printf '%s=Maps\\%s\n' "$(basename "$data" .kvdf)" "$(basename "$(dirname "$data")")"; fi
    done
  } > "$program/wendar.ini"
}

# The map data set of the device. A map already there stays, unless the map
# builder has changed since it was made (its output may differ: a data set
# made before must be made again). The builder and the source of the last
# build are recorded in map.built beside the device. A rebuild keeps the
# user's files of the folder: only the builder's own files are replaced, and
# the point files (*.poi), which hold the user's points, stay as they are.
wendar_demo_map() {
  local maps=$1 osm=$2
  local bin="${WENDAR_BIN:-$WENDAR_ROOT/build/release}"
  local demo="${WENDAR_DEMO:-$WENDAR_ROOT/build/demo}"
  local mapbuild sampletown
  mapbuild=$(find "$bin/" -type f -perm -u+x -name mapbuild -print -quit)
  sampletown=$(find "$bin/" -type f -perm -u+x -name sampletown -print -quit)
  local stamp="$demo/map.built" builder=""
  [[ -n $mapbuild ]] && builder=$(sha1sum "$mapbuild" | cut -d' ' -f1)
  local real="${WENDAR_TEST_DATA:-}/liechtenstein.osm.pbf"
  # A map of several sets keeps each in a slot folder of its own (D1, D2, ...).
  if [[ -z $osm ]] && { compgen -G "$maps/*.kvd?" || compgen -G "$maps/D[0-9]/*.kvd?"; } >/dev/null; then
    local made_by="" source=""
    if [[ -f $stamp ]]; then { read -r made_by; read -r source; } <"$stamp"; fi
    [[ -z $builder || $made_by == "$builder" ]] && return 0
    # Without a record, the map came from the source that the device gets by default.
    if [[ -z $source ]]; then
      source=sampletown
      [[ -n ${WENDAR_TEST_DATA:-} && -f $real ]] && source=$real
    fi
    # Only the data set of that source is built again, and only while the source is there.
    local name="bursztynow"
    [[ $source != sampletown ]] && name=$(wendar_demo_map_name "$source")
    if [[ ! -f $maps/$name.kvdf || ( $source != sampletown && ! -f $source ) ]]; then return 0; fi
    [[ -z $sampletown && $source == sampletown ]] && return 0
    echo "The demo map was made by another map builder; building it again." >&2
    wendar_demo_map_rebuild "$maps" "$source" "$mapbuild" "$sampletown" "$demo" || return 1
    printf '%s\n%s\n' "$builder" "$source" >"$stamp"
    return 0
  fi
  if [[ -z $osm ]]; then
    [[ -n ${WENDAR_TEST_DATA:-} && -f $real ]] && osm=$real
  fi
  if [[ -z $mapbuild || -z $sampletown ]]; then
    echo "The map builder has not been built; the demo device has no map." >&2
    return 0
  fi
  if [[ -n $osm ]]; then
    echo "Building the map from $osm" >&2
    # A map folder that the device has used holds the user's points beside the set, and the builder replaces only a
    # folder of its own: the new set is built beside it and takes the old set's place, the user's files staying.
    if compgen -G "$maps/*" >/dev/null; then
      wendar_demo_map_rebuild "$maps" "$osm" "$mapbuild" "$sampletown" "$demo" "$(wendar_demo_map_last "$stamp")" ||
        return 1
    else
      "$mapbuild" "$osm" "$maps" || return 1
    fi
    printf '%s\n%s\n' "$builder" "$osm" >"$stamp"
    return
  fi
  mkdir -p "$demo"
  "$sampletown" "$demo/bursztynow.osm" &&
    "$mapbuild" "$demo/bursztynow.osm" "$maps" || return 1
  printf '%s\n%s\n' "$builder" sampletown >"$stamp"
}

# The name of the data set that the map builder makes of an OpenStreetMap file: the file's name without its
# extensions.
wendar_demo_map_name() {
  local name
  name=$(basename "$1")
  echo "${name%%.*}"
}

# The name of the data set that the last build laid into the demo device (from the record beside it), or nothing.
wendar_demo_map_last() {
  local stamp=$1 made_by="" source=""
  [[ -f $stamp ]] || return 0
  { read -r made_by; read -r source; } <"$stamp"
  if [[ $source == sampletown ]]; then echo bursztynow; elif [[ -n $source ]]; then wendar_demo_map_name "$source"; fi
}

# Builds the map again beside the device and puts the builder's files into the map folder, leaving the point
# files already there and every other file of the folder; the files named for an earlier set OLD_NAME, when given,
# go: wendar_demo_map_rebuild MAPS SOURCE MAPBUILD SAMPLETOWN DEMO [OLD_NAME].
wendar_demo_map_rebuild() {
  local maps=$1 source=$2 mapbuild=$3 sampletown=$4 demo=$5 old=${6:-}
  local fresh="$demo/map-rebuild"
  rm -rf "$fresh"
  if [[ $source == sampletown ]]; then
    "$sampletown" "$demo/bursztynow.osm" || return 1
    source="$demo/bursztynow.osm"
  fi
  "$mapbuild" "$source" "$fresh" || { rm -rf "$fresh"; return 1; }
  local file name
  if [[ -n $old ]]; then rm -f "$maps/$old.kvdf" "$maps/$old.kvg" "$maps/$old.qsi"; fi
  for file in "$fresh"/*; do
    name=$(basename "$file")
    [[ $name == *.poi && -e $maps/$name ]] && continue
    cp -Rf "$file" "$maps/$name"
  done
  rm -rf "$fresh"
}
