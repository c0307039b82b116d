# The game for the browser: sorvane.js, sorvane.wasm and sorvane.data (the packed resources) with
# the page from web/ in ${CMAKE_BINARY_DIR}/site, each file also compressed beside it (.br and
# .gz) for servers that send precompressed files.
set(site ${CMAKE_BINARY_DIR}/site)

# The quiz data file, made from the spreadsheet by the native import tool.
if(NOT SORVANE_QUIZ_IMPORT OR NOT EXISTS "${SORVANE_QUIZ_IMPORT}")
  message(FATAL_ERROR "The browser build packs the quiz data file: -DSORVANE_QUIZ_IMPORT=<native build>/tools/sorvane-quiz-import")
endif()
set(quiz_table ${CMAKE_SOURCE_DIR}/assets/Resources/DataInfo/QuizTable.xlsx)
set(quiz_data ${CMAKE_BINARY_DIR}/assets/Resources/DataInfo/QuizTable.bytes)
add_custom_command(OUTPUT ${quiz_data}
  COMMAND ${SORVANE_QUIZ_IMPORT} --strict ${quiz_table} ${quiz_data}
  DEPENDS ${quiz_table} ${SORVANE_QUIZ_IMPORT}
  COMMENT "Importing the quiz table into ${quiz_data}" VERBATIM)

