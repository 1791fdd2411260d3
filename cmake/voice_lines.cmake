# Shared by the desktop build (app/) and the web build (web/); the includer sets VOICE_DIR.
# The mission's voice lines are spoken into WAV files in the build folder with espeak-ng, one
# file per line of assets/voice/lines.txt ("clip|words").
find_program(ESPEAK_NG espeak-ng)
if(NOT ESPEAK_NG)
    message(FATAL_ERROR "espeak-ng is missing: the game's voice lines are spoken with it when "
        "the game is built. Install it with `make deps` (Debian package espeak-ng).")
endif()
set(VOICE_LINES_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/voice/lines.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOICE_LINES_FILE})
file(STRINGS ${VOICE_LINES_FILE} voice_lines REGEX "^[a-z0-9_]+\\|")
set(VOICE_FILES)
foreach(line ${voice_lines})
    string(FIND "${line}" "|" bar)
    string(SUBSTRING "${line}" 0 ${bar} clip)
    math(EXPR words_at "${bar} + 1")
    string(SUBSTRING "${line}" ${words_at} -1 words)
    add_custom_command(OUTPUT ${VOICE_DIR}/${clip}.wav
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VOICE_DIR}
        COMMAND ${ESPEAK_NG} -v en-us -s 155 -w ${VOICE_DIR}/${clip}.wav "${words}"
        DEPENDS ${VOICE_LINES_FILE}
        COMMENT "Speaking voice line ${clip}"
        VERBATIM)
    list(APPEND VOICE_FILES ${VOICE_DIR}/${clip}.wav)
endforeach()
add_custom_target(voice_lines ALL DEPENDS ${VOICE_FILES})
