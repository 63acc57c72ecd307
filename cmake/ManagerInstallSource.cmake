# The manager's installation source: update.xml beside the folder update/,
# which holds the device program (update/Wendar) and the sample town's map
# (update/Maps). Run by the build with -DWENDAR, -DHUMLET, -DMAPBUILD,
# -DSAMPLETOWN, -DSTYLING, -DSYMBOLS, -DSKINS, -DLANGUAGES, -DRES3D, -DVOICES
# and -DOUT; the folders the build has not made are left out.
set(update "${OUT}/update")
file(REMOVE_RECURSE "${update}")
file(MAKE_DIRECTORY "${update}/Wendar/Styles/Symbols" "${update}/Wendar/Skins" "${update}/Maps")
file(COPY "${WENDAR}" "${HUMLET}" DESTINATION "${update}/Wendar")
file(GLOB archives "${STYLING}/*.bin")
file(COPY ${archives} DESTINATION "${update}/Wendar/Styles")
file(GLOB symbols "${SYMBOLS}/*")
file(COPY ${symbols} DESTINATION "${update}/Wendar/Styles/Symbols")
foreach(folder SKINS:Skins LANGUAGES:Languages RES3D:Res3D VOICES:Sounds)
  string(REPLACE ":" ";" pair "${folder}")
  list(GET pair 0 built)
  list(GET pair 1 name)
  if(EXISTS "${${built}}")
    file(COPY "${${built}}/" DESTINATION "${update}/Wendar/${name}")
  endif()
endforeach()
file(WRITE "${update}/Wendar/root.ini" "[SOFTWARE\\TAWQ\\Wendar\\2.1]
ApplicationDir=%APP%\\
ObjectCacheInit=%APP%\\Maps
SymbolPath=%APP%\\Styles\\Symbols\\
DefaultMetaBinaryPath=%APP%\\Styles\\metadata.bin
DefaultGLBinaryPath=%APP%\\Styles\\gl.bin
DefaultProfileBinaryPath=%APP%\\Styles\\profiles.bin
3DResourcePath=%APP%\\Res3D\\

[Wendar]
LanguagePath=%APP%\\Languages
")
file(WRITE "${update}/Wendar/wendar.ini" "[Wendar]\nVersion=2.1\n\n[KVDF]\nBursztynow=Maps\n")

execute_process(COMMAND "${SAMPLETOWN}" "${OUT}/bursztynow.osm" RESULT_VARIABLE town)
if(NOT town EQUAL 0)
  message(FATAL_ERROR "The sample town could not be drawn")
endif()
execute_process(COMMAND "${MAPBUILD}" "${OUT}/bursztynow.osm" "${update}/Maps" RESULT_VARIABLE map)
if(NOT map EQUAL 0)
  message(FATAL_ERROR "The sample town's map could not be built")
endif()

# The manager shows each component by its description, whichever language it speaks: the map goes by its
# town's name alone, which reads the same in both. Points that the user imports land beside the map, as gpx.*
# (the import's Destination and ImagesDestination): they are no part of it and stay when it is updated or deleted.
file(WRITE "${OUT}/update.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<WendarManager>
  <WendarUpdate>
    <Version major=\"2\" minor=\"1\" control=\"0\"/>
    <Update about=\"Wendar\" source=\"Wendar\\\" destination=\"Wendar\\\" type=\"application\" version=\"2.1\"/>
    <Update about=\"Bursztynów\" source=\"Maps\\\" destination=\"Wendar\\Maps\\\" type=\"data\" optional=\"true\"/>
  </WendarUpdate>
  <WendarDataSets>
    <Set about=\"Bursztynów\" path=\"Wendar\\Maps\\\" removeable=\"true\">
      <Exclude path=\"Wendar\\Maps\\gpx.*\"/>
    </Set>
  </WendarDataSets>
</WendarManager>
")
