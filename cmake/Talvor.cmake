# Precompiled headers: two shared sets (core, widgets), each built once by a target of its own
# and reused by every library, test and benchmark of that kind. Qt Test's headers stay out of
# them: they read each program's own QT_TESTCASE_BUILDDIR. A set is compiled with the fewest Qt
# module definitions its users share, so that each user's extra ones keep it valid; -Winvalid-pch
# (an error under TALVOR_WERROR) says when it is not. TALVOR_PCH=OFF builds without them, which
# shows an include a file forgot.
option(TALVOR_PCH "Use the shared precompiled headers" ON)

# LLVM's linker links a test program in a quarter of the time GNU ld takes over the same static
# libraries; one thread each, since the build already runs a link per core.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld;-Wl,--threads=1" TALVOR_HAVE_LLD)
if(TALVOR_HAVE_LLD)
  add_link_options(-fuse-ld=lld -Wl,--threads=1)
endif()

function(talvor_precompiled_header_targets)
  if(NOT TALVOR_PCH)
    return()
  endif()
  set(pch ${PROJECT_SOURCE_DIR}/cmake/pch)
  add_library(talvor_pch_core STATIC ${pch}/Anchor.cpp)
  target_link_libraries(talvor_pch_core PRIVATE Qt6::Core QCoro6::Core)
  target_precompile_headers(talvor_pch_core PRIVATE ${pch}/Core.h)
  add_library(talvor_pch_widgets STATIC ${pch}/Anchor.cpp)
  target_link_libraries(talvor_pch_widgets PRIVATE Qt6::Widgets QCoro6::Core)
  target_precompile_headers(talvor_pch_widgets PRIVATE ${pch}/Widgets.h)
endfunction()

# talvor_use_precompiled_header(<target> core|widgets)
function(talvor_use_precompiled_header target set)
  if(TALVOR_PCH)
    target_precompile_headers(${target} REUSE_FROM talvor_pch_${set})
  endif()
endfunction()

