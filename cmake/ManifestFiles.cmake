# What the checks over the layering manifest share: which library owns a path, and the files
# of a library or a program. Include after the manifest.

# The library whose folder holds `path` (relative to the root): the longest folder prefix.
function(owner_of path out)
  set(best "")
  set(bestLength -1)
  foreach(library IN LISTS TALVOR_LIBRARY_ORDER)
    set(folder "${${library}_FOLDER}")
    string(LENGTH "${folder}" length)
    string(FIND "${path}" "${folder}/" position)
    if(position EQUAL 0 AND length GREATER bestLength)
      set(best ${library})
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Headers by their owning library, as headers_<library>.
file(GLOB_RECURSE manifest_headers RELATIVE "${TALVOR_ROOT}" "${TALVOR_ROOT}/*.h")
foreach(header IN LISTS manifest_headers)
  if(header MATCHES "^(build|tests|bench)/")
    continue()
  endif()
  owner_of("${header}" owner)
  if(owner)
    list(APPEND headers_${owner} "${TALVOR_ROOT}/${header}")
  endif()
endforeach()

# The files of `name`, a library or a program: its headers and its sources, as absolute paths.
function(files_of name out)
  set(files ${headers_${name}})
  foreach(source IN LISTS ${name}_SOURCES)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${TALVOR_ROOT}/${${name}_FOLDER}/${source}")
    endif()
    list(APPEND files "${source}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()
