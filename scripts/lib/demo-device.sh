# Lays out the demo device under build/demo/ (a device is a folder: device.ini
# beside storage/) and prints its path. Existing files are kept. The format of
# device.ini is described in src/platform/os/device.h.
wendar_demo_device() {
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
  echo "$device"
}