# The fonts the game's texts name, from fonts-nanum. The pack has partial cuts of them with the
# characters of the game's own texts (pyftsubset, from fonttools): 40 KB each on the network
# instead of 270. The whole fonts, for pupils' names, typed text and the quizzes, are fetched
# after the first frame; a text the cut cannot draw waits for them (SdlTtfFontEngine.h).
set(font_dir /usr/share/fonts/truetype/nanum)
set(fonts NanumSquareRoundB NanumSquareRoundR)
find_program(SORVANE_PYFTSUBSET pyftsubset REQUIRED)
file(GLOB_RECURSE font_text_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/*.scene ${CMAKE_SOURCE_DIR}/assets/*.template ${CMAKE_SOURCE_DIR}/assets/*.json)
foreach(dir app lobby server match data framework platform)
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  list(APPEND font_text_sources ${dir_sources})
endforeach()
set(font_text ${CMAKE_BINARY_DIR}/fonts/game-text.txt)
add_custom_command(OUTPUT ${font_text}
  COMMAND ${CMAKE_COMMAND} -DOUT=${font_text} "-DFILES=${font_text_sources}" -P ${CMAKE_CURRENT_LIST_DIR}/WebFontText.cmake
  DEPENDS ${font_text_sources} ${CMAKE_CURRENT_LIST_DIR}/WebFontText.cmake VERBATIM)
set(partial_fonts)
foreach(font ${fonts})
  set(partial ${CMAKE_BINARY_DIR}/fonts/${font}.partial.ttf)
  # The kerning table stays: SDL_ttf kerns with it, so the cut measures as the whole font does.
  add_custom_command(OUTPUT ${partial}
    COMMAND ${SORVANE_PYFTSUBSET} ${font_dir}/${font}.ttf --text-file=${font_text} --drop-tables-=kern
            --output-file=${partial}
    DEPENDS ${font_dir}/${font}.ttf ${font_text} VERBATIM)
  list(APPEND partial_fonts ${partial})
endforeach()

add_executable(sorvane WebMain.cpp)
sorvane_web_link_layers(sorvane sorvane_game kavro_framework kavro_platform kavro_sdl kavro_web)
sorvane_warnings(sorvane)
set_target_properties(sorvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX ".js")

# What is packed: the assets but the spreadsheet and its dump (the data file stands for them)
# and the music, and the fonts' partial cuts. The whole fonts and the music are fetched by the
# page after the first frame (the music cannot play before a tap anyway), from later/ beside the
# page, and handed to the game.
file(GLOB_RECURSE packed_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER packed_assets EXCLUDE REGEX "\\.(xlsx|tsv|md)$")
set(later_assets ${packed_assets})
list(FILTER later_assets INCLUDE REGEX "/assets/Sound/BGM/[^/]*$")
list(FILTER packed_assets EXCLUDE REGEX "/assets/Sound/BGM/[^/]*$")
set(pack_options --preload-file ${quiz_data}@/assets/Resources/DataInfo/QuizTable.bytes)
foreach(file ${packed_assets})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/assets ${file})
  list(APPEND pack_options "--preload-file" "${file}@/assets/${relative}")
endforeach()
foreach(font ${fonts})
  list(APPEND pack_options "--preload-file" "${CMAKE_BINARY_DIR}/fonts/${font}.partial.ttf@/assets/Fonts/${font}.partial.ttf")
endforeach()
# SDL's audio and timers call these helpers of the runtime (its own port would pull them in).
list(APPEND pack_options "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall")
# emcc reads these from a response file (the command line would be long, and no shell may touch
# the '$'), quoted: the sound files' names have spaces.
set(pack_lines "")
foreach(option ${pack_options})
  string(APPEND pack_lines "\"${option}\"\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/link.rsp CONTENT "${pack_lines}")

add_custom_target(sorvane_web_pack_inputs DEPENDS ${quiz_data} ${partial_fonts})
add_dependencies(sorvane sorvane_web_pack_inputs)
set_property(TARGET sorvane APPEND PROPERTY LINK_DEPENDS ${packed_assets} ${quiz_data} ${partial_fonts})
target_link_options(sorvane PRIVATE
  "SHELL:@${CMAKE_BINARY_DIR}/link.rsp"
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2)

# The page, its manifest, its service worker and icons drawn from the game's own art.
file(GLOB page_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(site_files)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${site}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${site}/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND site_files ${site}/${name})
endforeach()
# icon.svg has transparent rounded corners ("any"); icon-maskable.svg fills its square and keeps
# the art in the safe zone ("maskable").
set(icon_source ${CMAKE_SOURCE_DIR}/web/icons/icon.svg)
foreach(kind icon icon-maskable)
  foreach(size 192 512)
    add_custom_command(OUTPUT ${site}/icons/${kind}-${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/icons
      COMMAND rsvg-convert -w ${size} -h ${size} -o ${site}/icons/${kind}-${size}.png ${CMAKE_SOURCE_DIR}/web/icons/${kind}.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/web/icons/${kind}.svg VERBATIM)
    list(APPEND site_files ${site}/icons/${kind}-${size}.png)
  endforeach()
endforeach()
add_custom_command(OUTPUT ${site}/icons/icon.svg COMMAND ${CMAKE_COMMAND} -E copy ${icon_source} ${site}/icons/icon.svg
  DEPENDS ${icon_source} VERBATIM)
list(APPEND site_files ${site}/icons/icon.svg)

# After the first frame: the whole fonts first (texts may wait for them), then the music.
set(later_files)
set(later_paths)
set(later_fonts)
foreach(font ${fonts})
  set(file "${site}/later/Fonts/${font}.ttf")
  add_custom_command(OUTPUT ${file} COMMAND ${CMAKE_COMMAND} -E copy ${font_dir}/${font}.ttf ${file}
    DEPENDS ${font_dir}/${font}.ttf VERBATIM)
  list(APPEND later_files ${file})
  list(APPEND later_fonts ${file})
  list(APPEND later_paths "Fonts/${font}.ttf")
endforeach()
foreach(file ${later_assets})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/assets ${file})
  add_custom_command(OUTPUT "${site}/later/${relative}" COMMAND ${CMAKE_COMMAND} -E copy ${file} "${site}/later/${relative}"
    DEPENDS ${file} VERBATIM)
  list(APPEND later_files "${site}/later/${relative}")
  list(APPEND later_paths "${relative}")
endforeach()
# sorvane-files.json: the sizes of what the page loads before the first frame (its loading bar)
# and the files it fetches after it.
add_custom_command(OUTPUT ${site}/sorvane-files.json
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} "-DLATER=${later_paths}" -P ${CMAKE_CURRENT_LIST_DIR}/WebSiteFiles.cmake
  DEPENDS sorvane ${later_files} ${CMAKE_CURRENT_LIST_DIR}/WebSiteFiles.cmake VERBATIM)

# Precompressed copies of everything the page loads: brotli's (.br, for browsers, which accept
# it) and gzip's (.gz, for any other client). The brotli tool keeps no source's time stamp (-n),
# so a copy is never as old as its file.
find_program(SORVANE_BROTLI brotli REQUIRED)
set(compress_program
  COMMAND gzip -9 -n -k -f ${site}/sorvane.js ${site}/sorvane.wasm ${site}/sorvane.data
  COMMAND ${SORVANE_BROTLI} -q 11 -n -f ${site}/sorvane.js ${site}/sorvane.wasm ${site}/sorvane.data
  COMMAND chmod 644 ${site}/sorvane.js.br ${site}/sorvane.wasm.br ${site}/sorvane.data.br)
add_custom_command(TARGET sorvane POST_BUILD ${compress_program} VERBATIM)
set(compressed)
# The site's files and the whole fonts have copies. (The music is compressed already: it has none.)
foreach(file ${site_files} ${later_fonts})
  add_custom_command(OUTPUT ${file}.gz ${file}.br
    COMMAND gzip -9 -n -k -f ${file}
    COMMAND ${SORVANE_BROTLI} -q 11 -n -f ${file}
    COMMAND chmod 644 ${file}.br
    DEPENDS ${file} VERBATIM)
  list(APPEND compressed ${file}.gz ${file}.br)
endforeach()
add_custom_target(sorvane_site ALL DEPENDS ${site_files} ${compressed} ${later_files} ${site}/sorvane-files.json)
