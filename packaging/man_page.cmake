# cmake -DPROGRAM=<executable> -DWHAT=<one line> -DINCLUDE=<file.h2m> -DPAGE=<file.1>
#       -DHELP2MAN=<help2man> -DGZIP=<gzip> -P man_page.cmake
#
# One program's manual page: help2man reads its --help and --version (without
# a display: they must answer without one) and adds the hand-written INCLUDE.
# A program whose --help lists "Commands:" (kyr) also gets a COMMANDS section
# with each command's own --help. Writes PAGE and PAGE.gz.
foreach(variable DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM)
  unset(ENV{${variable}})
endforeach()
get_filename_component(name ${PROGRAM} NAME)
set(includes --include=${INCLUDE})

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
if(help MATCHES "\nCommands:\n(([ ][ ][^\n]*\n)+)")
  string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
  set(text "[COMMANDS]\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^  ([a-z][a-z-]*) .*" "\\1" command "${line}")
    execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE usage
                    COMMAND_ERROR_IS_FATAL ANY)
    # The text as it is, safe from roff: backslashes, minus signs, and lines
    # that would read as requests.
    string(REPLACE "\\" "\\e" usage "${usage}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
    string(REPLACE "-" "\\-" usage "${usage}")
    string(APPEND text ".SS \"${name} ${command}\"\n.nf\n${usage}.fi\n")
  endforeach()
  file(WRITE ${PAGE}-commands.h2m "${text}")
  list(APPEND includes --include=${PAGE}-commands.h2m)
endif()

execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --name=${WHAT} ${includes}
                        --output=${PAGE} ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9nf -k ${PAGE} COMMAND_ERROR_IS_FATAL ANY)
