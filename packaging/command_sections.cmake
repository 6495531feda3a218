# cmake -DPROGRAM=<executable> -DOUTPUT=<file.h2m> -P command_sections.cmake
#
# For a program whose --help lists "Commands:" (kyr), a help2man include with
# each command's own --help text, so that the manual page holds all of them.
# An empty include for a program without commands.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(name ${PROGRAM} NAME)
set(text "")
if(help MATCHES "\nCommands:\n(([ ][ ][^\n]*\n)+)")
  string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
  string(APPEND text "[COMMANDS]\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^  ([a-z][a-z-]*) .*" "\\1" command "${line}")
    execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE usage
                    COMMAND_ERROR_IS_FATAL ANY)
    # The text as it is, safe from roff: backslashes, and lines that would
    # read as requests.
    string(REPLACE "\\" "\\e" usage "${usage}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
    string(REPLACE "-" "\\-" usage "${usage}")
    string(APPEND text ".SS \"${name} ${command}\"\n.nf\n${usage}.fi\n")
  endforeach()
endif()
file(WRITE ${OUTPUT} "${text}")