# talvor_compile_in_batches(<target>): compiles the target's files sixteen to a translation unit
# (CMake's unity build). A file with definitions or options of its own stays a unit of its own.
function(talvor_compile_in_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # In a unity batch a source file counts as a header to GCC, which then flags its own
  # coroutine frames and classes that hold types of its anonymous namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# talvor_library(<name> [WIDGETS] [UNITY [APART ...]] SOURCES ... [DEPENDS ...])
# One static library per source folder; headers are included as "folder/Header.h".
# WIDGETS marks a library of windows and views: only those may link Qt Widgets, directly or
# through the libraries they use (the layering test checks it).
# UNITY compiles the library's files sixteen to a translation unit, so the precompiled header is
# loaded and the shared headers are parsed once per batch instead of once per file (a third of
# the compile time for a library of small files). The files of a batch share one scope: only for
# a library whose files never define the same file-local name (anonymous namespace or static);
# APART names the files that define a file-local name another file defines too, which compile
# on their own.
function(talvor_library name)
  cmake_parse_arguments(ARG "WIDGETS;UNITY" "" "SOURCES;DEPENDS;APART" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_UNITY)
    talvor_compile_in_batches(${name})
    set_source_files_properties(${ARG_APART} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES TALVOR_FOLDER "${folder}" TALVOR_WIDGETS "${ARG_WIDGETS}")
  set_property(GLOBAL APPEND PROPERTY TALVOR_LIBRARIES ${name})
  if(ARG_WIDGETS)
    talvor_use_precompiled_header(${name} widgets)
  else()
    talvor_use_precompiled_header(${name} core)
  endif()
endfunction()

# talvor_program(<name> SOURCES ... DEPENDS ...): an executable of the app group; the layering
# test reads its own files as it reads a library's.
function(talvor_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES TALVOR_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY TALVOR_PROGRAMS ${name})
endfunction()

# Writes what the layering test reads: the groups, every library with its folder, group,
# sources, direct dependencies and WIDGETS mark, in the order of TALVOR_FOLDERS, and every
# program with its folder, sources and libraries.
function(talvor_write_layering_manifest path)
  get_property(libraries GLOBAL PROPERTY TALVOR_LIBRARIES)
  get_property(programs GLOBAL PROPERTY TALVOR_PROGRAMS)
  set(text "set(TALVOR_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(TALVOR_GROUPS \"${TALVOR_GROUPS}\")\n")
  foreach(group IN LISTS TALVOR_GROUPS)
    foreach(folder IN LISTS TALVOR_GROUP_${group})
      set(group_of_${folder} ${group})
    endforeach()
  endforeach()
  set(ordered "")
  foreach(folder IN LISTS TALVOR_FOLDERS)
    foreach(library IN LISTS libraries)
      get_target_property(libraryFolder ${library} TALVOR_FOLDER)
      if(libraryFolder STREQUAL folder)
        list(APPEND ordered ${library})
      endif()
    endforeach()
  endforeach()
  foreach(library IN LISTS libraries)
    if(NOT library IN_LIST ordered)
      message(FATAL_ERROR "${library} is not in a folder of TALVOR_FOLDERS")
    endif()
    get_target_property(folder ${library} TALVOR_FOLDER)
    get_target_property(widgets ${library} TALVOR_WIDGETS)
    get_target_property(sources ${library} SOURCES)
    get_target_property(depends ${library} LINK_LIBRARIES)
    if(NOT depends)
      set(depends "")
    endif()
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    string(APPEND text "set(${library}_FOLDER \"${folder}\")\n"
                       "set(${library}_GROUP \"${group_of_${folder}}\")\n"
                       "set(${library}_WIDGETS \"${widgets}\")\n"
                       "set(${library}_SOURCES \"${sources}\")\n"
                       "set(${library}_DEPENDS \"${depends}\")\n")
  endforeach()
  foreach(program IN LISTS programs)
    get_target_property(folder ${program} TALVOR_FOLDER)
    get_target_property(sources ${program} SOURCES)
    get_target_property(depends ${program} LINK_LIBRARIES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    string(APPEND text "set(${program}_FOLDER \"${folder}\")\n"
                       "set(${program}_SOURCES \"${sources}\")\n"
                       "set(${program}_DEPENDS \"${depends}\")\n")
  endforeach()
  string(APPEND text "set(TALVOR_LIBRARY_ORDER \"${ordered}\")\n"
                     "set(TALVOR_PROGRAMS \"${programs}\")\n")
  file(WRITE ${path} "${text}")
endfunction()

# A test or benchmark includes its own file's moc output, so the file that automoc collects the
# rest in is empty: it compiles in a tenth of a second alone and in two with a precompiled header.
function(talvor_compile_mocs_without_precompiled_header target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# talvor_test(<name> SOURCES ... [DEPENDS ...] [ENVIRONMENT VAR=value ...] [DEFINITIONS ...] [OWN_PROGRAM])
# A Qt Test class, whose file (the first tst_*.cpp of SOURCES) ends with TALVOR_TEST_MAIN, that
# ctest runs as test <name> on the offscreen platform. The classes of a test folder share one
# program, tests_<folder> (its folders joined by "_"), which runs the class of the file its first
# argument names:  build/tests/core/tests_core tst_sha256 [Qt Test options]
# so that a folder links, and parses its helpers with moc, once instead of once per class. Its
# files also compile in batches (talvor_compile_in_batches), which parse the headers they share
# and instantiate their templates once: two test files of a folder never define the same
# file-local name (anonymous namespace or static), nor declare the same metatype.
# <name> is also a target that builds that program. DEFINITIONS are compile definitions of the
# class's own files, which belong to one class only; OWN_PROGRAM builds the class as a program
# of its own named <name>, for a file compiled once per class with other DEFINITIONS.
function(talvor_test name)
  cmake_parse_arguments(ARG "OWN_PROGRAM" "" "SOURCES;DEPENDS;ENVIRONMENT;DEFINITIONS" ${ARGN})
  set(files ${ARG_SOURCES})
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  set(classFile ${files})
  list(FILTER classFile INCLUDE REGEX "(^|/)tst_[^/]*$")
  list(APPEND classFile ${files})
  list(GET classFile 0 classFile)
  get_filename_component(class ${classFile} NAME_WE)
  if(ARG_OWN_PROGRAM)
    set(program ${name})
    talvor_test_program(${program})
    target_compile_definitions(${program} PRIVATE ${ARG_DEFINITIONS})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" program "${folder}")
    if(NOT TARGET ${program})
      talvor_test_program(${program})
    endif()
    add_custom_target(${name})
    add_dependencies(${name} ${program})
    foreach(file IN LISTS files)
      get_source_file_property(owner ${file} TALVOR_TEST)
      if(owner)
        message(FATAL_ERROR "${file} belongs to test ${owner} already; give ${name} OWN_PROGRAM")
      endif()
      set_source_files_properties(${file} PROPERTIES TALVOR_TEST ${name})
      if(ARG_DEFINITIONS)
        set_property(SOURCE ${file} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINITIONS})
      endif()
    endforeach()
  endif()
  target_sources(${program} PRIVATE ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE ${ARG_DEPENDS})
  add_test(NAME ${name} COMMAND ${program} ${class})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}"
    TIMEOUT 300)
endfunction()

# A program of test classes over the shared test main (tests/support/TestProgramMain.cpp).
function(talvor_test_program program)
  add_executable(${program})
  target_link_libraries(${program} PRIVATE talvor_test_main talvor_test_support Qt6::Test)
  talvor_use_precompiled_header(${program} widgets)
  talvor_compile_mocs_without_precompiled_header(${program})
  talvor_compile_in_batches(${program})
endfunction()

# talvor_benchmark(<name> SOURCES ... [DEPENDS ...]): Google Benchmark, not run by ctest.
function(talvor_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_DEPENDS})
  talvor_use_precompiled_header(${name} core)
  talvor_compile_mocs_without_precompiled_header(${name})
endfunction()

# talvor_module(<library> <module> SOURCES ... LIBRARIES ...): a module of the program's own
# that `library` loads at first use (core/ProgramModule.h) instead of linking it, for the system
# libraries only a feature used later needs, so that the start does not load them. The library
# finds the module's file under the macro <MODULE>_PATH (its name upper-cased); only the
# module's entries, marked Q_DECL_EXPORT, are visible; it is built whenever the library is.
function(talvor_module library module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${module} MODULE ${ARG_SOURCES})
  target_include_directories(${module} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${module} PRIVATE ${ARG_LIBRARIES})
  set_target_properties(${module} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF)
  add_dependencies(${library} ${module})
  string(TOUPPER ${module} macro)
  target_compile_definitions(${library} PRIVATE ${macro}_PATH="$<TARGET_FILE:${module}>")
endfunction()
