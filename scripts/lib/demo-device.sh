# Lays out the demo device under build/demo/ (a device is a folder: device.ini
# beside storage/) and prints its path. Existing files are kept. The format of
# device.ini is described in src/platform/os/device.h.
#
# The map data set lies in storage/Wendar/Maps, the device's "\Wendar\Maps".
# Given an OpenStreetMap file (the argument), the map is built from it. When
# the folder holds no data file yet, the real map of the test data
# ($WENDAR_TEST_DATA/liechtenstein.osm.pbf) is built when it is there, and the
# sample town otherwise.
wendar_demo_device() {
  local osm=${1:-}
  local device="$WENDAR_ROOT/build/demo/device"
  mkdir -p "$device/storage/Wendar" "$device/storage/Storage Card"
  if [[ ! -f "$device/device.ini" ]]; then
    cat > "$device/device.ini" <<'INI'
; The demo device: a 4.3-inch navigator with one storage card.
[Screen]
Width=800
Height=480

[System]
OEM=Wendar demo device
Platform=PocketPC
Memory=67108864
MemoryFree=41943040
Store=33554432

[Ports]
COM1:=/dev/ttyUSB0

[Cards]
Storage Card=2147483648
INI
  fi
  wendar_demo_map "$device/storage/Wendar/Maps" "$osm" >&2 || return 1
  echo "$device"
}

wendar_demo_map() {
  local maps=$1 osm=$2
  local bin="$WENDAR_ROOT/build/release"
  local mapbuild sampletown
  mapbuild=$(find "$bin/" -type f -perm -u+x -name mapbuild -print -quit)
  sampletown=$(find "$bin/" -type f -perm -u+x -name sampletown -print -quit)
  if [[ -z $osm ]]; then
    if compgen -G "$maps/*.kvd?" >/dev/null; then return 0; fi
    local real="${WENDAR_TEST_DATA:-}/liechtenstein.osm.pbf"
    [[ -n ${WENDAR_TEST_DATA:-} && -f $real ]] && osm=$real
  fi
  if [[ -z $mapbuild || -z $sampletown ]]; then
    echo "The map builder has not been built; the demo device has no map." >&2
    return 0
  fi
  if [[ -n $osm ]]; then
    echo "Building the map from $osm" >&2
    "$mapbuild" "$osm" "$maps"
    return
  fi
  mkdir -p "$WENDAR_ROOT/build/demo"
  "$sampletown" "$WENDAR_ROOT/build/demo/bursztynow.osm" &&
    "$mapbuild" "$WENDAR_ROOT/build/demo/bursztynow.osm" "$maps"
}
