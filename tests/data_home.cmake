# Run by ctest around the tests, with -DMODE=prepare|check -DDIR=<folder>. Every test program
# sets DIR as XDG_DATA_HOME (data_home.cpp), so the default data folders of the game and the
# server lie inside it. prepare empties it; check fails when a test left anything there: that
# test relied on the default data folder, which outside the tests is the player's own.
if(MODE STREQUAL "prepare")
    file(REMOVE_RECURSE "${DIR}")
    file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
    file(GLOB_RECURSE left LIST_DIRECTORIES true "${DIR}/*")
    if(left)
        list(JOIN left "\n  " shown)
        message(FATAL_ERROR "tests wrote into the default data folder ${DIR}:\n  ${shown}\n"
            "Give every program a test starts a folder of its own (--data-dir).")
    endif()
else()
    message(FATAL_ERROR "MODE must be prepare or check, not '${MODE}'")
endif()
