# Lays out the demo device under build/demo/ (a device is a folder: device.ini
# beside storage/) and prints its path. Existing files are kept.
wendar_demo_device() {
  local device="$WENDAR_ROOT/build/demo/device"
  mkdir -p "$device/storage/Wendar" "$device/storage/Storage Card"
  if [[ ! -f "$device/device.ini" ]]; then
    cat > "$device/device.ini" <<'INI'
[Screen]
Width=800
Height=480

[System]
OEM=Wendar demo device
Platform=PocketPC
Memory=67108864

[Ports]
COM1:=/dev/null

[Cards]
Storage Card=2147483648
INI
  fi
  echo "$device"
}
