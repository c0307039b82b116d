# Writes ${OUT}: the characters the game's own texts use (scenes, templates, data files and the
# messages in its code), for the partial cuts of its fonts that the browser loads first; with
# every printable ASCII character and the Hangul jamo an input method shows while composing.
#   cmake -DOUT=<text file> -DFILES=<file;file...> -P WebFontText.cmake
set(text "")
foreach(code RANGE 32 126)
  string(ASCII ${code} character)
  string(APPEND text "${character}")
endforeach()
string(APPEND text "ㄱㄲㄳㄴㄵㄶㄷㄸㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅃㅄㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ\n")
foreach(file ${FILES})
  file(READ "${file}" content)
  string(APPEND text "${content}\n")
endforeach()
file(WRITE "${OUT}" "${text}")
