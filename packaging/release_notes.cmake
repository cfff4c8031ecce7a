# SPDX-License-Identifier: GPL-3.0-or-later
# Turns CHANGELOG.md into the Debian changelog and the AppStream release list.
#   cmake -DCHANGELOG=<CHANGELOG.md> -DVERSION=<project version> -DPACKAGE=<name>
#         -DMAINTAINER=<"Name <address>"> -DDEBIAN_CHANGELOG=<output>
#         -DMETAINFO_IN=<template> -DMETAINFO=<output> -P release_notes.cmake
# CHANGELOG.md: a preamble, then per release, newest first, a heading "## VERSION (YYYY-MM-DD)"
# and items "- text" whose further lines are indented by two blanks. Anything else in a release,
# a line longer than 78 characters (an item becomes "  * text", and Debian wants at most 80), or
# a newest release that is not VERSION stops the build with the line at fault.

set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
# Sakamoto's month offsets for the day of the week of a Gregorian date.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)

# The date in the form of a Debian changelog's trailer, at midnight UTC; month and day as in
# YYYY-MM-DD.
function(rfc2822_date year month day result)
    math(EXPR index "${month} - 1")
    list(GET month_offsets ${index} offset)
    list(GET months ${index} month_name)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET weekdays ${weekday} weekday_name)
    set(${result} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(xml_escape text result)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${CHANGELOG}" content)
string(APPEND content "\n")

set(debian "")
set(releases "")
set(release "")   # version of the release being read, empty in the preamble
set(item_open FALSE)
set(line_number 0)

# Ends the release being read: the trailer of its Debian entry and the end of its AppStream one.
macro(finish_release)
    if(release)
        if(NOT item_open)
            message(FATAL_ERROR "${CHANGELOG}: release ${release} lists no item")
        endif()
        string(APPEND debian "\n -- ${MAINTAINER}  ${release_date}\n")
        string(APPEND releases "</li>\n          </ul>\n        </description>\n      </release>")
        set(item_open FALSE)
    endif()
endmacro()

while(content MATCHES "^([^\n]*)\n(.*)$")
    set(line "${CMAKE_MATCH_1}")
    set(content "${CMAKE_MATCH_2}")
    math(EXPR line_number "${line_number} + 1")
    set(where "${CHANGELOG}:${line_number}")

    if(line MATCHES "^## ")
        if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
            message(FATAL_ERROR "${where}: a release heading reads \"## VERSION (YYYY-MM-DD)\"")
        endif()
        finish_release()
        set(version "${CMAKE_MATCH_1}")
        set(year "${CMAKE_MATCH_2}")
        set(iso_date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
            message(FATAL_ERROR "${where}: no such date ${iso_date}")
        endif()
        if(NOT debian AND NOT version STREQUAL VERSION)
            message(FATAL_ERROR "${where}: the newest release is ${version}, but the project's "
                                "version is ${VERSION}: add a release ${VERSION} at the top")
        endif()
        set(release "${version}")
        rfc2822_date(${year} ${month} ${CMAKE_MATCH_4} release_date)
        if(debian)
            string(APPEND debian "\n")
        endif()
        string(APPEND debian "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
        string(APPEND releases "\n      <release version=\"${version}\" date=\"${iso_date}\">\n"
                               "        <description>\n          <ul>\n")
    elseif(NOT release OR line STREQUAL "")
        # The preamble, and blank lines between items.
    else()
        string(LENGTH "${line}" length)
        if(length GREATER 78)
            message(FATAL_ERROR "${where}: ${length} characters, more than 78")
        endif()
        if(line MATCHES "^- (.+)$")
            xml_escape("${CMAKE_MATCH_1}" text)
            if(item_open)
                string(APPEND releases "</li>\n")
            endif()
            string(APPEND releases "            <li>${text}")
            string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
            set(item_open TRUE)
        elseif(line MATCHES "^  ([^ ].*)$" AND item_open)
            xml_escape("${CMAKE_MATCH_1}" text)
            string(APPEND releases " ${text}")
            string(APPEND debian "    ${CMAKE_MATCH_1}\n")
        else()
            message(FATAL_ERROR "${where}: in a release, a line is an item \"- text\" or "
                                "its continuation indented by two blanks")
        endif()
    endif()
endwhile()
finish_release()
if(NOT debian)
    message(FATAL_ERROR "${CHANGELOG}: no release")
endif()

file(WRITE "${DEBIAN_CHANGELOG}" "${debian}")
set(RELEASES "${releases}\n    ")
configure_file("${METAINFO_IN}" "${METAINFO}" @ONLY)
