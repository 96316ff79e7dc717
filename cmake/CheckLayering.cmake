# The layering test: cmake -DMANIFEST=<build>/layering.cmake -P CheckLayering.cmake
# The libraries stand in named groups (TALVOR_GROUPS: base, platform, data, models, views, app),
# lowest first. Fails when a library
# - depends on a library listed after it in TALVOR_FOLDERS,
# - has a file that includes a header of a library in a group above its own,
# - lies outside app/ and includes a header under app/,
# - has a file that includes a header of a library it does not depend on,
# - includes a header from another library's "internal" folder,
# - includes libical outside the event store (its state is guarded by the store's lock, and
#   ICalendarText is the store's way in for others),
# - links Qt Widgets, directly or through its dependencies, without the WIDGETS mark,
# - lies under widget/ (the desktop widget program) and depends on a library of the main
#   program: it may reach only core/, platform/, store/widgetcontract and widget/,
# - is marked WIDGETS outside the platform, views and app groups, or stands in the views group
#   without the mark;
# when two top folders include each other (a file under one includes a header of a library under
# the other, and the other way round): a piece both use goes down to a folder of its own;
# and when a program's own file (app/main.cpp) includes a header of a library it does not link,
# or the widget program reaches a library of the main program.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})
include(${CMAKE_CURRENT_LIST_DIR}/ManifestFiles.cmake)

set(problems "")

# Every library that `library` reaches through its dependencies, itself excluded.
function(closure_of library out)
  set(reached "")
  set(pending ${${library}_DEPENDS})
  while(pending)
    list(POP_FRONT pending dependency)
    if(dependency IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${dependency})
    if(DEFINED ${dependency}_DEPENDS)
      list(APPEND pending ${${dependency}_DEPENDS})
    endif()
  endwhile()
  set(${out} "${reached}" PARENT_SCOPE)
endfunction()

set(position 0)
foreach(group IN LISTS TALVOR_GROUPS)
  set(group_index_${group} ${position})
  math(EXPR position "${position} + 1")
endforeach()

# The problems of the includes in `files`, written by `name` (of group `group`), which reaches
# the libraries `reached`.
function(check_includes name group reached files)
  set(found "")
  foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
      continue()
    endif()
    file(RELATIVE_PATH shown "${TALVOR_ROOT}" "${file}")
    if(NOT name STREQUAL "talvor_platform_eventstore")
      file(STRINGS "${file}" icalIncludes REGEX "^[ \t]*#[ \t]*include[ \t]*<libical/")
      if(icalIncludes)
        string(APPEND found "${shown} includes libical: only the event store does, others use its ICalendarText\n")
      endif()
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
      owner_of("${included}" owner)
      if(NOT owner OR owner STREQUAL name)
        continue()
      endif()
      set(ownerGroup "${${owner}_GROUP}")
      string(REGEX REPLACE "/.*" "" fromTop "${shown}")
      string(REGEX REPLACE "/.*" "" toTop "${included}")
      if(NOT fromTop STREQUAL toTop)
        get_property(known GLOBAL PROPERTY TALVOR_TOP_INCLUDE_${fromTop}_${toTop} SET)
        if(NOT known)
          set_property(GLOBAL PROPERTY TALVOR_TOP_INCLUDE_${fromTop}_${toTop} "${shown} includes ${included}")
          set_property(GLOBAL APPEND PROPERTY TALVOR_TOP_INCLUDES "${fromTop};${toTop}")
        endif()
      endif()
      if(group_index_${ownerGroup} GREATER group_index_${group})
        string(APPEND found "${shown} (${group}) includes ${included} of ${owner}, in the ${ownerGroup} group above it\n")
      elseif(included MATCHES "^app/" AND NOT shown MATCHES "^app/")
        string(APPEND found "${shown} includes ${included}: only the program's own files use app/\n")
      elseif(NOT owner IN_LIST reached)
        string(APPEND found "${shown} includes ${included} of ${owner}, which ${name} does not depend on\n")
      elseif(included MATCHES "/internal/")
        string(APPEND found "${shown} includes ${included}, internal to ${owner}\n")
      endif()
    endforeach()
  endforeach()
  set(includeProblems "${found}" PARENT_SCOPE)
