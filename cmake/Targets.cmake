# Source lists of a library or test executable.
#
# delv_sources(OUT DIRS dir... EXCLUDE path...)
# Every .cpp below the given folders, but not below a nested folder that has a
# CMakeLists.txt of its own (a nested library, e.g. game/world inside game),
# nor below an excluded folder or file (paths relative to the source tree).
function(delv_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(result)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
    set(skip)
    foreach(list_file ${nested})
      get_filename_component(nested_dir ${list_file} DIRECTORY)
      list(APPEND skip ${nested_dir})
    endforeach()
    foreach(path ${ARG_EXCLUDE})
      list(APPEND skip ${CMAKE_SOURCE_DIR}/${path})
    endforeach()
    foreach(source ${found})
      set(keep TRUE)
      foreach(prefix ${skip})
        if(source STREQUAL prefix OR source MATCHES "^${prefix}/")
          set(keep FALSE)
        endif()
      endforeach()
      if(keep)
        list(APPEND result ${source})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# delv_library(NAME DIRS dir... EXCLUDE path... DEPS target...)
# A static library of the folder's sources (see delv_sources). Globbing keeps
# the folder the single source of truth: adding a class is adding its two
# files. A folder without sources yet gives an interface library, so that
# dependants can already link it.
function(delv_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  delv_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  delv_warnings(${name})
endfunction()

# CI builds turn warnings into errors (scripts/test sets this when CI=true);
# local builds keep them as warnings so that work in progress still builds.
option(DELV_WARNINGS_AS_ERRORS "Treat compiler warnings in our targets as errors" OFF)

function(delv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DELV_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12's optimiser reports impossible overlaps inside std::string
  # concatenation (-Wrestrict, from libstdc++'s char_traits): a known
  # compiler false positive, not a fault of ours.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# delv_test(NAME DIRS dir... EXCLUDE path... DEPS target...)
# One GoogleTest executable per library; every test runs headless (the shared
# test main sets the offscreen video and dummy audio drivers).
function(delv_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DIRS;EXCLUDE;DEPS;LABELS" ${ARGN})
  delv_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} delv_testsupport delv_keeploaded GTest::gtest GTest::gmock)
  delv_warnings(${name})
  # A limit only catches a hang: CI runs on whatever machine is at hand,
  # shared with other builds and perhaps of two cores, so every test gets
  # far more than it takes on a busy one (the longest of the default kind,
  # a few seconds on an idle machine, took nearly two minutes beside a
  # build that loaded every core). Sanitizers slow the longest tests
  # several times over: they get more time there, not less checking.
  set(timeout 300)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    math(EXPR timeout "${timeout} * 5")
  endif()
  # Labelled tests (LABELS) can be chosen or left out with ctest -L / -LE.
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} ${labels})
endfunction()
