# Helpers shared by every subsystem folder.

# Warnings for the project's own code. Deprecated FFmpeg/Qt calls are errors so
# the code keeps building against newer FFmpeg releases.
function(orvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=deprecated-declarations)
endfunction()

# orvex_library(<folder> SOURCES ... LIBS ...)
# Builds the static library orvex_<folder>.
function(orvex_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(orvex_${folder} STATIC ${ARG_SOURCES})
  target_include_directories(orvex_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvex_${folder} PUBLIC ${ARG_LIBS})
  orvex_warnings(orvex_${folder})
endfunction()

# orvex_test(<name> SOURCES ... LIBS ... [ENGINE] [SERIAL] [TIMEOUT s] [LABELS ...] [LOCKS ...])
# One Qt Test executable registered with CTest. Every test runs with its own
# fresh HOME (made by the test support library) and finds the built programs
# through ORVEX_BIN_DIR. ENGINE marks a test of widget-free code: it gets the
# label "engine" and runs again in the sanitizer builds (scripts/test-sanitized);
# only ENGINE tests exist in an ORVEX_ENGINE_ONLY build. LOCKS names resources
# that two tests must not use at once (for example "instance-port" for tests
# that start Orvex itself). SERIAL runs the test alone: for tests that watch
# or move things on the shared X display (real pointer input, screen pixels,
# windows found by title). BOTH_DATABASES registers the test a second time,
# as <name>_postgresql, with the patient register on PostgreSQL.
function(orvex_test name)
  cmake_parse_arguments(ARG "ENGINE;SERIAL;BOTH_DATABASES" "TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  if(ORVEX_ENGINE_ONLY AND NOT ARG_ENGINE)
    return()
  endif()
  if(ARG_ENGINE)
    list(APPEND ARG_LABELS engine)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE orvex_testsupport ${ARG_LIBS} Qt5::Test)
  if(TARGET orvex_resources)
    target_link_libraries(${name} PRIVATE orvex_resources)
  endif()
  orvex_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    RESOURCE_LOCK "${ARG_LOCKS}"
    RUN_SERIAL ${ARG_SERIAL}
    ENVIRONMENT "ORVEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVEX_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared")
  # The same test again with the patient register on a PostgreSQL server the
  # test starts (see tests/support/testhome.h); skipped without the server.
  if(ARG_BOTH_DATABASES)
    add_test(NAME ${name}_postgresql COMMAND ${name})
    set_tests_properties(${name}_postgresql PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      LABELS "${ARG_LABELS};postgresql"
      RESOURCE_LOCK "${ARG_LOCKS}"
      RUN_SERIAL ${ARG_SERIAL}
      SKIP_RETURN_CODE 77
      ENVIRONMENT "ORVEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVEX_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared;ORVEX_TEST_DATABASE=postgresql")
  endif()
endfunction()