endfunction()

# The problem of `name` (in folder `folder`) reaching `reached` when it is part of the widget program.
function(check_widget_program name folder reached)
  set(found "")
  if("${folder}" MATCHES "^widget(/|$)")
    foreach(dependency IN LISTS reached)
      if(DEFINED ${dependency}_FOLDER AND NOT "${${dependency}_FOLDER}" MATCHES "^(core|platform|store/widgetcontract|widget)(/|$)")
        string(APPEND found "${name} of the widget program reaches ${dependency} of the main program\n")
      endif()
    endforeach()
  endif()
  set(widgetProblems "${found}" PARENT_SCOPE)
endfunction()

set(position 0)
foreach(library IN LISTS TALVOR_LIBRARY_ORDER)
  set(index_${library} ${position})
  math(EXPR position "${position} + 1")
endforeach()

foreach(library IN LISTS TALVOR_LIBRARY_ORDER)
  closure_of(${library} reached)

  set(group "${${library}_GROUP}")
  if(NOT DEFINED group_index_${group})
    string(APPEND problems "${library} (${${library}_FOLDER}) is in no group of TALVOR_GROUPS\n")
    continue()
  endif()

  foreach(dependency IN LISTS ${library}_DEPENDS)
    if(DEFINED index_${dependency} AND index_${dependency} GREATER_EQUAL index_${library})
      string(APPEND problems "${library} depends on ${dependency}, which is listed after it\n")
    endif()
  endforeach()

  check_widget_program(${library} "${${library}_FOLDER}" "${reached}")
  string(APPEND problems "${widgetProblems}")

  if(${library}_WIDGETS AND NOT group MATCHES "^(platform|views|app)$")
    string(APPEND problems "${library} is marked WIDGETS but stands in the ${group} group\n")
  elseif(NOT ${library}_WIDGETS AND group STREQUAL "views")
    string(APPEND problems "${library} stands in the views group but is not marked WIDGETS\n")
  endif()
  if("Qt6::Widgets" IN_LIST reached AND NOT ${library}_WIDGETS)
    string(APPEND problems "${library} links Qt Widgets but is not marked WIDGETS\n")
  endif()

  files_of(${library} files)
  check_includes(${library} ${group} "${reached}" "${files}")
  string(APPEND problems "${includeProblems}")
endforeach()

# Two top folders that include each other.
get_property(topIncludes GLOBAL PROPERTY TALVOR_TOP_INCLUDES)
while(topIncludes)
  list(POP_FRONT topIncludes from to)
  if(from STRLESS to)
    get_property(back GLOBAL PROPERTY TALVOR_TOP_INCLUDE_${to}_${from} SET)
    if(back)
      get_property(there GLOBAL PROPERTY TALVOR_TOP_INCLUDE_${from}_${to})
      get_property(again GLOBAL PROPERTY TALVOR_TOP_INCLUDE_${to}_${from})
      string(APPEND problems "the top folders ${from} and ${to} include each other: ${there}; ${again}\n")
    endif()
  endif()
endwhile()

# The programs: their own files include only what they link, and the widget program stays apart.
foreach(program IN LISTS TALVOR_PROGRAMS)
  closure_of(${program} reached)
  check_widget_program(${program} "${${program}_FOLDER}" "${reached}")
  string(APPEND problems "${widgetProblems}")
  files_of(${program} files)
  check_includes(${program} app "${reached}" "${files}")
  string(APPEND problems "${includeProblems}")
endforeach()

if(problems)
  message(FATAL_ERROR "Layering problems:\n${problems}")
endif()
list(LENGTH TALVOR_LIBRARY_ORDER count)
list(LENGTH TALVOR_PROGRAMS programCount)
message(STATUS "Layering holds for ${count} libraries and ${programCount} programs in the groups ${TALVOR_GROUPS}")
