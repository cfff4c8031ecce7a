# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its license in its first line (its second after a "#!" line):
#   cmake -DROOT=<project> -P check_license_lines.cmake
set(tag "SPDX-License-Identifier: GPL-3.0-or-later")
file(GLOB_RECURSE sources RELATIVE ${ROOT}
    ${ROOT}/*.cpp ${ROOT}/*.h ${ROOT}/*.c ${ROOT}/*.cmake ${ROOT}/*.py ${ROOT}/*.sh
    ${ROOT}/CMakeLists.txt ${ROOT}/scripts/* ${ROOT}/bench/run ${ROOT}/.ci/run)
set(missing)
foreach(source IN LISTS sources)
    if(source MATCHES "^(build|\\.git)/")
        continue()
    endif()
    file(STRINGS ${ROOT}/${source} head LIMIT_COUNT 2)
    string(FIND "${head}" "${tag}" found)
    if(found EQUAL -1)
        list(APPEND missing ${source})
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "no \"${tag}\" line at the top of:\n  ${shown}")
endif()
