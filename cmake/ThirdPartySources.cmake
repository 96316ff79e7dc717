# Third-party sources that Debian does not package come from npm packages that carry them. A
# package's tarball is fetched once with npm (no install script runs), checked against the
# registry's pinned sha512 integrity and kept in the build folder, so a rebuild or a fresh
# configure of the same folder fetches nothing. The caller unpacks what it needs and builds it
# in a folder of its own (talvor_third_party_directory).

# Sets `result` to TRUE when `tarball` exists and its SHA-512 is `sha512` (hex).
function(talvor_npm_tarball_valid result tarball sha512)
  set(${result} FALSE PARENT_SCOPE)
  if(EXISTS ${tarball})
    file(SHA512 ${tarball} digest)
    if(digest STREQUAL sha512)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Makes sure `cache`/<package>-<version>.tgz exists and matches `sha512`, fetching it with npm
# when it does not; stops the configure when the fetch fails or the digest differs (the bad
# file is removed). Sets `out_tarball` to the tarball's path.
function(talvor_npm_tarball out_tarball package version sha512 cache)
  set(tarball ${cache}/${package}-${version}.tgz)
  talvor_npm_tarball_valid(valid ${tarball} ${sha512})
  if(NOT valid)
    find_program(NPM_EXECUTABLE npm REQUIRED)
    file(REMOVE ${tarball})
    file(MAKE_DIRECTORY ${cache})
    message(STATUS "Fetching ${package}@${version} with npm")
    execute_process(
      COMMAND ${NPM_EXECUTABLE} pack ${package}@${version}
              --ignore-scripts --silent --pack-destination ${cache} --cache ${cache}/npm-cache
      WORKING_DIRECTORY ${cache}
      RESULT_VARIABLE status)
    file(REMOVE_RECURSE ${cache}/npm-cache)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "npm could not fetch ${package}@${version}")
    endif()
    talvor_npm_tarball_valid(valid ${tarball} ${sha512})
    if(NOT valid)
      file(REMOVE ${tarball})
      message(FATAL_ERROR "${tarball} does not match its pinned sha512; removed")
    endif()
  endif()
  set(${out_tarball} ${tarball} PARENT_SCOPE)
endfunction()

# A folder that builds unpacked third-party sources with their own warnings and definitions,
# not the project's (-Werror, Qt's macros), as static libraries without Qt's code generators.
macro(talvor_third_party_directory)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
  set_property(DIRECTORY PROPERTY COMPILE_DEFINITIONS "")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  set(CMAKE_AUTOMOC OFF)
  set(CMAKE_AUTORCC OFF)
  set(BUILD_SHARED_LIBS OFF)
  # Their builds name themselves after the git commit of the folder they sit in. Unpacked in
  # this project's build folder, git would find this project's repository there, and every
  # commit of ours would change their definitions and rebuild them whole: git stops at the
  # folder of the unpacked sources instead.
  set(ENV{GIT_CEILING_DIRECTORIES} "${CMAKE_BINARY_DIR}/_deps")
endmacro()
