# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one program with arguments and checks its exit status and what it printed.
#   cmake -DPROGRAM=<file> -DARGUMENTS=<a|b> -DSTATUS=<n> [-DOUT=<regex>] [-DERR=<regex>]
#         [-DNO_DISPLAY=ON] -P check_command_line.cmake
# NO_DISPLAY removes every way to reach a display, so an answer that needed one would fail.
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
set(environment)
if(NO_DISPLAY)
    set(environment --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PROGRAM} ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
set(shown "${PROGRAM} ${arguments}\n--- status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}")
if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "expected status ${STATUS}\n${shown}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
    message(FATAL_ERROR "stdout does not match '${OUT}'\n${shown}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
    message(FATAL_ERROR "stderr does not match '${ERR}'\n${shown}")
endif()
